/*
 * Sends real requests through QNetworkAccessManager to a FakeService and compares what the client
 * receives with what the service has recorded. A test builds its own service, registers a reply
 * under a method and path before it sends anything, waits for the network reply and then checks
 * its error, status or body. Without a registered reply first, the request would have nothing to
 * match. Held, queued and streamed replies also need their steps in the order shown, as their
 * tests depend on when an answer is given.
 */
#include "support/FakeService.h"
#include "support/TestEnvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// The harness itself: a TLS request to the fake service succeeds only for a client that trusts
// the test certificate, and the answers the tests rely on behave as announced.
class TestFakeService final : public QObject {
    Q_OBJECT

private:
    // Trust comes from the configuration: by default the process-wide one, read anew at each call,
    // while the untrusting test passes its own.
    QNetworkReply *get(QNetworkAccessManager &manager, const QUrl &url,
                       const QSslConfiguration &configuration = QSslConfiguration::defaultConfiguration())
    {
        QNetworkRequest request(url);
        request.setSslConfiguration(configuration);
        // Keeps a redirect visible as a 302 answer. If Qt followed it, the redirect row would see
        // the answer of /elsewhere instead.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        return manager.get(request);
    }

    void wait(QNetworkReply *reply, int ms = 10000)
    {
        // finished is emitted only once, so a spy set up after it would wait until the time runs
        // out. On a time-out QVERIFY leaves only this helper; the failure is recorded, but the
        // calling test goes on.
        if (!reply->isFinished())
            QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(ms));
    }

private slots:
    void trustedClientGetsTheEnvelope()
    {
        FakeService service;
        // The reply is registered without the /api/ prefix that the request below carries; apiPath
        // gives the path back in the same short form.
        service.on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object({{"name", "张三"}})));
        QNetworkAccessManager manager;
        QNetworkReply *reply = get(manager, QUrl(service.url(QStringLiteral("/api/auth/profile?b=2&a=1"))));
        wait(reply);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const JSON body = JSON::parse(reply->readAll());
        QCOMPARE(body.obj(u"data").text(u"name"), QStringLiteral("张三"));
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests()[0].apiPath(), QStringLiteral("auth/profile"));
        // The request was sent with b=2&a=1. The record holds the parameters sorted, so a
        // comparison does not depend on the order of sending.
        QCOMPARE(service.requests()[0].query, QStringLiteral("a=1&b=2"));
        reply->deleteLater();
    }

    void untrustingClientFails()
    {
        FakeService service;
        QNetworkAccessManager manager;
        QNetworkReply *reply = get(manager, QUrl(service.url(QStringLiteral("/api/x"))),
                                   FakeService::untrustingConfiguration());
        wait(reply);
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        // The handshake fails before any HTTP is sent, so the service must not have recorded a
        // request.
        QCOMPARE(service.requests().size(), 0);
        reply->deleteLater();
    }

    void answersBehaveAsAnnounced_data()
    {
        QTest::addColumn<int>("mode"); // 0 redirect, 1 http error, 2 drop, 3 malformed
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("redirect not followed") << 0 << 302 << int(QNetworkReply::NoError);
        QTest::newRow("http 500") << 1 << 500 << int(QNetworkReply::InternalServerError);
        // A dropped connection brings no status line. The attribute is then an invalid QVariant,
        // which toInt turns into 0.
        QTest::newRow("dropped") << 2 << 0 << int(QNetworkReply::RemoteHostClosedError);
        // For the network layer this is a normal 200 answer; the fault is in the body and shows
        // only when it is parsed.
        QTest::newRow("malformed body") << 3 << 200 << int(QNetworkReply::NoError);
    }

    void answersBehaveAsAnnounced()
    {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(int, error);
        FakeService service;
        // mode is the index into this array, so its order must match the numbers in the table.
        const FakeReply replies[] = {FakeReply::redirect(service.url(QStringLiteral("/elsewhere"))),
                                     FakeReply::httpStatus(500, "boom"), FakeReply::drop(),
                                     FakeReply::raw("{not json")};
        service.on("GET", QStringLiteral("x"), replies[mode]);
        QNetworkAccessManager manager;
        QNetworkReply *reply = get(manager, QUrl(service.url(QStringLiteral("/api/x"))));
        wait(reply);
        QCOMPARE(int(reply->error()), error);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        // Qt retries an idempotent request once the connection drops, so the service may see it again.
        QVERIFY(service.requests().size() >= 1);
        reply->deleteLater();
    }

    void heldAnswerWaitsForRelease()
    {
        FakeService service;
        service.on("GET", QStringLiteral("x"), FakeReply::held());
        QNetworkAccessManager manager;
        QNetworkReply *reply = get(manager, QUrl(service.url(QStringLiteral("/api/x"))));
        // Waits until the request has arrived and is being held; a release before that would find
        // nothing to answer.
        QTRY_COMPARE(service.heldCount(), 1);
        // Keeps the event loop running for a moment, so that an answer sent too early would arrive
        // and fail the next check.
        QTest::qWait(50);
        QVERIFY(!reply->isFinished());
        service.release(FakeReply::envelope(JSON(1)));
        wait(reply);
        QCOMPARE(JSON::parse(reply->readAll()).integer(u"data"), std::optional<qint64>(1));
        reply->deleteLater();
    }

    void queuedAnswersComeFirstThenThePersistentOne()
    {
        FakeService service;
        service.on("GET", QStringLiteral("x"), FakeReply::envelope(JSON("always")));
        // Queued after the persistent reply is set, yet served before it. The first request uses
        // it up, and the second falls back to the persistent one.
        service.enqueue("GET", QStringLiteral("x"), FakeReply::envelope(JSON("once")));
        QNetworkAccessManager manager;
        QStringList seen;
        for (int i = 0; i < 2; ++i) {
            QNetworkReply *reply = get(manager, QUrl(service.url(QStringLiteral("/api/x"))));
            wait(reply);
            seen.append(JSON::parse(reply->readAll()).text(u"data"));
            reply->deleteLater();
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("once"), QStringLiteral("always")}));
    }

    void streamedBodyArrivesWhole()
    {
        FakeService service;
        service.on("GET", QStringLiteral("/media/big.bin"), FakeReply::streamed(3 * 1024 * 1024 + 17));
        QNetworkAccessManager manager;
        QNetworkReply *reply = get(manager, QUrl(service.url(QStringLiteral("/media/big.bin"))));
        qint64 received = 0;
        connect(reply, &QNetworkReply::readyRead, this, [&] { received += reply->readAll().size(); });
        wait(reply, 20000);
        // Collects what is still buffered after the last readyRead; without it the total could
        // come out short.
        received += reply->readAll().size();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // 3145745 bytes. The odd 17 keeps the size from being a multiple of 1024, so a cut or
        // padded last block changes the total.
        QCOMPARE(received, qint64(3 * 1024 * 1024 + 17));
        reply->deleteLater();
    }
};

MIRAVEL_TEST_MAIN(TestFakeService, QCoreApplication)
#include "tst_FakeService.moc"
