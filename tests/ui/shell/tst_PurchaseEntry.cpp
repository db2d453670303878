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

QCoro::Task<void> busyUntil(std::shared_ptr<bool> done)
{
    while (!*done)
        co_await QCoro::sleepFor(5ms);
}

void answerCapability(StoreFixture &fixture, bool enabled)
{
    fixture.service().on("GET", QStringLiteral("order/payment/capabilities"),
                         FakeReply::envelope(JSON::object({{"appleIAP", enabled}})));
    runSync(fixture.store().iap()->refreshCapability());
    QCOMPARE(fixture.store().iap()->enabled(), enabled);
}

// Publishes unconfirmed purchases the way a purchase store does: a keyed map with a change signal.
class PendingSource final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap pending READ pending NOTIFY pendingChanged)
public:
    QVariantMap pending() const { return m_pending; }
    void setPending(QVariantMap pending)
    {
        m_pending = std::move(pending);
        emit pendingChanged();
    }
signals:
    void pendingChanged();

private:
    QVariantMap m_pending;
};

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
        PurchaseEntry entry(&store, store.iap(), [&opened](QUrl url) { opened.append(url); });
        entry.resize(600, 80);
        entry.show();
        auto done = std::make_shared<bool>(false);
        if (busy)
            store.write([done] { return busyUntil(done); });

        QCOMPARE(!entry.membershipButton()->isHidden(), membershipShown);
        if (membershipShown)
            QCOMPARE(entry.membershipButton()->isEnabled(), membershipEnabled);
        // The points button is always there, always usable, and fills the row on its own.
        QVERIFY(!entry.pointsButton()->isHidden());
        QVERIFY(entry.pointsButton()->isEnabled());
        if (!membershipShown)
            QCOMPARE(entry.pointsButton()->width(), entry.width());
        else
            QVERIFY(qAbs(entry.pointsButton()->width() - entry.membershipButton()->width()) <= 1);

        QTest::mouseClick(entry.pointsButton(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral(MIRAVEL_WEB_ORIGIN))});
        QCOMPARE(opened.first().scheme(), QStringLiteral("https"));

        store.setProfilePath({Route{Screen::devices}});
        if (membershipShown)
            QTest::mouseClick(entry.membershipButton(), Qt::LeftButton);
        const QList<Route> expected = membershipEnabled
                                          ? QList<Route>{Route{Screen::devices}, Route{Screen::purchase, {}, {}, QStringLiteral("plan")}}
                                          : QList<Route>{Route{Screen::devices}};
        QCOMPARE(store.profilePath(), expected);
        *done = true;
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
    }

    void capabilityChangeFollowed()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        PurchaseEntry entry(&store, store.iap(), {});
        QVERIFY(entry.membershipButton()->isHidden());
        answerCapability(fixture, true);
        QVERIFY(!entry.membershipButton()->isHidden());
        answerCapability(fixture, false);
        QVERIFY(entry.membershipButton()->isHidden());
    }

    void pending_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("有 1 笔已付款的购买正在确认到账");
        QTest::newRow("three") << 3 << QStringLiteral("有 3 笔已付款的购买正在确认到账");
    }

    void pending()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        StoreFixture fixture(QStringLiteral("tok"));
        PendingSource source;
        PurchaseEntry entry(&fixture.store(), fixture.store().iap(), {});
        entry.followPending(&source);
        QVERIFY(entry.pendingLabel()->isHidden());
        QVariantMap pending;
        for (int i = 0; i < count; ++i)
            pending.insert(QString::number(1000 + i), QVariant());
        source.setPending(pending);
        QCOMPARE(entry.pendingCount(), count);
        QCOMPARE(entry.pendingLabel()->isHidden(), text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(entry.pendingLabel()->text(), text);
        // Delivered purchases take the line away again.
        source.setPending({});
        QVERIFY(entry.pendingLabel()->isHidden());
    }

    void pendingWithoutSourceProperty()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        PurchaseEntry entry(&fixture.store(), fixture.store().iap(), {});
        QObject plain;
        entry.followPending(&plain);
        QCOMPARE(entry.pendingCount(), 0);
        QVERIFY(entry.pendingLabel()->isHidden());
    }
};

MIRAVEL_TEST_MAIN(TestPurchaseEntry, QApplication)
#include "tst_PurchaseEntry.moc"
