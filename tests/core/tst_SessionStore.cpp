#include "support/MemorySecretStore.h"
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "core/Preferences.h"
#include "core/SessionStore.h"

#include <QTest>

class TestSessionStore final : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<MemorySecretStore> m_secrets;
    std::optional<QByteArray> stored() const
    {
        return m_secrets->item(SessionStore::service(), SessionStore::account());
    }

private slots:
    void init() { m_secrets = std::make_shared<MemorySecretStore>(); }

    void identity()
    {
        QCOMPARE(SessionStore::service(), QStringLiteral("com.miravel.mac.session"));
        QCOMPARE(SessionStore::account(), QStringLiteral("access-token"));
    }

    void saveAddsThenUpdates()
    {
        const SessionStore store(m_secrets);
        QCOMPARE(runSync(store.read()), QString());
        runSync(store.save(QStringLiteral("first")));
        QCOMPARE(stored(), std::optional<QByteArray>("first"));
        runSync(store.save(QStringLiteral("令牌-second")));
        QCOMPARE(m_secrets->itemCount(), 1);
        QCOMPARE(runSync(store.read()), QStringLiteral("令牌-second"));
    }

    void emptyToken()
    {
        const SessionStore store(m_secrets);
        runSync(store.save(QStringLiteral("tok")));
        runSync(store.save(QString()));
        QCOMPARE(stored(), std::optional<QByteArray>(QByteArray()));
        QCOMPARE(runSync(store.read()), QString());
    }

    void removeThenRead()
    {
        const SessionStore store(m_secrets);
        runSync(store.save(QStringLiteral("tok")));
        runSync(store.remove());
        QVERIFY(!stored());
        QCOMPARE(runSync(store.read()), QString());
        runSync(store.remove()); // removing nothing is quiet
    }

    // Reading never fails: unreadable or undecodable data means signed out.
    void unreadable()
    {
        const SessionStore store(m_secrets);
        m_secrets->setItem(SessionStore::service(), SessionStore::account(), QByteArray("\xff\xfe\x80", 3));
        QCOMPARE(runSync(store.read()), QString());
        m_secrets->setItem(SessionStore::service(), SessionStore::account(), QByteArray("tok"));
        m_secrets->failReads(true);
        QCOMPARE(runSync(store.read()), QString());
    }

    void saveFailureKeepsPreviousItem()
    {
        const SessionStore store(m_secrets);
        runSync(store.save(QStringLiteral("old")));
        m_secrets->failWrites(4);
        const std::exception_ptr error = runSyncError(store.save(QStringLiteral("new")));
        QVERIFY(error);
        QVERIFY_THROWS_EXCEPTION(InputError, std::rethrow_exception(error));
        QCOMPARE(describe(error), QStringLiteral("无法安全保存登录状态（4）"));
        QCOMPARE(runSync(store.read()), QStringLiteral("old"));
    }

    // The store may go before the secret store answers.
    void storeReleasedWhileSaving()
    {
        auto store = std::make_unique<SessionStore>(m_secrets);
        auto task = store->save(QStringLiteral("tok"));
        store.reset();
        runSync(std::move(task));
        QCOMPARE(stored(), std::optional<QByteArray>("tok"));
    }

    void preferencesShareValues()
    {
        const auto writer = Preferences::defaults();
        writer->setValue(QStringLiteral("team"), QStringLiteral("t-1"));
        const auto reader = Preferences::defaults();
        QCOMPARE(reader->value(QStringLiteral("team")).toString(), QStringLiteral("t-1"));
        QCOMPARE(reader->organizationName(), QCoreApplication::organizationName());
        QCOMPARE(reader->applicationName(), QCoreApplication::applicationName());
    }
};

MIRAVEL_TEST_MAIN(TestSessionStore, QCoreApplication)
#include "tst_SessionStore.moc"
