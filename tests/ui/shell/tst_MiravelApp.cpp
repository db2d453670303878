/*
 * Starts the whole application object against a local fake service and follows it from the first
 * window to sign-in, sign-out, settings and clean-up. A test prepares the service's replies and
 * the stored settings first, then builds the app from the fixture's dependencies and starts it,
 * since the loading begins with the start. The `shown` signal marks the point where the root view
 * has its screen, either sign-in or the main window. After that the tests change the store or
 * trigger commands and wait on the event loop for the widgets to follow. Some tests also save
 * pictures of the window to the output folder.
 */
#include "support/StoreFixture.h"
#include "support/AppTestMain.h"
#include "support/TestEnvironment.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/settings/AppearancePreference.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/MiravelApp.h"
#include "ui/shell/NavigationStackView.h"
#include "ui/shell/RootView.h"
#include "ui/shell/settings/SettingsWindow.h"
#include "ui/shell/AccountFooter.h"
#include "ui/shell/Avatar.h"
#include "ui/shell/Sidebar.h"

#include "core/APIConfig.h"
#include "core/Errors.h"
#include "core/LocalFile.h"
#include "core/SessionStore.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

// Revealing the downloads folder is replaced by a function that does nothing, so a test run cannot
// open a file manager.
MiravelApp::Options testOptions()
{
    MiravelApp::Options options;
    options.revealDownloads = [] {};
    return options;
}

// Registers the replies a signed-in start asks for: the workspace loads, the profile and a team
// list with one team. Call it before the app starts. Tests that need another profile reply
// register it afterwards and rely on the later one taking over.
void answerSignedInLoads(StoreFixture &fixture)
{
    fixture.answerWorkspaceLoads();
    fixture.service().on("GET", QStringLiteral("auth/profile"),
                         FakeReply::envelope(JSON::object({{"nickname", "林一"}, {"phone", "13800000000"}})));
    fixture.service().on("GET", QStringLiteral("team/list"),
                         FakeReply::envelope(JSON::object(
                             {{"list", JSON::array({JSON::object({{"id", 7}, {"name", "第一工作室"}})})}})));
}

// A keychain that answers only when told to, as a locked keyring waiting for its password does.
class HeldSecretStore final : public SecretStore {
public:
    // `address`: the service that issued the stored token.
    explicit HeldSecretStore(const QUrl &address) : m_item(SessionStore::encoded("tok", APIConfig::addressText(address)))
    {
    }
    // The names asked for are ignored, so any read gets the same item. The coroutine sleeps in 5
    // ms steps instead of blocking, which leaves the event loop free to paint the window while the
    // answer is held back.
    QCoro::Task<std::optional<QByteArray>> read(QString, QString) override
    {
        while (!m_answer)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // An empty optional is how the failed read is reported, as opposed to an item with bytes
        // in it.
        co_return m_fails ? std::nullopt : std::optional<QByteArray>(m_item);
    }
    // Writing and removing report 0 at once and change nothing, so the stored item stays the same
    // for later reads.
    QCoro::Task<int> write(QString, QString, QByteArray) override { co_return 0; }
    QCoro::Task<int> remove(QString, QString) override { co_return 0; }
    // Nothing resumes during this call; the waiting read sees both values at its next 5 ms step.
    // The answer is final, so later reads return without waiting.
    void answer(bool fails)
    {
        m_fails = fails;
        m_answer = true;
    }

private:
    // The token "tok" encoded together with the address of the service that issued it, which is
    // why the constructor needs the fixture's base address.
    QByteArray m_item;
    bool m_answer = false;
    bool m_fails = false;
};

// The spy is attached before start() because `shown` may be emitted inside that call. The count is
// therefore looked at first: wait() only notices a later emission and would otherwise run out its
// 5 seconds and report failure.
bool launched(MiravelApp &app)
{
    QSignalSpy shown(&app, &MiravelApp::shown);
    app.start();
    return shown.count() == 1 || shown.wait(5000);
}

} // namespace

