/*
 * Checks the application's menu commands against a store and a service that answer inside the
 * test. A command is looked up by name, triggered as an action or through its key, and judged by
 * what changed in the store or by which callback counter went up. The central test is driven by a
 * table that names one expected effect for a command and also checks that the other effects did
 * not happen. Each test builds its own harness, so no state passes from one to the next.
 */
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/InspirationStore.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/shell/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

class TestMenuCommands final : public QObject {
    Q_OBJECT

private:
    // The callbacks capture `this`, so a harness has to stay where it was built and must not be
    // copied or moved. The fixture is declared before the window and is therefore destroyed after
    // it, which keeps the store alive while the menu bar goes.
    struct Harness {
        explicit Harness(const QString &token) : fixture(token)
        {
            // Two callbacks only count their calls, so triggering these commands opens nothing on
            // the tester's desktop; the third is left empty.
            commands = new MenuCommands(&fixture.store(), window.menuBar(),
                                        {[this] { ++settingsOpened; }, [this] { ++downloadsRevealed; }, {}});
        }
        StoreFixture fixture;
        QMainWindow window;
        MenuCommands *commands;
        int settingsOpened = 0;
        int downloadsRevealed = 0;
    };

private slots:
    void menusInOrder()
    {
        // The braces matter: with parentheses, `Harness h(QString())` would declare a function
        // instead of an object.
        Harness h{QString()};
        QCOMPARE(h.commands->navigationMenu()->title(), QStringLiteral("导航"));
        QStringList titles;
        // Separators have no text to compare, so they are written as "-" and their places are
        // checked along with the items.
        for (QAction *action : h.commands->navigationMenu()->actions())
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(titles, (QStringList{"灵感创作", "短剧创作", "资产中心", "个人设置", "-", "刷新", "切换工作空间…", "-",
                                      "打开下载文件夹"}));
        QCOMPARE(h.commands->fileMenu()->actions().first()->text(), QStringLiteral("新建创作"));
    }

