#pragma once

#include "core/JSON.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

// One request as the service saw it.
struct RecordedRequest {
    QByteArray method;
    QString path;   // decoded URL path, e.g. "/api/auth/profile"
    QString rawPath; // the path as sent, percent-encoding kept
    QString query;  // decoded items sorted by name then value, "a=1&b=2"; empty without query
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case, in arrival order
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // "" when absent
    bool hasHeader(const QByteArray &name) const;
    JSON json() const { return JSON::parse(body); }
    // Path relative to "/api/", e.g. "auth/profile"; the full path when it is elsewhere.
    QString apiPath() const;
};

// A canned answer. Build with the static helpers.
struct FakeReply {
    enum class Mode { normal, drop, hold, stream };
    Mode mode = Mode::normal;
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;         // answer only after this long (normal mode)
    bool keepAlive = false;  // normal mode: the connection stays open for the client's next request
    bool announced = true;   // normal mode: a Content-Length; without, the body ends when the connection does
    qint64 streamBytes = 0;  // stream mode: generated body of this size, sent as the socket drains; -1: no end
    bool paced = true;       // stream mode without an end: a chunk a millisecond at most

    static FakeReply envelope(const JSON &data, qint64 code = 0, const QString &message = QStringLiteral("ok"));
    static FakeReply json(const JSON &body, int status = 200);
    static FakeReply raw(const QByteArray &body, int status = 200,
                         const QByteArray &contentType = QByteArrayLiteral("application/json"));
    static FakeReply httpStatus(int status, const QByteArray &body = {});
    static FakeReply redirect(const QString &location, int status = 302);
    static FakeReply drop();                 // close the connection without answering
    static FakeReply held();                 // wait until the test calls release()
    static FakeReply streamed(qint64 bytes, int status = 200);
    // An answer that never ends and announces no length. Paced, it sends a chunk a millisecond at
    // most, for a client on the service's own thread; unpaced, as fast as the client takes it, for
    // a client in another process or on another thread.
    static FakeReply endless(int status = 200, bool paced = true);
    FakeReply delayed(int ms) const;
    // The same answer without a Content-Length, its end told by the connection closing.
    FakeReply unannounced() const;
    // The same answer sent gzip-compressed with "Content-Encoding: gzip", whatever the client asked.
    FakeReply gzipped() const;
    // Bytes deflated as a gzip member, a zlib stream or a raw deflate stream, to send with a
    // Content-Encoding of the test's choosing.
    enum class Wrapping { gzip, zlib, raw };
    static QByteArray deflated(const QByteArray &plain, Wrapping wrapping);
    // The same answer on a connection kept open, so the client sends its next request on it.
    FakeReply keptAlive() const;
};

// A loopback HTTPS service for tests: QHttpServer's request parsing with our own answers, so a
// test can hold, drop, delay or stream an answer. Its certificate is generated at start-up with
// the openssl command and trusted only by this test process.
class FakeService final : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    quint16 port() const { return m_port; }
    QUrl origin() const;   // https://127.0.0.1:PORT
    QUrl baseUrl() const;  // https://127.0.0.1:PORT/api
    QString url(const QString &path) const; // origin + path

    // Answers. A path without a leading "/" is relative to "/api/". Queued answers are used
    // once each, before the persistent one; unmatched requests get a 404 envelope.
    void on(const QByteArray &method, const QString &path, FakeReply reply);
    void on(const QByteArray &method, const QString &path, Handler handler);
    void enqueue(const QByteArray &method, const QString &path, FakeReply reply);
    void onAny(Handler handler);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    int heldCount() const;
    // Answers the oldest held request with the reply (which must not be held itself).
    void release(FakeReply reply);
    void releaseAll(const FakeReply &reply);

    // The certificate authority the test process trusts; addTrust() is called by the constructor.
    static QSslCertificate certificate();
    static void addTrust();
    // A configuration that trusts only the system's authorities (not the test certificate).
    static QSslConfiguration untrustingConfiguration();

signals:
    void requestReceived(const RecordedRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
        bool once = false;
    };
    QString normalised(const QString &path) const;
    FakeReply answerFor(const RecordedRequest &request);
    void send(QTcpSocket *socket, const FakeReply &reply);
    void stream(QTcpSocket *socket, int status, qint64 total, bool paced);

    quint16 m_port = 0;
    QList<Route> m_routes;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    std::deque<QPointer<QTcpSocket>> m_held;
};
