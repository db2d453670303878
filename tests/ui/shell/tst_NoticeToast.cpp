/*
 * Follows a notice from the store to the toast on screen and back, when the end of its display
 * clears it in the store. Apart from the width cases, which drive a bare NoticeToast, the tests
 * build a StoreFixture, a page context over its store and a RootView with a chosen display time,
 * in that order, so that a root view on the stack is destroyed first. They then change the store
 * or the window and compare the store's notice with what root.toast() shows.
 */
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"

#include "ui/shell/NoticeToast.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/RootView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The toast's display time in these tests. Long enough that timer slack on a loaded machine
// stays well inside the margins below.
constexpr int T = 600;
// Distance kept from a deadline on either side: a notice is expected still there at 450 ms and
// gone at 750. It must not exceed T / 4, since rows check at T + margin and then at T / 2 + T -
// margin, both 750 now; a larger margin would put those two out of order.
constexpr int margin = 150;

// One step of a scenario: at `at` ms set the notice (`set`), or check it (`expect`).
struct Step {
    // Counted from the start of the scenario, not from the previous step, so a list has to be in
    // ascending order.
    int at;
    enum Kind { set, clear, expect } kind;
    QString text; // for expect: empty means no notice
};

class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

const QString unconfirmedNotice = QStringLiteral("剧集素材提取 结果尚未确认，请刷新查看");

} // namespace

// Lets a test data column carry a list of steps; the macro specialises a Qt template and so stands
// outside the namespaces.
Q_DECLARE_METATYPE(QList<Step>)