    void commandTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QKeySequence>("shortcut");
        // The effect is a small code read by commandTable(): "tab:N" expects the tab whose enum
        // value is N, and the other words each stand for one observable change.
        QTest::addColumn<QString>("effect");
        QTest::newRow("inspiration") << "showInspiration" << "灵感创作" << QKeySequence(Qt::CTRL | Qt::Key_1)
                                     << "tab:0";
        QTest::newRow("projects") << "showProjects" << "短剧创作" << QKeySequence(Qt::CTRL | Qt::Key_2) << "tab:1";
        QTest::newRow("assets") << "showAssets" << "资产中心" << QKeySequence(Qt::CTRL | Qt::Key_3) << "tab:2";
        QTest::newRow("profile") << "showProfile" << "个人设置" << QKeySequence(Qt::CTRL | Qt::Key_4) << "tab:3";
        QTest::newRow("refresh") << "refresh" << "刷新" << QKeySequence(Qt::CTRL | Qt::Key_R) << "tick";
        QTest::newRow("switch workspace") << "switchTeam" << "切换工作空间…" << QKeySequence(Qt::CTRL | Qt::Key_K)
                                          << "teams";
        // An empty key sequence states that this command has no shortcut.
        QTest::newRow("downloads") << "openDownloads" << "打开下载文件夹" << QKeySequence() << "downloads";
        QTest::newRow("settings") << "preferences" << PlatformWords::preferencesCommand() << QKeySequence(Qt::CTRL | Qt::Key_Comma)
                                  << "settings";
        QTest::newRow("new creation") << "newCreation" << "新建创作" << QKeySequence(Qt::CTRL | Qt::Key_N) << "new";
    }

    void commandTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, effect);
        // Each row runs signed out and then signed in, with a fresh harness, so the first pass
        // cannot colour the second.
        for (const QString &token : {QString(), QStringLiteral("tok")}) {
            Harness h(token);
            AppStore &store = h.fixture.store();
            // Starting on the assets tab gives commands that should not switch tabs a known place
            // to stay.
            store.setSelectedTab(AppTab::assets);
            // One route is put on the path so that a command clearing or extending it would change
            // the size checked below.
            store.setProjectPath({Route{Screen::project, QStringLiteral("p")}});
            QAction *action = h.commands->action(name);
            QVERIFY(action);
            QCOMPARE(action->text(), title);
            QCOMPARE(action->shortcut(), shortcut);
            // Everything but the new creation works signed out as well.
            QCOMPARE(action->isEnabled(), effect != u"new" || !token.isEmpty());
            action->trigger();

            // For "tab:1", mid(4) leaves "1", which is compared with the enum value of the
            // selected tab.
            if (effect.startsWith(u"tab:"))
                QCOMPARE(int(store.selectedTab()), effect.mid(4).toInt());
            else if (effect != u"new")
                QCOMPARE(store.selectedTab(), AppTab::assets);
            QCOMPARE(store.refreshTick(), effect == u"tick" ? 1 : 0);
            QCOMPARE(store.showTeams(), effect == u"teams");
            QCOMPARE(h.downloadsRevealed, effect == u"downloads" ? 1 : 0);
            QCOMPARE(h.settingsOpened, effect == u"settings" ? 1 : 0);
            // Signed out the command is disabled, so the tab has to stay on assets; signed in it
            // moves to inspiration.
            if (effect == u"new")
                QCOMPARE(store.selectedTab(), token.isEmpty() ? AppTab::assets : AppTab::inspiration);
            QCOMPARE(store.projectPath().size(), 1); // no command touches the paths
            // The event loop gets 20 ms so that a request started late would still reach the
            // service before the check for none.
            QTest::qWait(20);
            QVERIFY(h.fixture.service().requests().isEmpty());
        }
    }

    void refreshOnlyGrows()
    {
        Harness h(QStringLiteral("tok"));
        // Three triggers must give 3, which shows that the tick is a counter and not a flag that
        // flips.
        for (int i = 0; i < 3; ++i)
            h.commands->action(QStringLiteral("refresh"))->trigger();
        QCOMPARE(h.fixture.store().refreshTick(), 3);
    }

    void newCreationFollowsTheToken()
    {
        Harness h(QStringLiteral("tok"));
        QAction *action = h.commands->action(QStringLiteral("newCreation"));
        QVERIFY(action->isEnabled());
        // The action is fetched once and no event loop runs after the reset, so the same object
        // has to be disabled during the call itself.
        h.fixture.store().reset();
        QVERIFY(!action->isEnabled());
    }

    void newCreationLeavesTheOpenConversation()
    {
        Harness h(QStringLiteral("tok"));
        AppStore &store = h.fixture.store();
        // Starting from the profile tab makes the move to inspiration visible.
        store.setSelectedTab(AppTab::profile);
        h.commands->action(QStringLiteral("newCreation"))->trigger();
        QCOMPARE(store.selectedTab(), AppTab::inspiration);
        QCOMPARE(store.inspiration()->conversationID(), QString());
        QVERIFY(store.inspiration()->turns().isEmpty());
    }

    void shortcutsReachTheWindow()
    {
        Harness h{QString()};
        h.window.setCentralWidget(new QWidget);
        h.window.show();
        // Qt delivers window shortcuts only in the active window, so the window is shown and
        // activated before keys are sent.
        QApplication::setActiveWindow(&h.window);
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        // Nothing is triggered directly here: Ctrl+2 and Ctrl+K have to find their actions through
        // the menu bar, and both work signed out.
        QTest::keyClick(&h.window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(h.fixture.store().selectedTab(), AppTab::projects);
        QTest::keyClick(&h.window, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(h.fixture.store().showTeams());
    }
};

MIRAVEL_TEST_MAIN(TestMenuCommands, QApplication)
#include "tst_MenuCommands.moc"