// In each test the fixture is declared before the app, so the app is destroyed first and never
// outlives the settings and service it was given.
class TestMiravelApp final : public QObject {
    Q_OBJECT

private slots:
    // The window shows the brand and a running progress line, in the stored appearance, while
    // the keychain has not answered, then the screen the answer calls for; a failed read is a
    // signed-out start.
    void windowShowsBeforeTheKeychainAnswers_data()
    {
        // Each row pairs a keychain outcome with a different appearance, so two runs cover both
        // outcomes and both looks, and the saved pictures get different names.
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("appearance");
        QTest::newRow("token read") << false << "light";
        QTest::newRow("read failed") << true << "dark";
    }

    void windowShowsBeforeTheKeychainAnswers()
    {
        QFETCH(bool, readFails);
        QFETCH(QString, appearance);
        StoreFixture fixture;
        // This flag makes the start consult the keychain. Without it the app goes straight to
        // sign-in, as the next test shows, and there would be no waiting state to look at.
        fixture.settings().setValue(AppStore::sessionSavedKey(), true);
        fixture.settings().setValue(AppearancePreference::key(), appearance);
        answerSignedInLoads(fixture);
        // The test keeps its own shared pointer so that it can release the answer after the app
        // has taken the store.
        auto secrets = std::make_shared<HeldSecretStore>(fixture.service().baseUrl());
        AppStore::Dependencies dependencies = fixture.dependencies();
        dependencies.secrets = secrets;
        MiravelApp app(dependencies, testOptions());
        // launched() does not fit here, since it waits for `shown`, and this test has to look at
        // the window before that signal.
        QSignalSpy shown(&app, &MiravelApp::shown);
        app.start();
        QMainWindow *window = app.mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A short wait gives a premature `shown` time to arrive, so the count of 0 means that the
        // start is really waiting.
        QTest::qWait(50);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(window->windowTitle(), QStringLiteral("Miravel"));
        QVERIFY(window->findChild<QLabel *>(QStringLiteral("startingBrand"))->isVisible());
        // A progress bar whose minimum and maximum are both 0 shows a running line instead of a
        // percentage.
        QCOMPARE(window->findChild<QProgressBar *>(QStringLiteral("startingProgress"))->maximum(), 0);
        // The stored appearance has to be in the palette already, before the keychain answers, or
        // the window would change colour during the start.
        QCOMPARE(Brand::isDark(window->palette()), appearance == u"dark");
        window->grab().save(TestEnvironment::outputDir() + QStringLiteral("/starting-%1.png").arg(appearance));

        secrets->answer(readFails);
        QVERIFY(shown.count() == 1 || shown.wait(5000));
        // The window seen while waiting must be the one that carries the real screen; only its
        // content is exchanged.
        QCOMPARE(app.mainWindow(), window);
        // The starting screen may be deleted or merely hidden, and either passes.
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("startingScreen")) ||
                !window->findChild<QWidget *>(QStringLiteral("startingScreen"))->isVisible());
        QWidget *screen = app.rootView()->screen();
        QVERIFY(screen->isVisible());
        if (readFails)
            QVERIFY(qobject_cast<LoginView *>(screen));
        else
            QVERIFY(qobject_cast<MainWindow *>(screen));
    }

    void launchWithoutTokenShowsSignInAndSendsNothing()
    {
        StoreFixture fixture;
        // No session was saved, so the start does not wait on a keychain that never answers.
        AppStore::Dependencies dependencies = fixture.dependencies();
        // This keychain is never answered, so a start that did wait for it would run into the 5
        // seconds of launched() and fail.
        dependencies.secrets = std::make_shared<HeldSecretStore>(fixture.service().baseUrl());
        MiravelApp app(dependencies, testOptions());
        QVERIFY(launched(app));
        QMainWindow *window = app.mainWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Miravel"));
        // The window opens at 1280 by 820, while the minimum of 980 by 640 is held by the root
        // view inside it.
        QCOMPARE(window->size(), QSize(1280, 820));
        QCOMPARE(app.rootView()->minimumSize(), QSize(980, 640));
        QVERIFY(qobject_cast<LoginView *>(app.rootView()->screen()));
        QCOMPARE(app.rootView()->screen()->objectName(), QStringLiteral("loginView"));
        QVERIFY(!app.commands()->action(QStringLiteral("newCreation"))->isEnabled());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Requests are sent from the event loop, so it runs for 100 ms before the list is expected
        // to be empty.
        QTest::qWait(100);
        QVERIFY(fixture.service().requests().isEmpty());
        window->grab().save(TestEnvironment::outputDir() + QStringLiteral("/signin-placeholder.png"));
    }

    void launchWithTokenShowsTheMainWindowAtOnce()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        answerSignedInLoads(fixture);
        // Replaces the profile reply registered just above with one that stays open, which holds
        // the app in its loading state for as long as the test needs.
        fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::held());
        MiravelApp app(fixture.dependencies(), testOptions());
        QVERIFY(launched(app));
        auto *main = qobject_cast<MainWindow *>(app.rootView()->screen());
        QVERIFY(main);
        // Shown before the start-up loading answers; its bar runs meanwhile.
        QVERIFY(app.store()->bootstrapping());
        QVERIFY(main->busyBar()->isVisible());
        QVERIFY(main->sidebar()->isVisible());
        QVERIFY(app.commands()->action(QStringLiteral("newCreation"))->isEnabled());

        // The request has to have arrived before the test goes on, because the release() further
        // down answers the one held here.
        QVERIFY(QTest::qWaitFor([&] { return fixture.service().heldCount() == 1; }));
        // Navigation has to work during loading: the route set in the store must appear in the
        // projects stack while the profile is still outstanding.
        app.store()->setSelectedTab(AppTab::projects);
        app.store()->setProjectPath({Route{Screen::project, QStringLiteral("p1")}});
        QVERIFY(QTest::qWaitFor([&] { return main->projectsStack()->path().size() == 1; }));
        app.mainWindow()->grab().save(TestEnvironment::outputDir() + QStringLiteral("/main-window-loading.png"));
        // Answering the held request ends the loading, after which the busy bar has to disappear
        // and the nickname has to be in the store.
        fixture.service().release(FakeReply::envelope(JSON::object({{"nickname", "林一"}})));
        QVERIFY(QTest::qWaitFor([&] { return !app.store()->bootstrapping(); }));
        QVERIFY(!main->busyBar()->isVisible());
        // Replies are registered by the short path, but received requests are looked up by the
        // full one, with "/api/" in front.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("/api/auth/profile")).size(), 1);
        QCOMPARE(app.store()->user().text(QStringLiteral("nickname")), QStringLiteral("林一"));
        QCOMPARE(app.store()->error(), std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        app.mainWindow()->grab().save(TestEnvironment::outputDir() + QStringLiteral("/main-window.png"));
    }

    // Started signed in, the first main window gets everything a page needs: the account menu
    // opens the settings and the avatar loads through the shared image loader.
    void launchWithTokenWiresTheFirstWindow()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        answerSignedInLoads(fixture);
        // A small picture is drawn and encoded as PNG in memory, so the test needs no image file.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        fixture.service().on("GET", QStringLiteral("/img/me.png"), FakeReply::raw(bytes, 200, "image/png"));
        // Takes over from the plain profile and adds an avatar address that points back at the
        // fake service, so the picture is loaded over the same local connection.
        fixture.service().on("GET", QStringLiteral("auth/profile"),
                             FakeReply::envelope(JSON::object(
                                 {{"nickname", "林一"}, {"avatar", fixture.service().url(QStringLiteral("/img/me.png"))}})));
        MiravelApp app(fixture.dependencies(), testOptions());
        QVERIFY(launched(app));
        auto *main = qobject_cast<MainWindow *>(app.rootView()->screen());
        QVERIFY(main);
        QVERIFY(app.pageContext());

        Avatar *avatar = main->sidebar()->footer()->avatar();
        QVERIFY(QTest::qWaitFor([&] { return avatar->hasImage(); }, 5000));
        // Exactly one download: showing the avatar must not fetch the same picture again.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("/img/me.png")).size(), 1);

        QAction *settings = main->sidebar()->footer()->menu()->findChild<QAction *>(QStringLiteral("settingsAction"));
        QVERIFY(settings);
        // Triggering the footer's action goes through the page context's wiring to the app, so a
        // visible settings window proves that the connection exists in the first window too.
        settings->trigger();
        QVERIFY(app.settingsWindow()->isVisible());
        app.settingsWindow()->close();
    }

    void eachSessionChangeBuildsAFreshScreen()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        answerSignedInLoads(fixture);
        fixture.service().on("POST", QStringLiteral("auth/logout"), FakeReply::envelope(JSON::object()));
        fixture.service().on("POST", QStringLiteral("auth/phone-login"),
                             FakeReply::envelope(JSON::object(
                                 {{"token", "tok2"}, {"user", JSON::object({{"nickname", "林二"}})}})));
        MiravelApp app(fixture.dependencies(), testOptions());
        QVERIFY(launched(app));
        AppStore *store = app.store();
        QVERIFY(QTest::qWaitFor([&] { return !store->bootstrapping(); }));
        // A QPointer turns null when its widget is destroyed, which lets the test tell a screen
        // that was really deleted from one that was only replaced on view.
        QPointer<QWidget> firstMain = app.rootView()->screen();
        QVERIFY(qobject_cast<MainWindow *>(firstMain));

        store->logout();
        QVERIFY(QTest::qWaitFor([&] { return qobject_cast<LoginView *>(app.rootView()->screen()) != nullptr; }));
        // Waited for separately, because the old screen may be deleted a little later than the new
        // one appears.
        QVERIFY(QTest::qWaitFor([&] { return !firstMain; }));
        QPointer<QWidget> login = app.rootView()->screen();
        QVERIFY(!app.commands()->action(QStringLiteral("newCreation"))->isEnabled());

        // Forgets the requests of the first session, so the counts below cover only the second
        // sign-in.
        fixture.service().clearRequests();
        store->login(QStringLiteral("13800000000"), QStringLiteral("123456"));
        QVERIFY(QTest::qWaitFor([&] { return qobject_cast<MainWindow *>(app.rootView()->screen()) != nullptr; }));
        QVERIFY(QTest::qWaitFor([&] { return !login; }));
        QVERIFY(QTest::qWaitFor([&] { return !store->bootstrapping() && !store->busy(); }));
        // The extra 50 ms let a second, unwanted profile load arrive and be counted.
        QTest::qWait(50);
        // The sign-in's own bootstrap and the root view's start-up task meet: one profile load.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("/api/auth/profile")).size(), 1);
        // The request must carry "tok2" from the sign-in reply; "tok" would mean that the first
        // session's token was still in use.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("/api/auth/profile")).first().header("authorization"),
                 QByteArray("Bearer tok2"));

        // An expired session reported by the service also returns to a new sign-in screen.
        QPointer<QWidget> secondMain = app.rootView()->screen();
        // The error is handed straight to the store's handler, so no request has to fail first.
        store->handle(std::make_exception_ptr(APIError(1006, QStringLiteral("登录已过期"))));
        QVERIFY(QTest::qWaitFor([&] { return !secondMain; }));
        QVERIFY(qobject_cast<LoginView *>(app.rootView()->screen()));
        // The user is also told why: the alert box has to appear over the new sign-in screen.
        QVERIFY(QTest::qWaitFor([&] { return app.rootView()->alert()->box() != nullptr; }));
    }

    void appearanceAtStartAndOnChange()
    {
        // The setting is written while the fixture is being built, so it is in place before the
        // app first reads it.
        StoreFixture fixture({}, [](QSettings &settings) { settings.setValue("appearance", "dark"); });
        MiravelApp app(fixture.dependencies(), testOptions());
        QVERIFY(launched(app));
        QVERIFY(app.theme()->isDark());
        QCOMPARE(app.theme()->appearance(), Appearance::dark);

        // No event loop runs between the change and the checks, so the theme and the stored value
        // must both follow within the call.
        app.appearance()->setRaw(QStringLiteral("light"));
        QCOMPARE(app.theme()->appearance(), Appearance::light);
        QVERIFY(!app.theme()->isDark());
        QCOMPARE(fixture.settings().value("appearance").toString(), QStringLiteral("light"));

        // Unknown values follow the system and stay stored as they are.
        app.appearance()->setRaw(QStringLiteral("sepia"));
        // The raw text and the appearance derived from it are separate: "sepia" acts as the system
        // setting but is not rewritten in the settings.
        QCOMPARE(app.theme()->appearance(), Appearance::system);
        QCOMPARE(fixture.settings().value("appearance").toString(), QStringLiteral("sepia"));
    }

    void oneSettingsWindow()
    {
        StoreFixture fixture;
        MiravelApp app(fixture.dependencies(), testOptions());
        QVERIFY(launched(app));
        // Opened once through the menu command and once through openSettings() below, and both
        // ways must lead to the same window.
        app.commands()->action(QStringLiteral("preferences"))->trigger();
        SettingsWindow *settings = app.settingsWindow();
        QVERIFY(settings && settings->isVisible());
        settings->close();
        app.openSettings();
        // Closing only hides the window, so the second opening has to show the same object again,
        // not a new one.
        QCOMPARE(app.settingsWindow(), settings);
        QVERIFY(settings->isVisible());

        // Messages raised while the settings window is in front show in the main window.
        app.store()->setError(QStringLiteral("请先退出登录再修改连接"));
        QVERIFY(QTest::qWaitFor([&] { return app.rootView()->alert()->box() != nullptr; }));
        // Climbs from the alert box to its top-level window, then to that window's parent, whose
        // own window has to be the main one and not the settings window.
        QCOMPARE(app.rootView()->alert()->box()->window()->parentWidget()->window(), app.mainWindow());
    }

    // A pick's copy that an earlier run left behind a day ago or more is swept once the window
    // shows; a fresh one stays.
    void startSweepsOldPickCopies()
    {
#ifndef Q_OS_UNIX
        QSKIP("dates the folder with the POSIX call");
#else
        const QString old = LocalFile::temporaryDirectory();
        const QString fresh = LocalFile::temporaryDirectory();
        // The files are written before the folder is dated, because creating an entry in a folder
        // renews its modification time and would make the old one look fresh.
        for (const QString &folder : {old, fresh}) {
            QFile file(folder + QStringLiteral("/copy.bin"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("bytes") == 5);
        }
        // Two days back, 172800 seconds, is well past the one-day limit, so small clock
        // differences do not matter.
        const time_t when = ::time(nullptr) - 2 * 24 * 3600;
        // The first entry is the access time and the second the modification time; both are set to
        // the old date.
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), times, 0) == 0);

        StoreFixture fixture;
        MiravelApp app(fixture.dependencies(), testOptions());
        QVERIFY(launched(app));
        // The sweep runs on after the window is shown, so its result is waited for. Once the old
        // folder is gone the sweep has been at work, and only then does the surviving fresh copy
        // prove anything.
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(old); }));
        QVERIFY(QFileInfo::exists(fresh + QStringLiteral("/copy.bin")));
        // The app leaves this folder alone, so the test removes it itself.
        QDir(fresh).removeRecursively();
#endif
    }
};

MIRAVEL_APP_TEST_MAIN(TestMiravelApp)
#include "tst_MiravelApp.moc"