class TestNoticeToast final : public QObject {
    Q_OBJECT

private slots:
    void timing_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("one notice is cleared after its time")
            << QList<Step>{{0, Step::set, "A"}, {T - margin, Step::expect, "A"}, {T + margin, Step::expect, ""}};
        // B comes at 300 ms and lasts until 900. It must still show at 750, when A's time (600) is
        // over, and be gone at 1050.
        QTest::newRow("a different notice gets its own time")
            << QList<Step>{{0, Step::set, "A"},
                           {T / 2, Step::set, "B"},
                           {T + margin, Step::expect, "B"},
                           {T / 2 + T - margin, Step::expect, "B"},
                           {T / 2 + T + margin, Step::expect, ""}};
        // A restart at 300 ms would keep A until 900; finding nothing at 750 proves that the first
        // 600 ms count.
        QTest::newRow("the same text again does not restart")
            << QList<Step>{{0, Step::set, "A"}, {T / 2, Step::set, "A"}, {T + margin, Step::expect, ""}};
        // A is cleared at 150 ms, but its timer would have ended at 600. C, set at 300, must live
        // past that moment: it is checked at 750 and gone at 1050.
        QTest::newRow("cleared elsewhere, the old time does not end the next")
            << QList<Step>{{0, Step::set, "A"},
                           {T / 4, Step::clear, ""},
                           {T / 4 + 20, Step::expect, ""},
                           {T / 2, Step::set, "C"},
                           {T + margin, Step::expect, "C"},
                           {T / 2 + T - margin, Step::expect, "C"},
                           {T / 2 + T + margin, Step::expect, ""}};
    }

    // Plays the steps against one clock instead of adding up waits, so a late step does not shift
    // the ones after it: a step due at 300 waits 20 ms when reached at 280 and runs at once when
    // reached at 310.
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

        // Started after the window is exposed, so that slow window creation takes nothing from the
        // first step's time.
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
                // An absent notice is turned into an empty string, the way an `expect` step writes
                // it. Store and toast are compared separately, as one could be cleared without the
                // other.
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
        // One pixel of slack for whole-pixel centres: a toast 200 wide at x 300 covers columns 300
        // to 499, and its QRect::center() is 399 where half the window is 400.
        QVERIFY(qAbs(toast->geometry().center().x() - root.width() / 2) <= 1);
        toast->grab().save(TestEnvironment::outputDir() + QStringLiteral("/notice-toast.png"));

        // Cleared by someone else: gone at once, without waiting for an animation.
        fixture.store().setNotice(std::nullopt);
        QVERIFY(!toast->isVisible());
    }

    void widthFollowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("factor");
        const QString longNotice = QStringList(5, unconfirmedNotice).join(QStringLiteral("；"));
        // The 2400 px window shows that the column limit ends the growth, not the window: the
        // readable width there is 960, the same as at 1280.
        for (const qreal factor : {1.0, 1.25, 1.5, 2.0}) {
            QTest::addRow("unconfirmed, wide window, %gx", factor) << unconfirmedNotice << 1280 << factor;
            QTest::addRow("unconfirmed, narrow window, %gx", factor) << unconfirmedNotice << 300 << factor;
            QTest::addRow("long, wide window, %gx", factor) << longNotice << 1280 << factor;
            QTest::addRow("long, very wide window, %gx", factor) << longNotice << 2400 << factor;
        }
        QTest::addRow("short") << QStringLiteral("已保存") << 1280 << 1.0;
    }

    // A notice is as wide as its text on one line needs, up to the window's readable width (the
    // window less the toast's gaps, at most a page's column); only then does it wrap. Either way
    // all of its text shows.
    void widthFollowsTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, windowWidth);
        QFETCH(qreal, factor);
        ApplicationFont textSize(factor);
        QWidget root;
        auto *toast = new NoticeToast(&root, 10s);
        root.resize(windowWidth, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        toast->setNotice(text);
        QTRY_COMPARE(toast->geometry().bottom() + 1, root.height() - 24); // once slid in
        auto *label = toast->findChild<QLabel *>(QStringLiteral("noticeText"));
        QVERIFY(label);
        const QFontMetrics metrics(label->font());
        // A gap of 24 px on both sides, capped at 960: a 300 px window leaves 252, one of 1280
        // leaves 960.
        const int readable = std::min(root.width() - 2 * 24, 960);
        const int oneLine = metrics.horizontalAdvance(text);
        const QString figures = QStringLiteral("toast %1x%2, label %3x%4, text %5 px on one line, readable %6")
                                    .arg(toast->width()).arg(toast->height()).arg(label->width()).arg(label->height())
                                    .arg(oneLine).arg(readable);
        QVERIFY2(toast->width() <= readable, qPrintable(figures));
        QVERIFY2(qAbs(toast->geometry().center().x() - root.width() / 2) <= 1, qPrintable(figures));
        // heightForWidth() is the height the wrapped text needs at the label's present width; if
        // the label were lower than that, lines would be cut off.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(figures));
        QVERIFY2(toast->rect().contains(label->geometry()), qPrintable(figures));
        // Besides its own advance the text needs 16 px on both sides: with 960 readable, up to 928
        // px stay on one line, with 252 up to 220. The label's height tells what happened, as two
        // lines take twice the line spacing.
        const bool fits = oneLine + 2 * 16 <= readable;
        const bool shownOnOneLine = label->height() < 2 * metrics.lineSpacing();
        QVERIFY2(shownOnOneLine == fits, qPrintable(figures));
        // Wrapped, the toast may miss the readable width by two font heights: with a height of 20
        // px, 920 of 960 is enough.
        if (fits)
            QVERIFY2(label->width() >= oneLine, qPrintable(figures));
        else // wrapped only where the readable width ends: no line could have taken another character
            QVERIFY2(toast->width() >= readable - 2 * metrics.height(), qPrintable(figures));
    }

    // Saves the toast alone and the whole window, light and dark, as four pictures to look at; the
    // colours themselves are not compared.
    void pictures()
    {
        ApplicationFont textSize(1.5);
        Theme theme(std::make_unique<NoPreference>());
        for (const bool dark : {false, true}) {
            theme.apply(dark ? Appearance::dark : Appearance::light);
            StoreFixture fixture;
            TestPageContext rootPages(&fixture.store());
            RootView root(rootPages.context(), 10s);
            root.resize(1280, 820);
            root.show();
            QVERIFY(QTest::qWaitForWindowExposed(&root));
            fixture.store().setNotice(unconfirmedNotice);
            QTRY_COMPARE(root.toast()->geometry().bottom() + 1, root.height() - 24);
            TestEnvironment::settleLayouts();
            const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
            const QString toastPath = TestEnvironment::outputDir() + QStringLiteral("/notice-toast-1.5x-%1.png").arg(mode);
            QVERIFY(root.toast()->grab().save(toastPath));
            const QString windowPath = TestEnvironment::outputDir() + QStringLiteral("/notice-window-1.5x-%1.png").arg(mode);
            QVERIFY(root.grab().save(windowPath));
            qInfo("saved %s and %s", qPrintable(toastPath), qPrintable(windowPath));
        }
    }

    // Hiding cuts short a display that would have run for 10 s. The store must have lost the
    // notice as soon as hide() returns, which is why nothing is waited for here.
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
        // Runs the event loop, so that anything left over from the first display gets its chance
        // to clear the second notice; 50 ms is far short of the 10 s the second one has itself.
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
        // Nested, setCentralWidget() gives the root view to the window, so resetting the window
        // deletes it; otherwise it has no parent and is deleted by hand.
        auto *root = new RootView(rootPages.context(), 10s, nested ? window.get() : nullptr);
        QWidget *shown = root;
        if (nested) {
            window->setCentralWidget(root);
            shown = window.get();
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        fixture.store().setNotice(QStringLiteral("验证码已发送"));
        // The spy keeps its own record of signals, so it can still be read once the toast is gone.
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
