/*
 * Walks the desktop shell the way a new user meets it, with the store's requests answered by a
 * fake service, and saves pictures of its screens along the way. SignedIn registers the canned
 * replies, bootstraps the store from them and then builds the page context that the main window
 * and sidebar take. The screens test is one long sequence in which each sheet, menu or box is
 * closed before the next opens, so its steps can't be reordered freely. The other tests look at
 * the same widgets through Qt's accessibility interfaces: the names and roles of windows, and the
 * press action of sidebar rows.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "store/InspirationStore.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/AccountFooter.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/SidebarRow.h"
#include "ui/shell/TeamsSheet.h"
#include "ui/shell/WorkspaceMenu.h"
#include "ui/shell/captcha/CaptchaSheet.h"
#include "ui/shell/settings/AppearancePreference.h"
#include "ui/shell/settings/SettingsView.h"
#include "ui/shell/settings/SettingsWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Reports no system preference, so the appearance in the pictures comes from Theme::apply alone
// and not from the desktop the test runs on.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// A team left without a description still carries the field, as an empty string.
JSON team(const char *id, const char *name, const char *description = "")
{
    return JSON::object({{"id", id}, {"name", name}, {"description", description}});
}

// Runs several passes because handling one batch of events can post another, as a layout request
// does. It doesn't wait for time to pass: a timer or reply that isn't due yet stays pending, and
// those need StoreFixture::waitFor.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A signed-in store with three workspaces and more recent creations than the sidebar can show.
struct SignedIn {
    // Declared before pages because members are destroyed in reverse order: the page context holds
    // a pointer to this fixture's store and has to go first.
    StoreFixture fixture{QStringLiteral("tok")};
    std::unique_ptr<TestPageContext> pages;

    // The replies are registered before bootstrap() runs, since that is where the store starts
    // asking for them.
    SignedIn()
    {
        FakeService &service = fixture.service();
        fixture.answerWorkspaceLoads();
        service.on("GET", QStringLiteral("auth/profile"),
                   FakeReply::envelope(JSON::object({{"nickname", "林小满"}, {"phone", "13812345678"}})));
        service.on("GET", QStringLiteral("team/list"),
                   FakeReply::envelope(JSON::object({{"list", JSON::array({team("t1", "Miravel 工作室", "短剧主创团队\n每周更新"),
                                                                           team("t2", "个人空间"), team("t3", "品牌合作")})}})));
        // Six titles are cycled over 24 rows and the running number keeps them distinct: i = 7
        // takes titles[1], gets the id c7 and ends in "· 8".
        QList<JSON> conversations;
        const QStringList titles = {QStringLiteral("雨夜重逢的开场镜头"), QStringLiteral("古风宫廷服化参考"),
                                    QStringLiteral("都市悬疑第三集分镜"), QStringLiteral("校园青春海报"),
                                    QStringLiteral("赛博街头夜景"), QStringLiteral("民国谍战人物设定")};
        for (int i = 0; i < 24; ++i)
            conversations.append(JSON::object({{"id", QStringLiteral("c%1").arg(i)},
                                               {"title", QStringLiteral("%1 · %2").arg(titles[i % titles.size()]).arg(i + 1)}}));
        service.enqueue("GET", QStringLiteral("workspace/open-gen/conversations"),
                        FakeReply::envelope(JSON::object({{"list", JSON::list(conversations)}, {"hasMore", true}})));
        runSync(store().bootstrap());
        // The conversations are waited for on their own after bootstrap, so a window built from
        // this session starts with the full list and its sidebar has enough rows to scroll.
        StoreFixture::waitFor([this] { return store().inspiration()->conversations().size() == 24; });
        pages = std::make_unique<TestPageContext>(&store());
    }
    AppStore &store() const { return fixture.store(); }
};

// The screen "signin" in dark gives screen-signin-dark.png; light and dark runs therefore never
// write over each other.
QString shotPath(const QString &screen, bool dark)
{
    return TestEnvironment::outputDir() + QStringLiteral("/screen-%1-%2.png").arg(screen, dark ? "dark" : "light");
}

// QVERIFY returns from this helper, not from the test that called it: a null widget or a failed
// write marks the test as failed, but the caller carries on with its next step.
void save(QWidget *widget, const QString &screen, bool dark)
{
    QVERIFY(widget);
    const QString path = shotPath(screen, dark);
    QVERIFY(widget->grab().save(path));
    qInfo("saved %s", qPrintable(path));
}

// Polls until a message box with this object name turns up, and returns null if the wait runs out.
// Visible top-level boxes are looked at first; the fallback searches the children of root and
// accepts a box that isn't visible yet.
QMessageBox *openBox(QWidget *root, const char *name)
{
    QMessageBox *box = nullptr;
    StoreFixture::waitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<QMessageBox *>(widget); found && found->objectName() == QLatin1String(name)
                                                                     && found->isVisible())
                box = found;
        if (!box && root)
            box = root->findChild<QMessageBox *>(QLatin1String(name));
        return box != nullptr;
    });
    return box;
}

// Qt keeps the interface in its own cache, so callers must not delete it. The result can be null,
// which is why the tests check it before use.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

using Build = std::function<QWidget *(QWidget *host)>;
// Test data columns are stored as QVariant, which needs both types registered. The declaration has
// to stand outside a namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(QAccessible::Role)

class TestDesktop final : public QObject {
    Q_OBJECT

private slots:
    // Every screen a new user meets on this desktop, in both appearances, saved for review.
    void screens_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The theme is applied before the first widget exists, so everything below is built in the
    // appearance under test.
    void screens()
    {
        QFETCH(bool, dark);
        Theme theme(std::make_unique<NoPreference>());
        theme.apply(dark ? Appearance::dark : Appearance::light);

        {
            // The signed-out part has its own scope: the login view goes first, then its store,
            // and both are gone before the signed-in session begins.
            StoreFixture signedOut;
            LoginView login(&signedOut.store());
            login.resize(1280, 820);
            login.show();
            QVERIFY(QTest::qWaitForWindowExposed(&login));
            login.phoneField()->setText(QStringLiteral("13800000000"));
            settle();
            save(&login, QStringLiteral("signin"), dark);
            // The click must return with the sheet already open. A sheet that ran a blocking loop
            // of its own would keep the test from reaching the checks below.
            QTest::mouseClick(login.settingsLink(), Qt::LeftButton);
            QVERIFY(login.settingsSheet());
            QVERIFY(QTest::qWaitForWindowExposed(login.settingsSheet()));
            settle();
            save(login.settingsSheet(), QStringLiteral("connection-sheet"), dark);
            login.settingsSheet()->reject();
        }

        SignedIn session;
        MainWindow window(session.pages->context());
        window.resize(1280, 820);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        auto *scroll = window.sidebar()->findChild<QScrollArea *>(QStringLiteral("sidebarScroll"));
        QVERIFY(scroll);
        // Proves that the rows overflow the sidebar at this window height. Without it the scroll
        // below could move nothing, and the width comparison would pass with no scroll bar taking
        // up room.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
        // The area rows stay in place above the list, and a listed row is exactly as wide as
        // an area row although the scroll bar is showing.
        const QList<SidebarRow *> rows = window.sidebar()->rows();
        SidebarRow *area = rows.first();
        SidebarRow *listed = rows.last();
        QVERIFY(area->visibleRegion().boundingRect().height() == area->height());
        QCOMPARE(listed->width(), area->width());
        // The left edges are compared in the sidebar's coordinates, because a row's own x() is
        // relative to its parent and the rows may have different ones. Equal width and equal left
        // edge together put the right edges in line too.
        QCOMPARE(listed->mapTo(window.sidebar(), QPoint(0, 0)).x(), area->mapTo(window.sidebar(), QPoint(0, 0)).x());
        save(&window, QStringLiteral("main-scrolled"), dark);

        QTest::mouseClick(window.sidebar()->workspaceMenu(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(window.sidebar()->workspaceMenu()->menu()));
        save(window.sidebar()->workspaceMenu()->menu(), QStringLiteral("workspace-menu"), dark);
        // Rounded as a window, not only as a drawn border.
        const QRegion shape = window.sidebar()->workspaceMenu()->menu()->mask();
        // An empty mask means that none was set. A plain rectangular mask would contain the corner
        // point, so the corner must be outside and the centre inside for the shape to count as
        // rounded.
        QVERIFY(!shape.isEmpty());
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(shape.contains(window.sidebar()->workspaceMenu()->menu()->rect().center()));
        window.sidebar()->workspaceMenu()->menu()->close();

        AccountFooter *footer = window.sidebar()->footer();
        QTest::mouseClick(footer, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(footer->menu()));
        save(footer->menu(), QStringLiteral("account-menu"), dark);
        footer->menu()->close();

        // Closing the menu hides it without deleting it, so its action can still be found and
        // triggered directly, with no need to aim a click at a menu item.
        auto *logout = footer->menu()->findChild<QAction *>(QStringLiteral("logoutAction"));
        QVERIFY(logout);
        logout->trigger();
        QMessageBox *confirmation = openBox(&window, "confirmation");
        QVERIFY(confirmation);
        settle();
        save(confirmation, QStringLiteral("signout-confirmation"), dark);
        // Rejected, not accepted, because the steps below go on with the same session.
        confirmation->reject();

        // The sheet is opened through the store's flag, not by a click, so the test waits for the
        // window to react to the change.
        session.store().setShowTeams(true);
        QVERIFY(StoreFixture::waitFor([&] { return window.teamsSheet() && window.teamsSheet()->isVisible(); }));
        auto *teams = qobject_cast<TeamsSheet *>(window.teamsSheet());
        // Waits for the load to end so that the picture shows the workspaces and not the loading
        // state.
        QVERIFY(StoreFixture::waitFor([&] { return !teams->loading(); }));
        settle();
        save(teams, QStringLiteral("workspace-sheet"), dark);
        teams->reject();

        // Declared before the settings window, which is given a pointer to it, so that it is
        // destroyed after the window.
        AppearancePreference appearance(&session.fixture.settings());
        SettingsWindow settings(&session.store(), &appearance, [] {});
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        auto *tabs = settings.findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            settle();
            // The file names go by tab position: index 0 is saved as settings-general and the
            // other as settings-connection. Reordering the tabs would swap the pictures' names.
            save(&settings, tab == 0 ? QStringLiteral("settings-general") : QStringLiteral("settings-connection"), dark);
        }
    }

    // Each sheet and window is announced as a window named by its title.
    void windowsAreNamed_data()
    {
        // Each row carries a function that builds its window, not the window itself, because the
        // host widget doesn't exist until the test body runs. The builders put what the window
        // needs on the heap and tie its release to a destroyed signal or to a parent widget.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");

        QTest::newRow("workspace sheet") << Build([](QWidget *host) -> QWidget * {
            auto *session = new SignedIn;
            auto *sheet = new TeamsSheet(&session->store(), host);
            // destroyed is emitted by QObject's destructor, after TeamsSheet's own destructor has
            // finished, so the sheet can use the store until its end.
            connect(sheet, &QObject::destroyed, [session] { delete session; });
            return sheet;
        }) << QStringLiteral("工作空间") << QAccessible::Dialog;
        QTest::newRow("captcha sheet") << Build([](QWidget *host) -> QWidget * {
            // The view factory returns a plain widget, so the sheet is named and opened without a
            // captcha page or a web engine.
            return new CaptchaSheet(QStringLiteral("id"), {}, {}, [](const QString &, CaptchaCoordinator *, QWidget *parent) {
                return new QWidget(parent);
            }, host);
        }) << QStringLiteral("安全验证") << QAccessible::Dialog;
        QTest::newRow("connection sheet") << Build([](QWidget *host) -> QWidget * {
            auto *fixture = new StoreFixture;
            auto *login = new LoginView(&fixture->store(), host);
            // The fixture follows the login view, which belongs to the host, and not the returned
            // sheet, which may be deleted earlier.
            connect(login, &QObject::destroyed, [fixture] { delete fixture; });
            login->show();
            QTest::mouseClick(login->settingsLink(), Qt::LeftButton);
            return login->settingsSheet();
        }) << QStringLiteral("连接设置") << QAccessible::Dialog;
        QTest::newRow("settings window") << Build([](QWidget *) -> QWidget * {
            auto *fixture = new StoreFixture;
            auto *appearance = new AppearancePreference(&fixture->settings());
            auto *window = new SettingsWindow(&fixture->store(), appearance, [] {});
            // This window takes no host as parent, so the test body has to delete it. The
            // preference is deleted before the fixture because it points to the fixture's
            // settings.
            connect(window, &QObject::destroyed, [fixture, appearance] {
                delete appearance;
                delete fixture;
            });
            return window;
        }) << QStringLiteral("设置") << QAccessible::Window;
        QTest::newRow("error alert") << Build([](QWidget *host) -> QWidget * {
            auto *alert = new ErrorAlert(host);
            // Setting the error has to create the box at once, since box() is read on the next
            // line. The alert itself is a child of the host and goes with it.
            alert->setError(QStringLiteral("请求超时，请检查网络后重试"));
            return alert->box();
        }) << QStringLiteral("提示") << QAccessible::Dialog;
    }

    void windowsAreNamed()
    {
        QFETCH(Build, build);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        auto host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        QPointer<QWidget> window = build(host.get());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QAccessibleInterface *interface = accessible(window);
        QVERIFY(interface);
        QCOMPARE(interface->text(QAccessible::Name), name);
        // A message box reads as an alert, which is a dialog to the screen reader.
        const QAccessible::Role actual = interface->role();
        // The leeway applies to rows that expect Dialog. The settings window expects Window and
        // gets no substitute. On a mismatch the actual role is printed as its number.
        QVERIFY2(actual == role || (role == QAccessible::Dialog && actual == QAccessible::AlertMessage),
                 qPrintable(QString::number(int(actual))));
        // A direct child of the host is left for the host to delete. Others, such as the
        // parentless settings window, are deleted here, which also fires the cleanup connected to
        // destroyed.
        if (window && window->parentWidget() != host.get())
            delete window;
    }

    // A screen reader switches areas through a sidebar row's default action, as a click does.
    void sidebarRowsPressThroughAccessibility_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<AppTab>("area");
        QTest::newRow("projects") << 1 << AppTab::projects;
        QTest::newRow("assets") << 2 << AppTab::assets;
        QTest::newRow("inspiration") << 0 << AppTab::inspiration;
    }

    // Uses the accessible interface in place of the mouse and checks both ends: the store's
    // selected tab and the row's state as a screen reader would read it.
    void sidebarRowsPressThroughAccessibility()
    {
        QFETCH(int, row);
        QFETCH(AppTab, area);
        SignedIn session;
        // Starts on a tab other than the one under test, so that the press has something to
        // change. Row 0 starts from projects; rows 1 and 2 start from inspiration. Otherwise the
        // check that the row isn't selected yet would fail.
        session.store().setSelectedTab(row == 0 ? AppTab::projects : AppTab::inspiration);
        Sidebar sidebar(session.pages->context());
        sidebar.resize(260, 720);
        sidebar.show();
        settle();
        SidebarRow *target = sidebar.rows().at(row);
        QAccessibleInterface *interface = accessible(target);
        QVERIFY(interface && interface->actionInterface());
        QCOMPARE(interface->role(), QAccessible::Button);
        QCOMPARE(interface->text(QAccessible::Name), target->title());
        QCOMPARE(interface->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QVERIFY(!interface->state().selected);
        interface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        QCOMPARE(session.store().selectedTab(), area);
        QVERIFY(target->selected());
        // Read from the interface obtained before the press, so the state must follow the row and
        // not be fixed when the interface is made.
        QVERIFY(interface->state().selected);
        QVERIFY(interface->state().selectable);
    }
};

MIRAVEL_TEST_MAIN(TestDesktop, QApplication)
#include "tst_Desktop.moc"
