#pragma once

#include <QString>
#include <QTemporaryDir>

// Points HOME, XDG_* and Qt's standard paths into a private temporary folder for the life of
// the test program, and gives it its own settings. Construct once, first thing in main().
class TestEnvironment final {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const { return m_dir.path(); }
    QString downloads() const;
    // Where tests save screenshots for review (under the build folder).
    static QString outputDir();
    // Runs event passes until chained layout requests (a shown page, its scroll area, its rows) have
    // all been handled. Counts passes, not time: a fixed wait can end after one pass on a busy machine.
    static void settleLayouts();

private:
    QTemporaryDir m_dir;
};

// A QtTest main() that sets up the environment before the application object exists.
#define MIRAVEL_TEST_MAIN(TestClass, AppClass)                                                     \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        AppClass app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
