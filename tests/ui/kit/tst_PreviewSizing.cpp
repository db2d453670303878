/*
 * Checks how large a preview sheet gets. The calculation has two steps: referenceSize() picks a
 * window or the screen to measure by, and sheetSize() turns that size into the sheet's. Both are
 * tested with made-up window descriptions, and realKeyWindow() then runs the whole path on real
 * windows. The case of 800 by 500 giving 704 by 452 appears in both kinds of test and ties them
 * together.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/media/PreviewSizing.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

using PreviewSizing::WindowInfo;

// Lets data rows carry these template types as columns of their own.
Q_DECLARE_METATYPE(std::optional<WindowInfo>)
Q_DECLARE_METATYPE(QList<WindowInfo>)
Q_DECLARE_METATYPE(std::optional<QSize>)

namespace {

// The frame is 30 taller than the content, so a reference taken from the frame would show: 930
// instead of 900 in the first row.
WindowInfo window(int w, int h, bool sheet = false)
{
    return WindowInfo{.content = QSize(w, h), .frame = QSize(w, h + 30), .sheet = sheet};
}

} // namespace

class tst_PreviewSizing final : public QObject {
    Q_OBJECT
private slots:
    void sheetSize_data();
    void sheetSize();
    void referenceSize_data();
    void referenceSize();
    void realKeyWindow();
};

void tst_PreviewSizing::sheetSize_data()
{
    QTest::addColumn<QSize>("reference");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("large") << QSize(1500, 900) << QSize(1100, 820);
    // Between the limits the sheet stays 96 narrower and 48 lower than its reference. The rows
    // around it show the limits: 1100 by 820 at most, 560 by 420 at least, even where that is
    // taller than the reference.
    QTest::newRow("medium") << QSize(800, 500) << QSize(704, 452);
    QTest::newRow("small") << QSize(600, 400) << QSize(560, 420);
    QTest::newRow("fallback") << PreviewSizing::fallbackReference << QSize(1100, 752);
    QTest::newRow("huge") << QSize(5000, 3000) << QSize(1100, 820);
}

void tst_PreviewSizing::sheetSize()
{
    QFETCH(QSize, reference);
    QFETCH(QSize, expected);
    QCOMPARE(PreviewSizing::sheetSize(reference), expected);
}

void tst_PreviewSizing::referenceSize_data()
{
    QTest::addColumn<std::optional<WindowInfo>>("key");
    QTest::addColumn<QList<WindowInfo>>("windows");
    QTest::addColumn<std::optional<QSize>>("screen");
    QTest::addColumn<QSize>("expected");
    const std::optional<QSize> screen = QSize(1440, 860);
    const std::optional<QSize> noScreen;
    WindowInfo hidden = window(2000, 1200);
    hidden.visible = false;
    WindowInfo floating = window(1900, 1100);
    floating.normalLevel = false;

    // The key window wins although a larger window is open.
    QTest::newRow("key window") << std::optional(window(1500, 900)) << QList{window(1900, 1100)} << screen
                                << QSize(1500, 900);
    QTest::newRow("key is a sheet: largest window")
        << std::optional(window(640, 620, true)) << QList{window(800, 500), window(1200, 700), window(640, 620, true)}
        << screen << QSize(1200, 700);
    // Both areas are 600000, so the order of the list decides.
    QTest::newRow("equal areas: first") << std::optional<WindowInfo>() << QList{window(1000, 600), window(600, 1000)}
                                        << screen << QSize(1000, 600);
    // Each of the three skipped windows is larger than 700 by 450, so counting any of them would
    // change the result.
    QTest::newRow("hidden, floating and sheets skipped")
        << std::optional<WindowInfo>() << QList{hidden, floating, window(3000, 2000, true), window(700, 450)} << screen
        << QSize(700, 450);
    QTest::newRow("no window: screen") << std::optional<WindowInfo>() << QList<WindowInfo>{} << screen << *screen;
    QTest::newRow("nothing: fallback") << std::optional<WindowInfo>() << QList<WindowInfo>{} << noScreen
                                       << QSize(1280, 800);
}

void tst_PreviewSizing::referenceSize()
{
    QFETCH(std::optional<WindowInfo>, key);
    QFETCH(QList<WindowInfo>, windows);
    QFETCH(std::optional<QSize>, screen);
    QFETCH(QSize, expected);
    QCOMPARE(PreviewSizing::referenceSize(key, windows, screen), expected);
}

void tst_PreviewSizing::realKeyWindow()
{
    QWidget main;
    main.resize(800, 500);
    main.show();
    QApplication::setActiveWindow(&main);
    // The size is taken from the active window, so the test waits until the window system has made
    // it active.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QCOMPARE(PreviewSizing::currentSheetSize(), QSize(704, 452));

    // A window-modal dialog over it is a sheet: the main window still decides.
    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(640, 620);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    // Without this wait the main window might still be active, and the same size below would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QVERIFY(PreviewSizing::isSheet(&sheet));
    QCOMPARE(PreviewSizing::currentSheetSize(), QSize(704, 452));
}

MIRAVEL_TEST_MAIN(tst_PreviewSizing, QApplication)
#include "tst_PreviewSizing.moc"
