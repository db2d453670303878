/*
 * Runs the session store over a secret store held by the test, which can inspect, plant or break
 * the item kept under the service and account names. A save turns the token and the address that
 * issued it into one block of bytes, and a read turns such bytes back into a Saved pair. Both are
 * tasks, driven to their end by runSync, or by runSyncError where a failure is expected. The last
 * test leaves secrets aside and checks that separately obtained preferences see the same values.
 */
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
    const QString m_address = QStringLiteral("https://a.example/api");
    // Looks at the raw bytes behind the session store's back. No item gives nullopt, which differs
    // from an item that holds no bytes.
    std::optional<QByteArray> stored() const
    {
        return m_secrets->item(SessionStore::service(), SessionStore::account());
    }

private slots:
    // Runs before each test function and each data row, so planted items and failure switches do
    // not carry over.
    void init() { m_secrets = std::make_shared<MemorySecretStore>(); }

    void identity()
    {
        // Spelled out on purpose: under a changed name, a session saved earlier would no longer be
        // found.
        QCOMPARE(SessionStore::service(), QStringLiteral("com.miravel.mac.session"));
        QCOMPARE(SessionStore::account(), QStringLiteral("access-token"));
    }

    void saveAddsThenUpdates()
    {
        const SessionStore store(m_secrets);
        QCOMPARE(runSync(store.read()), SessionStore::Saved{});
        runSync(store.save(QStringLiteral("first"), m_address));
        QCOMPARE(stored(), std::optional<QByteArray>(SessionStore::encoded(QStringLiteral("first"), m_address)));
        runSync(store.save(QStringLiteral("令牌-second"), QStringLiteral("https://b.example:8443/服务")));
        // The second save replaced the first item instead of adding another.
        QCOMPARE(m_secrets->itemCount(), 1);
        QCOMPARE(runSync(store.read()),
                 (SessionStore::Saved{QStringLiteral("令牌-second"), QStringLiteral("https://b.example:8443/服务")}));
    }

    void emptyToken()
    {
        const SessionStore store(m_secrets);
        runSync(store.save(QStringLiteral("tok"), m_address));
        runSync(store.save(QString(), m_address));
        // An empty token leaves an item with no bytes: the item is not removed, and the address
        // passed along is not kept.
        QCOMPARE(stored(), std::optional<QByteArray>(QByteArray()));
        QCOMPARE(runSync(store.read()).token, QString());
    }

    void removeThenRead()
    {
        const SessionStore store(m_secrets);
        runSync(store.save(QStringLiteral("tok"), m_address));
        runSync(store.remove());
        QVERIFY(!stored());
        QCOMPARE(runSync(store.read()), SessionStore::Saved{});
        runSync(store.remove()); // removing nothing is quiet
    }

    // Reading never fails: unreadable or undecodable data means signed out.
    void unreadable()
    {
        const SessionStore store(m_secrets);
        // These bytes are not valid UTF-8, so no token can be read from them.
        m_secrets->setItem(SessionStore::service(), SessionStore::account(), QByteArray("\xff\xfe\x80", 3));
        QCOMPARE(runSync(store.read()), SessionStore::Saved{});
        // A token that would read well is planted first, so the empty result below can come only
        // from the failing read.
        m_secrets->setItem(SessionStore::service(), SessionStore::account(), QByteArray("tok"));
        m_secrets->failReads(true);
        QCOMPARE(runSync(store.read()), SessionStore::Saved{});
    }

    // The item keeps the address that issued the token; a token stored on its own, as before the
    // address was kept, still reads, without an address.
    void itemForms_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QVariant>("address"); // invalid: none
        QTest::newRow("with its address") << SessionStore::encoded(QStringLiteral("tok"), m_address) << "tok"
                                          << QVariant(m_address);
        QTest::newRow("non-ASCII, slashes, quotes")
            << SessionStore::encoded(QStringLiteral("令\"牌/1"), QStringLiteral("https://h.example/服务/api"))
            << "令\"牌/1" << QVariant(QStringLiteral("https://h.example/服务/api"));
        QTest::newRow("token on its own") << QByteArray("eyJ.tok-1") << "eyJ.tok-1" << QVariant();
        // Valid JSON but not an object, so the whole text is the token, quotes included.
        QTest::newRow("token on its own, JSON text") << QByteArray("\"tok\"") << "\"tok\"" << QVariant();
        // An object that lacks a usable address gives no token at all; its raw text must not be
        // taken for a token.
        QTest::newRow("object without address") << QByteArray(R"({"token":"tok"})") << "" << QVariant();
        QTest::newRow("address not text") << QByteArray(R"({"address":1,"token":"tok"})") << "" << QVariant();
        QTest::newRow("empty") << QByteArray() << "" << QVariant();
    }
    void itemForms()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, token);
        QFETCH(QVariant, address);
        m_secrets->setItem(SessionStore::service(), SessionStore::account(), data);
        const SessionStore::Saved saved = runSync(SessionStore(m_secrets).read());
        QCOMPARE(saved.token, token);
        QCOMPARE(saved.address, address.isValid() ? std::optional<QString>(address.toString()) : std::nullopt);
        // Encoding what was read must give the same bytes again, so nothing is lost or altered on
        // the way.
        if (address.isValid())
            QCOMPARE(SessionStore::encoded(saved.token, *saved.address), data);
    }

    void saveFailureKeepsPreviousItem()
    {
        const SessionStore store(m_secrets);
        runSync(store.save(QStringLiteral("old"), m_address));
        // The number set here comes back in the brackets of the message checked below.
        m_secrets->failWrites(4);
        const std::exception_ptr error = runSyncError(store.save(QStringLiteral("new"), QStringLiteral("https://b.example")));
        QVERIFY(error);
        // An exception_ptr does not show its type, so it is thrown again to check for InputError.
        QVERIFY_THROWS_EXCEPTION(InputError, std::rethrow_exception(error));
        QCOMPARE(describe(error), QStringLiteral("无法安全保存登录状态（4）"));
        // Token and address must both be the old ones; a new address beside the old token would be
        // a mixed session.
        QCOMPARE(runSync(store.read()), (SessionStore::Saved{QStringLiteral("old"), m_address}));
    }

    // The store may go before the secret store answers.
    void storeReleasedWhileSaving()
    {
        auto store = std::make_unique<SessionStore>(m_secrets);
        auto task = store->save(QStringLiteral("tok"), m_address);
        // Destroyed before the task is run to its end, so the task must not reach into the store's
        // members once it resumes.
        store.reset();
        runSync(std::move(task));
        QCOMPARE(stored(), std::optional<QByteArray>(SessionStore::encoded(QStringLiteral("tok"), m_address)));
    }

    void preferencesShareValues()
    {
        const auto writer = Preferences::defaults();
        writer->setValue(QStringLiteral("team"), QStringLiteral("t-1"));
        // A second, separate call while the writer is still alive: the value must show without an
        // explicit sync.
        const auto reader = Preferences::defaults();
        QCOMPARE(reader->value(QStringLiteral("team")).toString(), QStringLiteral("t-1"));
        QCOMPARE(reader->organizationName(), QCoreApplication::organizationName());
        QCOMPARE(reader->applicationName(), QCoreApplication::applicationName());
    }
};

MIRAVEL_TEST_MAIN(TestSessionStore, QCoreApplication)
#include "tst_SessionStore.moc"
