/*
 * Exercises the account footer: the avatar's initial and picture, the name and phone row, where
 * the menu leads, and signing out. The footer tests build a store fixture with a token, then a
 * page context over that store, then the footer on that context, and locals are destroyed in the
 * reverse order, so the footer goes first. A fake service answers the store's requests, and
 * replies have to be registered before the step that asks for them. Results are read back from the
 * footer, the store, the context's counters or the recorded requests.
 */
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"

#include "core/rules/MediaRules.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/shell/AccountFooter.h"
#include "ui/shell/Avatar.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// Records the addresses asked for; answers "fail" addresses with a failure, others with a picture.
class RecordingLoader final : public ImageLoader {
public:
    // Kept in call order with repeats, so a test can tell how often the avatar asked as well as
    // for what.
    QStringList asked;
    void load(const QString &address, QObject *, Callback done) override
    {
        asked.append(address);
        // A null image is how a failure is answered; it stays null for an address containing
        // "fail".
        QImage image;
        if (!address.contains(u"fail")) {
            image = QImage(8, 8, QImage::Format_ARGB32);
            // A QImage made from a size and format has undefined pixels until it is filled.
            image.fill(Qt::red);
        }
        // Answers before load() returns, so a test can check the avatar right after building it or
        // changing its address, without running the event loop.
        done(image);
    }
};

// Looks the action up by object name, which leaves the visible text free to be checked. Gives null
// when the menu has no such action.
QAction *item(AccountFooter &footer, const char *objectName)
{
    return footer.menu()->findChild<QAction *>(QString::fromLatin1(objectName));
}

// Polls until the flag is set. The pointer is taken by value, so the suspended coroutine keeps the
// flag alive even if the test function has already returned.
QCoro::Task<void> busyUntil(std::shared_ptr<bool> done)
{
    while (!*done)
        co_await QCoro::sleepFor(5ms);
}

} // namespace

