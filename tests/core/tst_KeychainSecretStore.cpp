// labels: keychain
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "core/KeychainSecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

// A round trip through the real Secret Service (gnome-keyring under a private session bus in CI).
class TestKeychainSecretStore final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            QSKIP("no org.freedesktop.secrets service on the session bus");
    }

    // A private item, so running this on a developer's desktop leaves the real session alone.
    void roundTrip()
    {
        const QString service = QStringLiteral("com.miravel.test.session");
        const QString account = QStringLiteral("access-token");
        KeychainSecretStore keychain;
        QCOMPARE(runSync(keychain.remove(service, account), 30000), 0);
        QCOMPARE(runSync(keychain.read(service, account), 30000), std::nullopt);
        QCOMPARE(runSync(keychain.write(service, account, "first-token"), 30000), 0);
        QCOMPARE(runSync(keychain.write(service, account, QStringLiteral("令牌-latest").toUtf8()), 30000), 0);
        QCOMPARE(runSync(keychain.read(service, account), 30000),
                 std::optional<QByteArray>(QStringLiteral("令牌-latest").toUtf8()));
        QCOMPARE(runSync(keychain.write(service, account, QByteArray()), 30000), 0);
        QCOMPARE(runSync(keychain.read(service, account), 30000), std::optional<QByteArray>(QByteArray()));
        QCOMPARE(runSync(keychain.remove(service, account), 30000), 0);
        QCOMPARE(runSync(keychain.read(service, account), 30000), std::nullopt);
        // Removing an absent item is not a failure.
        QCOMPARE(runSync(keychain.remove(service, account), 30000), 0);
    }
};

MIRAVEL_TEST_MAIN(TestKeychainSecretStore, QCoreApplication)
#include "tst_KeychainSecretStore.moc"
