/*
 * Drives the purchase row of the profile page through a real store whose service replies are
 * faked, and checks what the user would see and where the clicks lead. Each test first registers
 * the replies, then runs the store call that consumes them, and then reads the widget. The button
 * tests cross the payment capability with a running store write, while the pending tests deliver
 * made-up paid transactions and watch the line of text grow and vanish. The widget and the test
 * share one store, so a change made through the store has to reach an entry that already exists.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/IAPStore.h"
#include "ui/shell/profile/PurchaseEntry.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// Polls the flag every 5 ms. The coroutine holds its own shared pointer, so the flag outlives a
// test function that returns early on a failed check.
QCoro::Task<void> busyUntil(std::shared_ptr<bool> done)
{
    while (!*done)
        co_await QCoro::sleepFor(5ms);
}

void answerCapability(StoreFixture &fixture, bool enabled)
{
    // The reply has to be registered before the refresh asks for it. A failed QCOMPARE returns
    // from this helper only, so the calling test carries on.
    fixture.service().on("GET", QStringLiteral("order/payment/capabilities"),
                         FakeReply::envelope(JSON::object({{"appleIAP", enabled}})));
    runSync(fixture.store().iap()->refreshCapability());
    QCOMPARE(fixture.store().iap()->enabled(), enabled);
}

// A paid purchase of the platform store, ready for delivery.
PlatformTransaction paid(quint64 id)
{
    PlatformTransaction transaction;
    transaction.id = id;
    transaction.productID = QStringLiteral("points.600");
    transaction.signedTransaction = QStringLiteral("jws-") + QString::number(id);
    transaction.verified = true;
    return transaction;
}

} // namespace

class TestPurchaseEntry final : public QObject {
    Q_OBJECT

private slots:
    void buttons_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("membershipShown");
        QTest::addColumn<bool>("membershipEnabled");
        // Without the capability the button is hidden, so membershipEnabled stays false and the
        // expected route path stays unchanged.
        QTest::newRow("not enabled") << false << false << false << false;
        QTest::newRow("not enabled, busy") << false << true << false << false;
        QTest::newRow("enabled") << true << false << true << true;
        QTest::newRow("enabled, busy") << true << true << true << false;
    }

    void buttons()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, busy);
        QFETCH(bool, membershipShown);
        QFETCH(bool, membershipEnabled);
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        answerCapability(fixture, enabled);
        QList<QUrl> opened;
        // The callback records URLs instead of opening a browser. It holds a reference, so the
        // list is declared before the entry and outlives it.
        PurchaseEntry entry(&store, store.iap(), [&opened](QUrl url) { opened.append(url); });
        entry.resize(600, 80);
        entry.show();
        auto done = std::make_shared<bool>(false);
        // The write is started but not waited for, which keeps the store busy during the checks
        // below.
        if (busy)
            store.write([done] { return busyUntil(done); });

        QCOMPARE(!entry.membershipButton()->isHidden(), membershipShown);
        if (membershipShown)
            QCOMPARE(entry.membershipButton()->isEnabled(), membershipEnabled);
        // The points button is always there, always usable, and fills the row on its own.
        QVERIFY(!entry.pointsButton()->isHidden());
        QVERIFY(entry.pointsButton()->isEnabled());
        // Two buttons sharing an odd number of pixels differ by one: 593 would split into 296 and
        // 297.
        if (!membershipShown)
            QCOMPARE(entry.pointsButton()->width(), entry.width());
        else
            QVERIFY(qAbs(entry.pointsButton()->width() - entry.membershipButton()->width()) <= 1);

        QTest::mouseClick(entry.pointsButton(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral(MIRAVEL_WEB_ORIGIN))});
        QCOMPARE(opened.first().scheme(), QStringLiteral("https"));

        // Starting from a path that already holds a screen tells appending a route apart from
        // replacing the path.
        store.setProfilePath({Route{Screen::devices}});
        if (membershipShown)
            QTest::mouseClick(entry.membershipButton(), Qt::LeftButton);
        // When busy, the click is still sent, but a disabled button ignores it, so only the
        // devices route remains.
        const QList<Route> expected = membershipEnabled
                                          ? QList<Route>{Route{Screen::devices}, Route{Screen::purchase, {}, {}, QStringLiteral("plan")}}
                                          : QList<Route>{Route{Screen::devices}};
        QCOMPARE(store.profilePath(), expected);
        *done = true;
        // The write must finish before the fixture goes out of scope.
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
    }

    void capabilityChangeFollowed()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        PurchaseEntry entry(&store, store.iap(), {});
        // The entry is never shown here, so the check reads the button's own hidden flag, which
        // does not depend on the parent being visible.
        QVERIFY(entry.membershipButton()->isHidden());
        answerCapability(fixture, true);
        QVERIFY(!entry.membershipButton()->isHidden());
        // This relies on a later reply for the same request taking over from the earlier one.
        answerCapability(fixture, false);
        QVERIFY(entry.membershipButton()->isHidden());
    }

    void pendingText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("negative") << -1 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("有 1 笔已付款的购买正在确认到账");
        QTest::newRow("three") << 3 << QStringLiteral("有 3 笔已付款的购买正在确认到账");
    }

    void pendingText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(PurchaseEntry::pendingText(count), text);
    }

    // The line follows the purchase store's own list of purchases waiting for the service.
    void pendingFollowsThePurchaseStore()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.answerWorkspaceLoads();
        fixture.store().selectTeam(JSON::object({{"id", "t1"}, {"name", "甲"}}));
        IAPStore &iap = *fixture.store().iap();
        const QString verify = QStringLiteral("order/iap/verify");
        // A pending status leaves the purchase in the store's waiting list.
        fixture.service().on("POST", verify, FakeReply::envelope(JSON::object({{"status", "pending"}})));
        runSync(iap.deliver(paid(1), QStringLiteral("purchase")));
        QCOMPARE(iap.pending().size(), 1);

        // A page built while one waits shows it at once.
        PurchaseEntry entry(&fixture.store(), &iap, {});
        QCOMPARE(entry.pendingCount(), 1);
        QCOMPARE(entry.pendingLabel()->text(), QStringLiteral("有 1 笔已付款的购买正在确认到账"));
        QVERIFY(!entry.pendingLabel()->isHidden());

        runSync(iap.deliver(paid(2), QStringLiteral("purchase")));
        QCOMPARE(entry.pendingLabel()->text(), QStringLiteral("有 2 笔已付款的购买正在确认到账"));

        // Credited purchases take the line away again.
        fixture.service().on("POST", verify, FakeReply::envelope(JSON::object({{"status", "credited"}, {"points", 600}})));
        // The same ids are delivered again, so the credited replies settle the two waiting
        // purchases and the count goes from 2 to 0.
        runSync(iap.deliver(paid(1), QStringLiteral("unfinished")));
        runSync(iap.deliver(paid(2), QStringLiteral("unfinished")));
        QCOMPARE(entry.pendingCount(), 0);
        QVERIFY(entry.pendingLabel()->isHidden());
    }
};

// The moc include has to follow, because the Q_OBJECT class is defined in this source file.
MIRAVEL_TEST_MAIN(TestPurchaseEntry, QApplication)
#include "tst_PurchaseEntry.moc"