class TestAccountFooter final : public QObject {
    Q_OBJECT

private slots:
    void initial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("default name") << QStringLiteral("Miravel用户") << QStringLiteral("M");
        // The letter and its accent are two QChars but one visible character, so both are expected
        // back.
        QTest::newRow("combining accent") << QStringLiteral("e\u0301mile") << QStringLiteral("e\u0301");
        // Three emoji joined by two zero-width joiners take 8 UTF-16 units; cutting after the
        // first unit would leave half a surrogate pair.
        QTest::newRow("emoji family") << QStringLiteral("👨‍👩‍👧 home") << QStringLiteral("👨‍👩‍👧");
        QTest::newRow("lower case kept") << QStringLiteral("lin") << QStringLiteral("l");
        QTest::newRow("empty") << QString() << QString();
    }

    void initial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(Avatar::initial(name), initial);
    }

    void avatarImage()
    {
        RecordingLoader loader;
        Avatar avatar(&loader, QStringLiteral("https://cdn.example/a.png"), QStringLiteral("Lin"), 28);
        // The size asked for is 128, not the 28 given to the constructor. The expected address
        // comes from the same rule, so this checks the argument and not the form of a thumbnail
        // address.
        QCOMPARE(loader.asked, QStringList{MediaRules::thumbnailURL(QStringLiteral("https://cdn.example/a.png"), 128)});
        QVERIFY(avatar.hasImage());
        // A failed load falls back to the initial; no address asks for nothing.
        avatar.setUrl(QStringLiteral("https://cdn.example/fail.png"));
        QVERIFY(!avatar.hasImage());
        avatar.setUrl(QString());
        // Two requests: the one from construction and the failing one. The empty address added
        // none.
        QCOMPARE(loader.asked.size(), 2);
        QVERIFY(!avatar.hasImage());
    }

    void userRow_data()
    {
        QTest::addColumn<JSON>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::newRow("not loaded") << JSON::object() << QStringLiteral("Miravel用户") << QString();
        // A nickname of two spaces counts as a name: it is neither trimmed nor replaced by the
        // default.
        QTest::newRow("spaces kept") << JSON::object({{"nickname", "  "}}) << QStringLiteral("  ") << QString();
        // Eleven digits keep the first three and last four: 138, four stars, 5678.
        QTest::newRow("masked phone") << JSON::object({{"nickname", "林"}, {"phone", "13812345678"}}) << QStringLiteral("林")
                                      << QStringLiteral("138****5678");
        QTest::newRow("odd phone unchanged") << JSON::object({{"phone", "12345"}}) << QStringLiteral("Miravel用户")
                                             << QStringLiteral("12345");
    }

    void userRow()
    {
        QFETCH(JSON, user);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(user));
        fixture.service().on("GET", QStringLiteral("team/list"), FakeReply::envelope(JSON::object()));
        fixture.answerWorkspaceLoads();
        TestPageContext footerPages(&fixture.store());
        AccountFooter footer(footerPages.context());
        // Before the profile arrives the footer already shows the default name rather than an
        // empty row.
        QCOMPARE(footer.name(), QStringLiteral("Miravel用户"));
        fixture.store().bootstrap();
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().bootstrapping(); }));
        QCOMPARE(footer.name(), name);
        QCOMPARE(footer.phone(), phone);
        // The avatar has to follow the loaded name too, or its initial would disagree with the
        // text beside it.
        QCOMPARE(footer.avatar()->name(), name);
    }

    void menuRoutes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<Route>>("path");
        // An empty path is the root of the profile tab. The row's tag doubles as the action's
        // expected text.
        QTest::newRow("个人设置") << "profileAction" << QList<Route>{};
        QTest::newRow("会员与积分") << "purchaseAction" << QList<Route>{Route{Screen::purchase}};
        QTest::newRow("登录设备") << "devicesAction" << QList<Route>{Route{Screen::devices}};
    }

    void menuRoutes()
    {
        QFETCH(QString, action);
        QFETCH(QList<Route>, path);
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        store.setSelectedTab(AppTab::projects);
        // Starts on another tab with a path two deep, so a pass needs both a tab switch and a
        // replaced path. For the devices row, [devices, purchase] has to become [devices], not
        // grow to three.
        store.setProfilePath({Route{Screen::devices}, Route{Screen::purchase, {}, {}, QStringLiteral("points")}});
        TestPageContext footerPages(&store);
        AccountFooter footer(footerPages.context());
        QAction *chosen = item(footer, action.toLatin1().constData());
        QVERIFY(chosen);
        QCOMPARE(chosen->text(), QString::fromUtf8(QTest::currentDataTag()));
        chosen->trigger();
        QCOMPARE(store.selectedTab(), AppTab::profile);
        QCOMPARE(store.profilePath(), path);
    }

    void menuOrderAndHooks()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        TestPageContext footerPages(&fixture.store());
        AccountFooter footer(footerPages.context());
        QStringList texts;
        // Separators are written as "-", so one comparison fixes the order, the grouping and the
        // absence of extra entries.
        for (QAction *action : footer.menu()->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{"个人设置", "会员与积分", "登录设备", "-", "打开下载文件夹",
                                     PlatformWords::preferencesCommand(), "-", "退出登录"}));
        item(footer, "settingsAction")->trigger();
        item(footer, "downloadsAction")->trigger();
        QCOMPARE(footerPages.settingsOpened, 1);
        QCOMPARE(footerPages.downloadsRevealed, 1);
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("confirmed") << true << false << true;
        QTest::newRow("cancelled") << false << false << false;
        QTest::newRow("confirmed while busy") << true << true << false;
    }

    void signOut()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, busy);
        QFETCH(bool, signedOut);
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.service().on("POST", QStringLiteral("auth/logout"), FakeReply::envelope(JSON::object()));
        AppStore &store = fixture.store();
        // Declared before the footer that gets it as parent, so the footer is destroyed first and
        // the host does not delete it a second time.
        QWidget host;
        host.show();
        TestPageContext footerPages(&store);
        AccountFooter footer(footerPages.context(), &host);
        auto done = std::make_shared<bool>(false);
        // Holds a write open until the flag is set, so the confirmation is clicked while the store
        // is busy.
        if (busy)
            store.write([done] { return busyUntil(done); });

        item(footer, "logoutAction")->trigger();
        QVERIFY(footer.confirmLogout());
        // The trigger has to return with the box still open; a blocking dialog would keep the test
        // from reaching the button.
        QMessageBox *box = footer.confirmation()->current();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("确认退出当前账号？"));
        auto *button = box->findChild<QPushButton *>(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel"));
        QVERIFY(button);
        if (confirm)
            QCOMPARE(button->text(), QStringLiteral("退出登录"));
        button->click();
        QVERIFY(StoreFixture::waitFor([&] { return !footer.confirmLogout(); }));
        *done = true;
        // Setting the flag lets the held write finish, and it is waited for here before the
        // fixture goes away.
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // The result is ignored on purpose, as the token is checked below. A sign-out gets up to 5
        // seconds; the other rows wait 100 ms so that an unwanted one has time to show.
        StoreFixture::waitFor([&] { return store.token().isEmpty(); }, signedOut ? 5000 : 100);

        const auto requests = fixture.service().requestsTo(QStringLiteral("auth/logout"));
        QCOMPARE(requests.size(), signedOut ? 1 : 0);
        if (signedOut)
            QVERIFY(requests.first().json() == JSON::object());
        QCOMPARE(store.token().isEmpty(), signedOut);
    }
};

MIRAVEL_TEST_MAIN(TestAccountFooter, QApplication)
#include "tst_AccountFooter.moc"
