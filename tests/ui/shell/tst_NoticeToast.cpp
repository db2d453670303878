#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"

#include "ui/shell/NoticeToast.h"
#include "ui/shell/RootView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The toast's display time in these tests. Long enough that timer slack on a loaded machine
// stays well inside the margins below.
constexpr int T = 600;
constexpr int margin = 150;

// One step of a scenario: at `at` ms set the notice (`set`), or check it (`expect`).
struct Step {
    int at;
    enum Kind { set, clear, expect } kind;
    QString text; // for expect: empty means no notice
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestNoticeToast final : public QObject {
    Q_OBJECT

private slots:
    void timing_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("one notice is cleared after its time")
            << QList<Step>{{0, Step::set, "A"}, {T - margin, Step::expect, "A"}, {T + margin, Step::expect, ""}};
        QTest::newRow("a different notice gets its own time")
            << QList<Step>{{0, Step::set, "A"},
                           {T / 2, Step::set, "B"},
                           {T + margin, Step::expect, "B"},
                           {T / 2 + T - margin, Step::expect, "B"},
                           {T / 2 + T + margin, Step::expect, ""}};
        QTest::newRow("the same text again does not restart")
            << QList<Step>{{0, Step::set, "A"}, {T / 2, Step::set, "A"}, {T + margin, Step::expect, ""}};
        QTest::newRow("cleared elsewhere, the old time does not end the next")
            << QList<Step>{{0, Step::set, "A"},
                           {T / 4, Step::clear, ""},
                           {T / 4 + 20, Step::expect, ""},
                           {T / 2, Step::set, "C"},
                           {T + margin, Step::expect, "C"},
                           {T / 2 + T - margin, Step::expect, "C"},
                           {T / 2 + T + margin, Step::expect, ""}};
    }

    void timing()
    {
        QFETCH(QList<Step>, steps);
        StoreFixture fixture;
        AppStore &store = fixture.store();
        TestPageContext rootPages(&store);
        RootView root(rootPages.context(), std::chrono::milliseconds(T));
        root.resize(800, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        QElapsedTimer clock;
        clock.start();
        for (const Step &step : steps) {
            const qint64 wait = step.at - clock.elapsed();
            if (wait > 0)
                QTest::qWait(int(wait));
            switch (step.kind) {
            case Step::set:
                store.setNotice(step.text);
                break;
            case Step::clear:
                store.setNotice(std::nullopt);
                break;
            case Step::expect:
                QCOMPARE(store.notice().value_or(QString()), step.text);
                QCOMPARE(root.toast()->text(), step.text);
                break;
            }
        }
    }

    void showsTheTextAtTheBottomCentre()
    {
        StoreFixture fixture;
        TestPageContext rootPages(&fixture.store());
        RootView root(rootPages.context(), std::chrono::milliseconds(T));
        root.resize(800, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        fixture.store().setNotice(QStringLiteral("工作空间已创建"));
        NoticeToast *toast = root.toast();
        QVERIFY(toast->isVisible());
        QTRY_COMPARE(toast->geometry().bottom() + 1, root.height() - 24); // once slid in
        QVERIFY(qAbs(toast->geometry().center().x() - root.width() / 2) <= 1);
        toast->grab().save(TestEnvironment::outputDir() + QStringLiteral("/notice-toast.png"));

        // Cleared by someone else: gone at once, without waiting for an animation.
        fixture.store().setNotice(std::nullopt);
        QVERIFY(!toast->isVisible());
    }

    void hidingTheWindowClearsAnUnchangedNotice()
    {
        StoreFixture fixture;
        TestPageContext rootPages(&fixture.store());
        RootView root(rootPages.context(), 10s);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        fixture.store().setNotice(QStringLiteral("验证码已发送"));
        root.hide();
        QCOMPARE(fixture.store().notice(), std::nullopt);

        // A newer notice set while hidden is not cleared by the interrupted display.
        root.show();
        fixture.store().setNotice(QStringLiteral("文件上传成功"));
        QTest::qWait(50);
        QCOMPARE(fixture.store().notice(), QStringLiteral("文件上传成功"));
    }

    // The sign-in screen's notice does not stay over the main window that replaces it.
    void signingInEndsTheSignInNotice()
    {
        StoreFixture fixture;
        fixture.answerWorkspaceLoads();
        fixture.service().on("POST", QStringLiteral("auth/phone-login"),
                             FakeReply::envelope(JSON::object({{"token", "tok"}, {"user", JSON::object()}})));
        fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object()));
        fixture.service().on("GET", QStringLiteral("team/list"), FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        TestPageContext rootPages(&fixture.store());
        RootView root(rootPages.context(), 10s);
        root.resize(1000, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        fixture.store().setNotice(QStringLiteral("验证码已发送"));
        QVERIFY(root.toast()->isVisible());
        fixture.store().login(QStringLiteral("13800000000"), QStringLiteral("123456"));
        QVERIFY(StoreFixture::waitFor([&] { return root.screen() && root.screen()->objectName() == u"mainWindow"; }));
        QCOMPARE(fixture.store().notice(), std::nullopt);
        QVERIFY(!root.toast()->isVisible());
    }

    // A window destroyed while a notice shows hides on its way out; its owner's slots must not
    // run then (the owner is no longer what it was).
    void destroyingTheWindowEndsTheDisplaySilently_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("the root view is the window") << false;
        QTest::newRow("the root view inside a window") << true;
    }

    void destroyingTheWindowEndsTheDisplaySilently()
    {
        QFETCH(bool, nested);
        StoreFixture fixture;
        auto window = std::make_unique<QMainWindow>();
        TestPageContext rootPages(&fixture.store());
        auto *root = new RootView(rootPages.context(), 10s, nested ? window.get() : nullptr);
        QWidget *shown = root;
        if (nested) {
            window->setCentralWidget(root);
            shown = window.get();
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        fixture.store().setNotice(QStringLiteral("验证码已发送"));
        QSignalSpy finished(root->toast(), &NoticeToast::finished);
        if (nested)
            window.reset();
        else
            delete root;
        QCOMPARE(finished.count(), 0);
        QCOMPARE(fixture.store().notice(), QStringLiteral("验证码已发送"));
    }
};

MIRAVEL_TEST_MAIN(TestNoticeToast, QApplication)
#include "tst_NoticeToast.moc"
