/*
 * Checks the signed-in devices page and its cards against a fake service that keeps the device
 * list. Devices owns that list along with the store, page context and view; the page loads from
 * it, a confirmed removal posts the device's id, and the reload that follows brings back the
 * shortened list. Single replies queued ahead of the standing ones stand in for slow or failing
 * answers. Most tests call show() first, which returns after the first load, and then count
 * requests to tell whether a reload happened.
 */
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/profile/DeviceCard.h"
#include "ui/shell/profile/DevicesView.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// Keeps a store write running until the test sets the flag, which is looked at every 5 ms. The
// shared pointer is taken by value, so the coroutine's frame keeps the flag alive across its
// suspensions.
QCoro::Task<void> busyUntil(std::shared_ptr<bool> done)
{
    while (!*done)
        co_await QCoro::sleepFor(5ms);
}

// The arguments are JSON and not strings or booleans, so a test can put null, text or a number in
// any field.
JSON device(JSON id, JSON name, JSON current, JSON lastSeen)
{
    return JSON::object({{"id", id}, {"deviceName", name}, {"current", current}, {"lastSeenAt", lastSeen}});
}

// A signed-in account whose device list lives on the fake service: signing a device out
// removes it there.
struct Devices {
    // Destruction runs from the bottom up: the view goes before the page context it was built
    // from, and the context before the store.
    StoreFixture fixture{QStringLiteral("tok")};
    // The ids are of both kinds, numbers and text, and the first device is the current one, whose
    // card offers no removal. Tests that click a remove button therefore use index 1 or 2.
    QList<JSON> devices{device(11, "MacBook Pro", true, "2026-12-16 18:00"), device(12, "Windows 台式机", false, "2026-12-15 09:30"),
                        device("a7", "iPhone 15", false, "昨天 21:04")};
    std::unique_ptr<TestPageContext> context;
    std::unique_ptr<DevicesView> view;

    // The reply handlers capture this and read devices when a request arrives, so a test may
    // change the list at any point before a load. For the same reason the object must stay at its
    // address.
    Devices()
    {
        FakeService &service = fixture.service();
        service.on("GET", QStringLiteral("auth/devices"), [this](const RecordedRequest &) {
            return FakeReply::envelope(JSON::object({{"devices", JSON::list(devices)}}));
        });
        service.on("POST", QStringLiteral("auth/device-kick"), [this](const RecordedRequest &request) {
            const QString id = request.json().text(u"sessionId");
            // Ids are compared as text: a body with "12" removes the row whose id is the number
            // 12. An id that matches nothing leaves the list as it is, and the reply still reports
            // success.
            devices.removeIf([&id](const JSON &row) { return row.id() == id; });
            return FakeReply::envelope(JSON::object());
        });
        context = std::make_unique<TestPageContext>(&fixture.store());
    }

    AppStore &store() { return fixture.store(); }
    FakeService &service() { return fixture.service(); }
    // Counts requests since the fixture was made, so tests take the value before an action and
    // compare it afterwards.
    int loads() { return int(service().requestsTo(QStringLiteral("auth/devices")).size()); }

    // Builds a new view on each call, and the one before it is destroyed. A load that doesn't
    // finish gives a warning here, not a failure; the caller's own checks have to catch it.
    DevicesView &show()
    {
        view = std::make_unique<DevicesView>(*context);
        view->resize(720, 560);
        view->show();
        if (!StoreFixture::waitFor([this] { return view->page()->loaded() && !view->page()->loading(); }))
            qWarning("the devices page did not load");
        TestEnvironment::settleLayouts(); // the cards are laid out before anything is clicked
        return *view;
    }

    // The names in card order, so that a comparison checks the order as well as the content.
    QStringList names() const
    {
        QStringList shown;
        for (DeviceCard *card : view->cards())
            shown.append(card->name());
        return shown;
    }

    // The condition never holds, so this waits the full 150 ms. It is meant for checks that
    // something did not happen, giving a late request time to arrive.
    static void settle() { StoreFixture::waitFor([] { return false; }, 150); }
};

} // namespace

