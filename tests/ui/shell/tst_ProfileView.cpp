/*
 * Runs the profile page against a fake service, from the texts it derives to renaming, avatar
 * upload, workspace switch and sign-out. Account supplies the signed-in store, the service's
 * answers and the page; a test sets the answers first, then calls show(), acts on a row or sheet,
 * and compares the requests the service recorded with what the page and store show. Work runs
 * asynchronously, so expected results are polled for with waitFor(), while settle() gives unwanted
 * requests time to turn up. Order matters throughout: an answer has to be in place before the
 * request it is meant for.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "core/LocalFile.h"
#include "core/rules/MediaRules.h"
#include "ui/kit/media/ImageLoader.h"
#include "store/IAPStore.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/profile/PointsAmountLabel.h"
#include "ui/shell/profile/PointsCard.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/NavigationStackView.h"
#include "ui/shell/RouteView.h"
#include "ui/shell/profile/DevicesView.h"
#include "ui/shell/profile/ProfileAvatar.h"
#include "ui/shell/profile/ProfileRow.h"
#include "ui/shell/profile/ProfileView.h"
#include "ui/shell/profile/PurchaseEntry.h"
#include "ui/shell/profile/SignOutButton.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// Keeps a store write running until the test sets the flag, looking at it every 5 ms. The pointer
// is taken by value, so the coroutine holds its own share of the flag and can read it after the
// caller's lambda is gone.
QCoro::Task<void> busyUntil(std::shared_ptr<bool> done)
{
    while (!*done)
        co_await QCoro::sleepFor(5ms);
}

JSON team(const char *id, const char *name)
{
    return JSON::object({{"id", id}, {"name", name}});
}

// Encoded at run time, so the tests need no image file; the buffer writes straight into `bytes`.
QByteArray png()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picked image's private copy, in its own folder as the picker makes it.
LocalFile pickedImage()
{
    const QString path = QDir(LocalFile::temporaryDirectory()).filePath(QStringLiteral("头像.png"));
    QFile file(path);
    // Aborts the whole run, as the upload tests mean nothing without the file. On success the file
    // is closed, and so flushed, when the function returns.
    if (!file.open(QIODevice::WriteOnly) || file.write(png()) <= 0)
        qFatal("cannot write the test image");
    return LocalFile(QUrl::fromLocalFile(path), QStringLiteral("头像.png"), QStringLiteral("image/png"));
}

// Records the addresses asked for; answers "fail" addresses with a failure, others with a picture.
class RecordingLoader final : public ImageLoader {
public:
    // In order of asking and with repeats, so a second request for the same address would show.
    QStringList asked;
    void load(const QString &address, QObject *, Callback done) override
    {
        // The callback runs before load() returns, which lets a test check the avatar right after
        // setUrl(). A failure is reported as a null image.
        asked.append(address);
        QImage image;
        if (!address.contains(u"fail")) {
            image = QImage(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::red);
        }
        done(image);
    }
};

// A signed-in account on the fake service, which keeps the profile it is sent and answers each
// workspace's points; the page is shown once the test asks for it.
struct Account {
    // Declared first because the context and the view below use its store: members are destroyed
    // in reverse, so the view goes first and the fixture last.
    StoreFixture fixture{QStringLiteral("tok")};
    // What the service holds as the profile. It is read when a request arrives, so a test can
    // replace it after construction and before show().
    JSON user = JSON::object({{"nickname", "林小满"}, {"phone", "13812345678"}});
    std::unique_ptr<TestPageContext> context;
    std::unique_ptr<ProfileView> view;

    explicit Account(const QList<JSON> &teams = {team("t1", "短剧一组"), team("t2", "短剧二组")})
    {
        // The handlers below capture `this`, so an Account has to stay where it was built.
        FakeService &service = fixture.service();
        fixture.answerWorkspaceLoads();
        service.on("GET", QStringLiteral("auth/profile"), [this](const RecordedRequest &) {
            return FakeReply::envelope(user);
        });
        // Keeps what was sent, so the page's next profile load answers with it: after {"nickname":
        // " ab "} the reloaded name is " ab ".
        service.on("POST", QStringLiteral("auth/profile/update"), [this](const RecordedRequest &request) {
            user = user.merging(request.json());
            return FakeReply::envelope(JSON::object());
        });
        // The workspace is told by the request header: t2 has 20 points, anything else 1280.5, so
        // the amount shown reveals which workspace was asked about.
        service.on("GET", QStringLiteral("team-point/summary"), [](const RecordedRequest &request) {
            const bool second = request.header("i-team-id") == "t2";
            return FakeReply::envelope(JSON::object(
                {{"availableBalance", second ? "20" : "1280.5"},
                 {"frozenBalance", "40"},
                 {"upgradeLockedBalance", "0"},
                 {"balanceLots", JSON::array({JSON::object({{"availablePoints", 300}, {"expireInDays", 6}})})}}));
        });
        // Has to be registered before reloadTeams() on the next line asks for it. With the two
        // default teams the store ends up in the first one; with an empty list it has no
        // workspace.
        service.on("GET", QStringLiteral("team/list"), FakeReply::envelope(JSON::object({{"list", JSON::list(teams)}})));
        runSync(fixture.store().reloadTeams());
        context = std::make_unique<TestPageContext>(&fixture.store());
    }

    AppStore &store() { return fixture.store(); }
    FakeService &service() { return fixture.service(); }
    // Tests take this count before acting and compare with it afterwards, since constructing and
    // showing have already caused loads of their own.
    int profileLoads() { return int(service().requestsTo(QStringLiteral("auth/profile")).size()); }

    ProfileView &show()
    {
        // A second call builds a new page before the old one is destroyed; a reference from the
        // earlier call is invalid from then on.
        view = std::make_unique<ProfileView>(*context);
        view->resize(820, 1180);
        view->show();
        // Both conditions are needed: loaded() stays true during a later load, and before the
        // first one starts loading() may still be false. A timeout is a warning only, and the
        // test's own checks then fail.
        if (!StoreFixture::waitFor([this] { return view->page()->loaded() && !view->page()->loading(); }))
            qWarning("the profile page did not load");
        return *view;
    }

    // Lets late answers arrive, so a test can tell that nothing more was sent.
    static void settle() { StoreFixture::waitFor([] { return false; }, 150); }
};

} // namespace

class TestProfileView final : public QObject {
    Q_OBJECT

private slots:
    // One table for three functions: `kind` picks the one to call, and the row name repeats it for
    // the test log.
    void derivedTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name: nickname") << "name" << "林小满" << "林小满";
        QTest::newRow("name: spaces are a name") << "name" << " " << " ";
        QTest::newRow("name: none") << "name" << "" << "Miravel用户";
        QTest::newRow("host: address with path") << "host" << "https://api.miravel.example/api" << "api.miravel.example";
        QTest::newRow("host: port dropped") << "host" << "https://127.0.0.1:8443/api" << "127.0.0.1";
        // Without a host to extract, the whole input is shown unchanged, so a wrongly set address
        // can still be read.
        QTest::newRow("host: no host") << "host" << "mailto:someone" << "mailto:someone";
        QTest::newRow("host: not an address") << "host" << "not a url at all" << "not a url at all";
        QTest::newRow("host: empty") << "host" << "" << "";
        // %1 is the platform's name, filled in by derivedTexts(): on Linux the row expects
        // "Miravel Linux 1.4.2". A missing version leaves the trailing space.
        QTest::newRow("version") << "version" << "1.4.2" << "Miravel %1 1.4.2";
        QTest::newRow("version: missing") << "version" << "" << "Miravel %1 ";
    }

    void derivedTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        if (kind == u"name") {
            QCOMPARE(ProfileView::displayName(JSON::object({{"nickname", input}})), expected);
        } else if (kind == u"host") {
            QCOMPARE(ProfileView::hostText(input), expected);
        } else {
#if defined(Q_OS_MACOS)
            const QString platform = QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
            const QString platform = QStringLiteral("Windows");
#else
            const QString platform = QStringLiteral("Linux");
#endif
            QCOMPARE(ProfileView::versionLine(input), expected.arg(platform));
        }
    }

    // Two errors compete: `own`, which arrives inside the page's data as pointsError, and
    // `loadError`, the failure of the load itself. An empty `own` means that the data has no such
    // key.
    void pointsErrorPrecedence_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<std::optional<QString>>("loadError");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        const std::optional<QString> load = QStringLiteral("网络连接已断开，请检查网络");
        const std::optional<QString> own = QStringLiteral("请先选择工作空间查看积分");
        QTest::newRow("summary failure wins") << *own << false << load << own;
        QTest::newRow("summary failure after load") << *own << true << none << own;
        QTest::newRow("failed first load") << QString() << false << load << load;
        // Once data has been loaded, a failed reload must not replace the points on show with an
        // error; in the row above, the same failure is shown because there is nothing else.
        QTest::newRow("loaded: a later failure is not shown") << QString() << true << load << none;
        QTest::newRow("nothing") << QString() << false << none << none;
    }

    void pointsErrorPrecedence()
    {
        QFETCH(QString, own);
        QFETCH(bool, loaded);
        QFETCH(std::optional<QString>, loadError);
        QFETCH(std::optional<QString>, expected);
        const JSON data = own.isEmpty() ? JSON::object() : JSON::object({{"pointsError", own}});
        QCOMPARE(ProfileView::pointsError(data, loaded, loadError), expected);
    }

    // Masking keeps the first three and last four digits and applies to exactly 11 digits.
    // "+8613812345" has 11 characters but only 10 digits, so a test of the length alone would mask
    // it wrongly.
    void header_data()
    {
        QTest::addColumn<JSON>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::newRow("11 digits masked") << JSON::object({{"nickname", "林"}, {"phone", "13812345678"}}) << "林"
                                          << "138****5678";
        QTest::newRow("10 digits unchanged") << JSON::object({{"phone", "1381234567"}}) << "Miravel用户" << "1381234567";
        QTest::newRow("12 digits unchanged") << JSON::object({{"phone", "138123456789"}}) << "Miravel用户"
                                             << "138123456789";
        QTest::newRow("plus sign unchanged") << JSON::object({{"phone", "+8613812345"}}) << "Miravel用户" << "+8613812345";
        QTest::newRow("no phone") << JSON::object({{"nickname", "阿满"}}) << "阿满" << "个人账户";
    }

    void header()
    {
        QFETCH(JSON, user);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        Account account;
        // Replaces the whole default profile, so a row without a nickname or phone really lacks
        // it.
        account.user = user;
        ProfileView &view = account.show();
        QCOMPARE(view.shownName(), name);
        QCOMPARE(view.shownPhone(), phone);
        QCOMPARE(view.nicknameRow()->value(), name);
        // No avatar address: no image is asked for.
        QCOMPARE(view.avatar()->url(), QString());
        QCOMPARE(view.avatar()->accessibleName(), QStringLiteral("个人头像"));
    }

    void avatar_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("image"); // false: the symbol (no address) or the logo (failed)
        QTest::newRow("no address: person symbol") << "" << false << false;
        QTest::newRow("loaded") << "https://cdn.example.com/u/1.png" << true << true;
        QTest::newRow("failed: logo") << "https://cdn.example.com/fail.png" << true << false;
    }

    void avatar()
    {
        QFETCH(QString, address);
        QFETCH(bool, asks);
        QFETCH(bool, image);
        RecordingLoader loader;
        ProfileAvatar avatar(&loader);
        avatar.setUrl(address);
        // The loader is asked for a thumbnail address, not the original, with 192 being three
        // times the 64 px side checked below. An empty address must ask for nothing.
        QCOMPARE(loader.asked, asks ? QStringList{MediaRules::thumbnailURL(address, 192)} : QStringList{});
        QCOMPARE(avatar.hasImage(), image);
        QCOMPARE(avatar.size(), QSize(64, 64));
        // Drawing takes the branch for its state without failing.
        QVERIFY(!avatar.grab().isNull());
    }

    // Until its first load ends, the page shows the user the store already knows. The load is held
    // open to look at that state, so the view is built here by hand: show() would wait for a load
    // that cannot finish.
    void storeUserUntilFirstLoad()
    {
        Account account;
        account.user = JSON::object({{"nickname", "旧名字"}});
        account.store().bootstrap();
        QVERIFY(StoreFixture::waitFor([&] { return account.store().user().text(u"nickname") == u"旧名字"; }));
        // Queued after bootstrap() has brought the old name, as bootstrap's own profile request
        // would otherwise take the held answer.
        account.service().enqueue("GET", QStringLiteral("auth/profile"), FakeReply::held());
        account.view = std::make_unique<ProfileView>(*account.context);
        account.view->show();
        QVERIFY(StoreFixture::waitFor([&] { return account.service().heldCount() == 1; }));
        QCOMPARE(account.view->shownName(), QStringLiteral("旧名字"));
        QVERIFY(account.view->pointsCard()->spinning());
        // The answer differs from account.user, so the new name can only have come from this load.
        account.service().release(FakeReply::envelope(JSON::object({{"nickname", "新名字"}})));
        QVERIFY(StoreFixture::waitFor([&] { return account.view->page()->loaded(); }));
        QCOMPARE(account.view->shownName(), QStringLiteral("新名字"));
        QVERIFY(!account.view->pointsCard()->spinning());
    }

    void loadedPage()
    {
        Account account;
        ProfileView &view = account.show();
        QCOMPARE(view.windowTitle(), QStringLiteral("个人设置"));
        PointsCard *points = view.pointsCard();
        QCOMPARE(points->amount()->amount(), QStringLiteral("1280.5"));
        QCOMPARE(points->spaceText(), QStringLiteral("短剧一组"));
        QCOMPARE(points->expiry(), QStringLiteral("最近到期 · 6 天"));
        QCOMPARE(view.workspaceRow()->value(), QStringLiteral("短剧一组"));
        // The fake service's address cut down to its host, without the port. The row is for
        // reading only and therefore disabled.
        QCOMPARE(view.connectionRow()->value(), QStringLiteral("127.0.0.1"));
        QVERIFY(!view.connectionRow()->isEnabled());
        QVERIFY(view.versionText().startsWith(QStringLiteral("Miravel ")));

        // Shown again with its data loaded: no second load.
        const int loads = account.profileLoads();
        // Showing a page is what starts its first load, so hiding and showing it again must not
        // start another; settle() leaves time for a wrong one to arrive.
        view.hide();
        view.show();
        Account::settle();
        QCOMPARE(account.profileLoads(), loads);
    }

    // With no workspace the points error comes from the page itself: the summary is never
    // requested, and the card offers a retry. The workspace row then leads to the chooser.
    void withoutWorkspace()
    {
        Account account(QList<JSON>{});
        ProfileView &view = account.show();
        QCOMPARE(view.workspaceRow()->value(), QStringLiteral("选择空间"));
        QCOMPARE(view.pointsCard()->errorText(), QStringLiteral("请先选择工作空间查看积分"));
        QCOMPARE(view.pointsCard()->spaceText(), QStringLiteral("未选择空间"));
        QCOMPARE(view.pointsCard()->refreshButton()->accessibleName(), QStringLiteral("重试积分"));
        QVERIFY(account.service().requestsTo(QStringLiteral("team-point/summary")).isEmpty());
        QTest::mouseClick(view.workspaceRow(), Qt::LeftButton);
        QVERIFY(account.store().showTeams());
    }

    void failedFirstLoadShowsInPointsCard()
    {
        Account account;
        // Queued for one request only; the next profile load gets the answer registered by
        // Account. The view is built by hand, because show() would wait in vain for loaded().
        account.service().enqueue("GET", QStringLiteral("auth/profile"),
                                  FakeReply::envelope(JSON::object(), 500, QStringLiteral("服务繁忙")));
        account.view = std::make_unique<ProfileView>(*account.context);
        account.view->show();
        PointsCard *points = account.view->pointsCard();
        // The card is where a failed first load becomes visible, with the service's own message.
        QVERIFY(StoreFixture::waitFor([&] { return !points->errorText().isEmpty(); }));
        QCOMPARE(points->errorText(), QStringLiteral("服务繁忙"));
        // Its refresh loads the page again, which now succeeds.
        QTest::mouseClick(points->refreshButton(), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return account.view->page()->loaded(); }));
        QCOMPARE(points->errorText(), QString());
        QCOMPARE(points->amount()->amount(), QStringLiteral("1280.5"));
    }

    // As a keyboard user renames: the form opens in the nickname field; Tab moves on to the
    // buttons; Return (or keypad Enter) presses the one it rests on, and only "保存" writes.
    void nicknameByKeyboard_data()
    {
        QTest::addColumn<QString>("stop"); // where Tab leaves the focus before the key
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("updates");
        // Three stops for both keys make six rows. The field and "保存" send one update, "取消" none,
        // so a default button that took Return from "取消" would be caught.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            const char *name = key == Qt::Key_Return ? "Return" : "Enter";
            QTest::addRow("field, %s", name) << "field_nickname" << key << 1;
            QTest::addRow("取消, %s", name) << "sheetCancel" << key << 0;
            QTest::addRow("保存, %s", name) << "sheetConfirm" << key << 1;
        }
    }

    void nicknameByKeyboard()
    {
        QFETCH(QString, stop);
        QFETCH(int, key);
        Account account;
        ProfileView &view = account.show();
        QTest::mouseClick(view.nicknameRow(), Qt::LeftButton);
        // A guarded pointer, because the sheet may be deleted when it closes; the wait after the
        // key accepts either a null pointer or a hidden sheet.
        QPointer<SheetDialog> sheet = view.sheets()->current();
        QVERIFY(sheet);
        // focusWidget() is null until a window of the application is active, so typing has to wait
        // for the activation.
        sheet->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lin"));
        // The field opens with the present nickname, and the typed letters may follow or replace
        // it; the check holds either way and proves that they reached the field.
        QVERIFY(qobject_cast<FormSheet *>(sheet)->value(QStringLiteral("nickname")).endsWith(u"Lin"));
        // Six tabs at most, so a control that Tab cannot reach fails the comparison below instead
        // of looping for ever.
        for (int tabs = 0; tabs < 6 && QApplication::focusWidget()->objectName() != stop; ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), stop);
        // A real keypad Enter carries this modifier, so the test sends it too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QFETCH(int, updates);
        const auto sent = [&] { return int(account.service().requestsTo(QStringLiteral("auth/profile/update")).size()); };
        // A write takes its time on a loaded machine: wait for the one expected, then a while for
        // any that should not come.
        StoreFixture::waitFor([&] { return sent() >= updates; });
        // In the "取消" rows the wait above ends at once, since zero updates are already there; this
        // pause is what would reveal a wrong one.
        Account::settle();
        QCOMPARE(sent(), updates);
    }

    // Blanks are looked at for the refusal but not removed from what is sent: " ab " goes out with
    // both spaces, three spaces alone are refused.
    void nickname_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: sent
        QTest::newRow("spaces kept") << " ab " << "";
        QTest::newRow("only spaces refused") << "   " << "请填写昵称";
        QTest::newRow("empty refused") << "" << "请填写昵称";
    }

    void nickname()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        Account account;
        account.user = JSON::object({{"phone", "13812345678"}});
        ProfileView &view = account.show();
        QCOMPARE(view.nicknameRow()->value(), QStringLiteral("Miravel用户"));
        const int loads = account.profileLoads();

        QTest::mouseClick(view.nicknameRow(), Qt::LeftButton);
        auto *sheet = qobject_cast<FormSheet *>(view.sheets()->current());
        QVERIFY(sheet);
        QCOMPARE(sheet->form().title, QStringLiteral("修改昵称"));
        QCOMPARE(sheet->form().confirmLabel, QStringLiteral("保存"));
        // The stand-in name is not a nickname: the field starts empty.
        QCOMPARE(sheet->value(QStringLiteral("nickname")), QString());
        sheet->setValue(QStringLiteral("nickname"), typed);
        sheet->submit();

        const auto updates = [&] { return account.service().requestsTo(QStringLiteral("auth/profile/update")); };
        // A refusal is shown in the sheet, which stays open, and no request leaves; the pause
        // comes before the count so that a late one would be seen.
        if (!refusal.isEmpty()) {
            QCOMPARE(sheet->error(), refusal);
            Account::settle();
            QVERIFY(updates().isEmpty());
            return;
        }
        // The page does not put the typed name on screen by itself: it sends the update, then
        // loads the profile again. Waiting for the count and for loading() to end makes sure the
        // reloaded data is what gets compared.
        QVERIFY(StoreFixture::waitFor([&] { return account.profileLoads() == loads + 1 && !view.page()->loading(); }));
        QCOMPARE(updates().size(), 1);
        // The update carries the changed field alone, so nothing else in the profile can be
        // overwritten.
        QCOMPARE(updates().first().json(), JSON::object({{"nickname", typed}}));
        QCOMPARE(account.store().notice(), std::optional<QString>(QStringLiteral("操作成功")));
        QCOMPARE(view.shownName(), typed);
        QCOMPARE(view.nicknameRow()->value(), typed);
    }

    // A rejected update ends in the store's error with the service's message. The page must not
    // reload then, and the old name stays.
    void failedUpdateShowsAlertWithoutReload()
    {
        Account account;
        account.service().enqueue("POST", QStringLiteral("auth/profile/update"),
                                  FakeReply::envelope(JSON::object(), 4001, QStringLiteral("昵称包含敏感词")));
        ProfileView &view = account.show();
        const int loads = account.profileLoads();
        QTest::mouseClick(view.nicknameRow(), Qt::LeftButton);
        auto *sheet = qobject_cast<FormSheet *>(view.sheets()->current());
        QVERIFY(sheet);
        sheet->setValue(QStringLiteral("nickname"), QStringLiteral("坏名字"));
        sheet->submit();
        QVERIFY(StoreFixture::waitFor([&] { return account.store().error().has_value(); }));
        QCOMPARE(*account.store().error(), QStringLiteral("昵称包含敏感词"));
        Account::settle();
        QCOMPARE(account.profileLoads(), loads);
        QCOMPARE(view.shownName(), QStringLiteral("林小满"));
    }

    // The upload is a chain: ask for a signed address, PUT the file there, send the resulting
    // public address as the avatar, load the profile again, and fetch the picture. The checks
    // below follow these steps through the recorded requests.
    void avatarUpload()
    {
        Account account;
        FakeService &service = account.service();
        // The avatar's address is put together from the host and the object key: ".../cdn/" and
        // "a/b.png" give ".../cdn/a/b.png". The signed address has a query, while the PUT is
        // matched by its path.
        service.on("GET", QStringLiteral("upload/public-token"),
                   FakeReply::envelope(JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/a/b.png?sig=1"))},
                                                     {"host", service.url(QStringLiteral("/cdn/"))},
                                                     {"objectKey", "a/b.png"}})));
        service.on("PUT", QStringLiteral("/bucket/a/b.png"), FakeReply::raw(QByteArray(), 200));
        service.on("GET", QStringLiteral("/cdn/a/b.png"), FakeReply::raw(png(), 200, "image/png"));
        ProfileView &view = account.show();
        const int loads = account.profileLoads();

        const LocalFile file = pickedImage();
        // Emitted in the picker's place, so no file dialog opens and the test goes straight to the
        // upload.
        emit view.picker()->picked(MediaKind::image, file);
        const QString address = service.url(QStringLiteral("/cdn/a/b.png"));
        // The address reaches the avatar through the reloaded profile, so once it is there, the
        // steps before it are done and can be counted.
        QVERIFY(StoreFixture::waitFor([&] { return view.avatar()->url() == address; }));

        const auto signs = service.requestsTo(QStringLiteral("upload/public-token"));
        QCOMPARE(signs.size(), 1);
        // The request names the workspace but no project, as an avatar belongs to neither project
        // nor episode data.
        QVERIFY(signs.first().query.contains(QStringLiteral("type=common")));
        QCOMPARE(signs.first().header("i-team-id"), QByteArray("t1"));
        QVERIFY(!signs.first().hasHeader("i-project-id"));
        QCOMPARE(service.requestsTo(QStringLiteral("/bucket/a/b.png")).size(), 1);
        const auto updates = service.requestsTo(QStringLiteral("auth/profile/update"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().json(), JSON::object({{"avatar", address}}));
        QCOMPARE(account.profileLoads(), loads + 1);
        QCOMPARE(account.store().notice(), std::optional<QString>(QStringLiteral("操作成功")));
        // The test still holds `file` here, so the copy was deleted by the upload and not by the
        // last handle going away.
        QVERIFY(!QFileInfo::exists(file.path()));
        // A separate wait, because the picture is downloaded after its address is set.
        QVERIFY(StoreFixture::waitFor([&] { return view.avatar()->hasImage(); }));
    }

    // A failed signing, transfer or update shows the alert, reloads nothing, keeps the shown
    // avatar and removes the private copy.
    void avatarFailures_data()
    {
        // `failing` is the path of the step that breaks. The first two fail at HTTP level and get
        // a text made by the application, the third fails with the service's own message.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("alert");
        QTest::newRow("signing") << "upload/public-token" << "请求失败（HTTP 500）";
        QTest::newRow("transfer") << "/bucket/a/b.png" << "上传失败：HTTP 500";
        QTest::newRow("update") << "auth/profile/update" << "头像格式不支持";
    }
    void avatarFailures()
    {
        QFETCH(QString, failing);
        QFETCH(QString, alert);
        Account account;
        FakeService &service = account.service();
        service.on("GET", QStringLiteral("upload/public-token"),
                   failing == u"upload/public-token"
                       ? FakeReply::httpStatus(500)
                       : FakeReply::envelope(JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/a/b.png?sig=1"))},
                                                           {"host", service.url(QStringLiteral("/cdn/"))},
                                                           {"objectKey", "a/b.png"}})));
        service.on("PUT", QStringLiteral("/bucket/a/b.png"), FakeReply::raw(QByteArray(), failing == u"/bucket/a/b.png" ? 500 : 200));
        // The failure is queued ahead of the answer registered by Account, which would accept the
        // avatar.
        if (failing == u"auth/profile/update")
            service.enqueue("POST", failing, FakeReply::envelope(JSON::object(), 4002, QStringLiteral("头像格式不支持")));
        ProfileView &view = account.show();
        const int loads = account.profileLoads();
        const QString shown = view.avatar()->url();

        const LocalFile file = pickedImage();
        emit view.picker()->picked(MediaKind::image, file);
        QVERIFY(StoreFixture::waitFor([&] { return account.store().error().has_value(); }));
        QCOMPARE(*account.store().error(), alert);
        Account::settle();
        QCOMPARE(account.profileLoads(), loads);
        QCOMPARE(view.avatar()->url(), shown);
        QVERIFY(!QFileInfo::exists(file.path()));
        // A chain broken before its last step must not send the update, or the profile would point
        // to a picture that was not uploaded. The "update" row is left out, as there the request
        // itself is what failed.
        if (failing != u"auth/profile/update")
            QCOMPARE(service.requestsTo(QStringLiteral("auth/profile/update")).size(), 0);
    }

    // While the store is writing, controls that would start another change are disabled, and plain
    // navigation still works.
    void busyPage()
    {
        Account account;
        ProfileView &view = account.show();
        AppStore &store = account.store();
        // Starts from an empty path, so that the later comparison sees just the route added by the
        // click.
        store.setProfilePath({});
        auto done = std::make_shared<bool>(false);
        // The store counts as busy until the flag is set. The controls are checked without a wait,
        // so they have to be disabled by the time write() returns.
        store.write([done] { return busyUntil(done); });

        QList<QWidget *> held;
        held << view.nicknameRow() << view.avatarRow() << view.workspaceRow() << view.signOutButton();
        for (QWidget *control : std::as_const(held))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(view.pointsCard()->spinning());
        // A file picked from a picker opened earlier is dropped with its copy.
        const LocalFile file = pickedImage();
        // The dialog can outlive the moment the row was disabled. Its file must be dropped at
        // once, as the next line looks without waiting.
        emit view.picker()->picked(MediaKind::image, file);
        QVERIFY(!QFileInfo::exists(file.path()));
        // The devices link is never disabled.
        QVERIFY(view.devicesRow()->isEnabled());
        QTest::mouseClick(view.devicesRow(), Qt::LeftButton);
        QCOMPARE(store.profilePath(), QList<Route>{Route{Screen::devices}});

        *done = true;
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QVERIFY(view.nicknameRow()->isEnabled());
        QVERIFY(view.signOutButton()->isEnabled());
        // The write is over now, so an upload that had been postponed instead of dropped would be
        // sent in this pause.
        Account::settle();
        QVERIFY(account.service().requestsTo(QStringLiteral("upload/public-token")).isEmpty());
    }

    // Selecting t2 changes the amount from 1280.5 to 20, which tells that the new workspace's data
    // has come. The pause then catches a second load for the same switch, and selecting t2 again
    // must cause none.
    void workspaceSwitchReloadsOnce()
    {
        Account account;
        ProfileView &view = account.show();
        const int loads = account.profileLoads();
        account.store().selectTeam(team("t2", "短剧二组"));
        QVERIFY(StoreFixture::waitFor([&] { return view.pointsCard()->amount()->amount() == u"20"; }));
        Account::settle();
        QCOMPARE(account.profileLoads(), loads + 1);
        QCOMPARE(view.pointsCard()->spaceText(), QStringLiteral("短剧二组"));
        QCOMPARE(view.workspaceRow()->value(), QStringLiteral("短剧二组"));
        // The same workspace again changes nothing.
        account.store().selectTeam(team("t2", "短剧二组"));
        Account::settle();
        QCOMPARE(account.profileLoads(), loads + 1);
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    // Signing out asks first. The sign-out request and the emptied token go together: both happen
    // after "退出", neither after "取消".
    void signOut()
    {
        QFETCH(bool, confirm);
        Account account;
        account.service().on("POST", QStringLiteral("auth/logout"), FakeReply::envelope(JSON::object()));
        ProfileView &view = account.show();
        QTest::mouseClick(view.signOutButton(), Qt::LeftButton);
        QMessageBox *box = view.confirmation()->current();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("退出登录"));
        QCOMPARE(box->informativeText(), QStringLiteral("确认退出当前账号？"));
        auto *button = box->findChild<QPushButton *>(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel"));
        QVERIFY(button);
        QCOMPARE(button->text(), confirm ? QStringLiteral("退出") : QStringLiteral("取消"));
        button->click();
        // Confirmed, this ends as soon as the token is empty, within 5 s. Cancelled, the condition
        // should stay false, so the full 150 ms pass and give a wrong request time to appear.
        StoreFixture::waitFor([&] { return account.store().token().isEmpty(); }, confirm ? 5000 : 150);
        QCOMPARE(account.service().requestsTo(QStringLiteral("auth/logout")).size(), confirm ? 1 : 0);
        QCOMPARE(account.store().token().isEmpty(), confirm);
    }

    void keyboardAndNames()
    {
        Account account;
        ProfileView &view = account.show();
        QList<QWidget *> controls;
        controls << view.pointsCard()->refreshButton() << view.purchaseEntry()->pointsButton() << view.nicknameRow()
                 << view.avatarRow() << view.workspaceRow() << view.devicesRow() << view.signOutButton();
        for (QWidget *control : controls) {
            // Tests the Tab bit of the policy, so a control that takes focus by click alone fails.
            QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
            const auto *button = qobject_cast<QAbstractButton *>(control);
            // A button without an accessible name of its own counts by its text, which Qt reads
            // out instead. A custom row has no such fallback and fails when its name is empty.
            const QString name = control->accessibleName().isEmpty() && button ? button->text() : control->accessibleName();
            QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
        }
        // Space on a focused row acts as a click.
        view.devicesRow()->setFocus();
        QTest::keyClick(view.devicesRow(), Qt::Key_Space);
        QCOMPARE(account.store().profilePath(), QList<Route>{Route{Screen::devices}});
    }

    // Goes through the area in the real main window: profile page, devices, back, then purchase.
    // Clicks change the store's profile path, and the navigation stack follows it.
    void profileAreaFlow()
    {
        // The registrations the application makes for the profile area.
        PageFactories pages;
        pages.addRoot(AppTab::profile, [](PageContext &context, QWidget *parent) { return new ProfileView(context, parent); });
        pages.addRoute(Screen::devices, [](PageContext &context, const Route &, QWidget *parent) {
            return new DevicesView(context, parent);
        });
        Account account;
        AppStore &store = account.store();
        account.service().on("GET", QStringLiteral("auth/devices"), FakeReply::envelope(JSON::object({{"devices", JSON::array()}})));
        account.service().on("GET", QStringLiteral("order/payment/capabilities"),
                             FakeReply::envelope(JSON::object({{"appleIAP", true}})));
        // Done before the window is built, so the purchase entry finds the capability already
        // known.
        runSync(store.iap()->refreshCapability());
        TestPageContext windowPages(&store, pages);
        MainWindow window(windowPages.context());
        window.resize(1200, 900);
        store.setSelectedTab(AppTab::profile);
        window.show();
        NavigationStackView *stack = window.profileStack();
        auto *profile = qobject_cast<ProfileView *>(stack->rootPage());
        QVERIFY(profile);
        QVERIFY(StoreFixture::waitFor([&] { return profile->page()->loaded(); }));
        QTest::qWait(100);
        QVERIFY(window.grab().save(TestEnvironment::outputDir() + QStringLiteral("/profile-window.png")));

        // The root page is no RouteView, so it gives no route; that keeps "back at the root" apart
        // from a pushed page.
        const auto shownRoute = [stack]() -> std::optional<Route> {
            auto *view = qobject_cast<RouteView *>(stack->currentPage());
            return view ? std::optional<Route>(view->route()) : std::nullopt;
        };
        QTest::mouseClick(profile->devicesRow(), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return shownRoute() == Route{Screen::devices}; }));
        auto *devices = qobject_cast<DevicesView *>(qobject_cast<RouteView *>(stack->currentPage())->page());
        QVERIFY(devices);
        QVERIFY(StoreFixture::waitFor([&] { return devices->page()->loaded(); }));
        // The service answered with an empty device list, so the page shows its empty state and
        // not a blank area.
        QVERIFY(!devices->emptyState()->isHidden());

        // Emptying the path in the store is how the test goes back; the stack has to return to the
        // same root page.
        store.setProfilePath({});
        QVERIFY(StoreFixture::waitFor([&] { return stack->currentPage() == profile; }));
        QTest::mouseClick(profile->purchaseEntry()->membershipButton(), Qt::LeftButton);
        // The last field marks the part of the purchase page to open. No page is registered for
        // this screen above, so the route is compared and not the page's content.
        const Route purchase{Screen::purchase, {}, {}, QStringLiteral("plan")};
        QCOMPARE(store.profilePath(), QList<Route>{purchase});
        QVERIFY(StoreFixture::waitFor([&] { return shownRoute() == purchase; }));
    }

    // Saves the page in light and dark to look at; nothing in the picture is compared.
    void screenshots()
    {
        Theme theme(nullptr);
        // Set before the page is built, so that its version line has a version to show.
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
        Account account;
        account.user = JSON::object({{"nickname", "林小满"}, {"phone", "13812345678"}});
        account.service().on("GET", QStringLiteral("order/payment/capabilities"),
                             FakeReply::envelope(JSON::object({{"appleIAP", true}})));
        runSync(account.store().iap()->refreshCapability());
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            theme.apply(appearance);
            // A new page for the new theme, which replaces and destroys the one from the pass
            // before. The pending count is set again for that reason.
            ProfileView &view = account.show();
            view.purchaseEntry()->setPendingCount(1);
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QTest::qWait(100);
            const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            const QString path = TestEnvironment::outputDir() + QStringLiteral("/profile-%1.png").arg(name);
            QVERIFY(view.grab().save(path));
            qInfo("saved %s", qPrintable(path));
        }
    }
};

// Widgets need a QApplication, which the macro is given here. The .moc include after it brings in
// the meta-object code of a Q_OBJECT class declared in a .cpp file.
MIRAVEL_TEST_MAIN(TestProfileView, QApplication)
#include "tst_ProfileView.moc"