class TestDevicesView final : public QObject {
    Q_OBJECT

private slots:
    // Sets out how a row's fields are read. A missing or empty name gets the placeholder. true,
    // "true" and a number other than zero such as 2 mark the current device, which shows a fixed
    // status and no remove button; "yes" and 0 don't, so the last-seen value is shown instead.
    void card_data()
    {
        QTest::addColumn<JSON>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("removable");
        QTest::newRow("other device") << device(5, "Linux 工作站", false, "2026-12-01 10:00") << "Linux 工作站"
                                      << "2026-12-01 10:00" << true;
        QTest::newRow("no name") << device(5, JSON(), false, "x") << "未知设备" << "x" << true;
        QTest::newRow("empty name") << device(5, "", false, "x") << "未知设备" << "x" << true;
        QTest::newRow("current") << device(5, "本机", true, "2026-12-01") << "本机" << "当前设备" << false;
        QTest::newRow("current as text") << device(5, "本机", "true", "2026-12-01") << "本机" << "当前设备" << false;
        QTest::newRow("current as number") << device(5, "本机", 2, "") << "本机" << "当前设备" << false;
        QTest::newRow("other text is not current") << device(5, "旧机", "yes", "y") << "旧机" << "y" << true;
        QTest::newRow("zero is not current") << device(5, "旧机", 0, "y") << "旧机" << "y" << true;
        // The number is a double, and it has to appear as whole digits, with no exponent, fraction
        // or conversion to a date.
        QTest::newRow("milliseconds shown as digits") << device(5, "平板", false, 1765843200000.0) << "平板"
                                                      << "1765843200000" << true;
    }

    void card()
    {
        QFETCH(JSON, row);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(bool, removable);
        DeviceCard card;
        card.display(row, false);
        QCOMPARE(card.name(), name);
        QCOMPARE(card.status(), status);
        // Uses isHidden() because the card is never shown here: isVisible() would be false for the
        // button in either case.
        QCOMPARE(!card.removeButton()->isHidden(), removable);
        QCOMPARE(card.id(), QStringLiteral("5"));
        // The second argument is the busy state. The same card is filled again, so this also
        // covers updating a card in place.
        card.display(row, true);
        QVERIFY(!card.removeButton()->isEnabled());
    }

    // Builds the view by hand because show() would wait for a load that is being held back here.
    void loadsInServiceOrder()
    {
        Devices account;
        account.service().enqueue("GET", QStringLiteral("auth/devices"), FakeReply::held());
        account.view = std::make_unique<DevicesView>(*account.context);
        account.view->show();
        // A held request proves that the page has asked and is still waiting, which is the moment
        // the checks below describe.
        QVERIFY(StoreFixture::waitFor([&] { return account.service().heldCount() == 1; }));
        // Before the first load: the spinner only, no empty state.
        QVERIFY(account.view->findChild<QProgressBar *>(QStringLiteral("pageSpinner"))->isVisible());
        QVERIFY(account.view->emptyState()->isHidden());
        QVERIFY(account.view->cards().isEmpty());
        account.service().release(FakeReply::envelope(JSON::object({{"devices", JSON::list(account.devices)}})));
        QVERIFY(StoreFixture::waitFor([&] { return account.view->page()->loaded(); }));
        QCOMPARE(account.view->windowTitle(), QStringLiteral("登录设备"));
        QCOMPARE(account.names(), (QStringList{"MacBook Pro", "Windows 台式机", "iPhone 15"}));
        QVERIFY(account.view->emptyState()->isHidden());
    }

    void emptyAfterLoad()
    {
        Devices account;
        account.devices.clear();
        DevicesView &view = account.show();
        QVERIFY(!view.emptyState()->isHidden());
        QCOMPARE(view.emptyState()->title(), QStringLiteral("暂无登录设备"));
    }

    void removal_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<JSON>("body");
        // The row numbers index the fixture's device list: 1 is the numeric id 12, 2 is the text
        // id a7. Both must be sent as text.
        QTest::newRow("numeric id sent as text") << 1 << JSON::object({{"sessionId", "12"}});
        QTest::newRow("text id") << 2 << JSON::object({{"sessionId", "a7"}});
    }

    void removal()
    {
        QFETCH(int, row);
        QFETCH(JSON, body);
        Devices account;
        DevicesView &view = account.show();
        // Kept to compare widgets by address after the reload.
        const QList<DeviceCard *> before = account.view->cards();
        const int loads = account.loads();
        QTest::mouseClick(before[row]->removeButton(), Qt::LeftButton);
        QMessageBox *box = view.confirmation()->current();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("移除设备"));
        QCOMPARE(box->informativeText(), QStringLiteral("该设备将被退出登录。"));
        auto *confirm = box->findChild<QPushButton *>(QStringLiteral("confirm"));
        QCOMPARE(confirm->text(), QStringLiteral("移除"));
        confirm->click();

        // Both conditions are needed: the count goes up when the request is made, while the cards
        // change once its reply has been taken in. With one load before the click, exactly two are
        // expected after it.
        QVERIFY(StoreFixture::waitFor([&] { return account.loads() == loads + 1 && !view.page()->loading(); }));
        const auto kicks = account.service().requestsTo(QStringLiteral("auth/device-kick"));
        QCOMPARE(kicks.size(), 1);
        QCOMPARE(kicks.first().json(), body);
        QCOMPARE(kicks.first().method, QByteArray("POST"));
        QCOMPARE(account.store().notice(), std::optional<QString>(QStringLiteral("操作成功")));
        QCOMPARE(view.cards().size(), 2);
        // The cards of devices still listed are the same widgets as before.
        QCOMPARE(view.cards().first(), before.first());
        // The removed card may already be deleted, so its old address is compared and never
        // followed.
        QVERIFY(!view.cards().contains(before[row]));
    }

    void removalCancelled()
    {
        Devices account;
        DevicesView &view = account.show();
        QTest::mouseClick(view.cards()[1]->removeButton(), Qt::LeftButton);
        QMessageBox *box = view.confirmation()->current();
        QVERIFY(box);
        box->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        // Without this pause the check below would pass before a wrongly sent request had time to
        // reach the service.
        Devices::settle();
        QVERIFY(account.service().requestsTo(QStringLiteral("auth/device-kick")).isEmpty());
        QCOMPARE(view.cards().size(), 3);
    }

    void failedRemovalKeepsTheList()
    {
        Devices account;
        // Queued before show(), yet the first load doesn't use it up, because it is bound to the
        // POST path. It takes the place of the standing handler, so the device stays on the
        // service's list too.
        account.service().enqueue("POST", QStringLiteral("auth/device-kick"),
                                  FakeReply::envelope(JSON::object(), 4003, QStringLiteral("会话不存在")));
        DevicesView &view = account.show();
        const int loads = account.loads();
        QTest::mouseClick(view.cards()[1]->removeButton(), Qt::LeftButton);
        view.confirmation()->current()->findChild<QPushButton *>(QStringLiteral("confirm"))->click();
        QVERIFY(StoreFixture::waitFor([&] { return account.store().error().has_value(); }));
        QCOMPARE(*account.store().error(), QStringLiteral("会话不存在"));
        Devices::settle();
        // A reload after the failure would raise the count, so an equal count shows that the list
        // was left alone and not merely fetched again.
        QCOMPARE(account.loads(), loads);
        QCOMPARE(view.cards().size(), 3);
    }

    void busyDisablesEveryRemoveButton()
    {
        Devices account;
        DevicesView &view = account.show();
        auto done = std::make_shared<bool>(false);
        // The buttons are checked straight after this call with no wait between, so the store must
        // turn busy, and the cards must follow, before write() returns.
        account.store().write([done] { return busyUntil(done); });
        for (DeviceCard *card : view.cards())
            QVERIFY(!card->removeButton()->isEnabled());
        *done = true;
        QVERIFY(StoreFixture::waitFor([&] { return !account.store().busy(); }));
        QVERIFY(view.cards()[1]->removeButton()->isEnabled());
    }

    void failedReloadKeepsCards()
    {
        Devices account;
        DevicesView &view = account.show();
        // Queued after show(), so the first load succeeds and the failure meets the reload. The
        // page must then show the error along with the cards it already had.
        account.service().enqueue("GET", QStringLiteral("auth/devices"),
                                  FakeReply::envelope(JSON::object(), 500, QStringLiteral("服务繁忙")));
        view.page()->startReload(account.context->context().pages());
        QVERIFY(StoreFixture::waitFor([&] { return view.page()->error().has_value(); }));
        QCOMPARE(view.cards().size(), 3);
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("pageError"))->isVisible());
    }

    void screenshots()
    {
        Theme theme(nullptr);
        Devices account;
        // Adds a device with no name and a numeric last-seen value, so the pictures include the
        // placeholder name and the plain digits.
        account.devices.append(device(31, JSON(), false, 1765843200000.0));
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            theme.apply(appearance);
            // Called after the theme is applied, so each picture is of a view built in that
            // appearance.
            DevicesView &view = account.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            // Cards made by the load are laid out on a later turn of the event loop.
            QTest::qWait(100);
            const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            const QString path = TestEnvironment::outputDir() + QStringLiteral("/devices-%1.png").arg(name);
            QVERIFY(view.grab().save(path));
            qInfo("saved %s", qPrintable(path));
        }
    }
};

MIRAVEL_TEST_MAIN(TestDevicesView, QApplication)
#include "tst_DevicesView.moc"
