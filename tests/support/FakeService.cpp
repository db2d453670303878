/*
 * Runs an HTTPS server on loopback that records what a client sends and answers from a script. A
 * request is stored and announced by signal, then matched to a queued answer, a persistent route,
 * the fallback or a 404, in that order. The chosen reply's mode decides whether the socket is
 * written to, delayed, held for a later release, streamed to or aborted. Responses are written to
 * the socket by hand, so replies can leave out the length or never end. All instances in a process
 * share one generated certificate, which is added to the default TLS configuration.
 */
#include "FakeService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <zlib.h>

namespace {

// The certificate and its private key, which must come from the same openssl run to work together.
struct Credentials {
    QSslCertificate certificate;
    QSslKey key;
};

// Generated once per test process with the openssl command; valid for 127.0.0.1 only.
const Credentials &credentials()
{
    // The static initialiser runs on first use only. Both files are read into memory before the
    // temporary directory goes out of scope and deletes them.
    static const Credentials generated = [] {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        // Merged so that the failure message below includes what openssl writes to standard error.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
        openssl.waitForFinished(60000);
        const int rc = openssl.exitCode();
        if (openssl.exitStatus() != QProcess::NormalExit || rc != 0)
            qFatal("FakeService: could not generate a test certificate with openssl (exit %d): %s", rc,
                   openssl.readAll().constData());
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            qFatal("FakeService: generated certificate files are missing");
        Credentials result;
        result.certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        result.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (result.certificate.isNull() || result.key.isNull())
            qFatal("FakeService: generated certificate does not load");
        return result;
    }();
    return generated;
}

// Gives the upper-case text that routes are compared with, so a route registered as "get" would
// not match a GET request.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// Makes the recorded query independent of parameter order: "?b=2&a=1" becomes "a=1&b=2". Repeated
// names are kept and ordered by value. Names and values are decoded, so an escaped "&" inside a
// value looks like a separator in the result.
QString sortedQuery(const QUrl &url)
{
    if (!url.hasQuery())
        return QString();
    auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    std::sort(items.begin(), items.end());
    QStringList parts;
    for (const auto &[name, value] : items)
        parts.append(name + u'=' + value);
    return parts.join(u'&');
}

// The phrase is only informative in HTTP, so a status without an entry can still be sent.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// windowBits as deflateInit2 takes them: 15 + 16 for a gzip wrapper, 15 for zlib's, -15 for none.
QByteArray compressedWith(const QByteArray &plain, int windowBits)
{
    // Zeroed fields select zlib's default allocator, and must be set before deflateInit2 reads
    // them.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("FakeService: deflateInit2 failed");
    // deflateBound depends on the initialised stream, hence the order. It gives the worst-case
    // size, which lets one deflate call with Z_FINISH take the whole input.
    QByteArray compressed(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    // zlib's input pointer is not const by default, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    // Anything but Z_STREAM_END means that the output is incomplete.
    if (result != Z_STREAM_END)
        qFatal("FakeService: compression failed");
    // Cuts the worst-case buffer to the bytes really produced; the rest is uninitialised.
    compressed.truncate(qsizetype(stream.total_out));
    return compressed;
}

} // namespace

// ---- RecordedRequest --------------------------------------------------------------------

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // Stored names are already lower case, so lowering the argument makes the lookup
    // case-insensitive. Of repeated headers the first one is returned.
    const QByteArray lower = name.toLower();
    for (const auto &[key, value] : headers) {
        if (key == lower)
            return value;
    }
    return QByteArray();
}

// Tells a missing header from one sent with an empty value; header() returns an empty array for
// both.
bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    return std::any_of(headers.begin(), headers.end(), [&](const auto &pair) { return pair.first == lower; });
}

QString RecordedRequest::apiPath() const
{
    // Drops the five characters of "/api/", so "/api/projects" gives "projects". A path outside
    // the API comes back whole.
    return path.startsWith(u"/api/") ? path.mid(5) : path;
}

// ---- FakeReply --------------------------------------------------------------------------

FakeReply FakeReply::envelope(const JSON &data, qint64 code, const QString &message)
{
    // The code inside the body is separate from the HTTP status, so a test can send an application
    // error in an otherwise successful response.
    return json(JSON::object({{QStringLiteral("code"), code}, {QStringLiteral("message"), message},
                              {QStringLiteral("data"), data}}));
}

FakeReply FakeReply::json(const JSON &body, int status)
{
    return raw(body.serialized(), status);
}

FakeReply FakeReply::raw(const QByteArray &body, int status, const QByteArray &contentType)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    // An empty content type leaves the header out altogether instead of sending it blank.
    if (!contentType.isEmpty())
        reply.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return reply;
}

FakeReply FakeReply::httpStatus(int status, const QByteArray &body)
{
    return raw(body, status, body.isEmpty() ? QByteArray() : QByteArrayLiteral("text/plain"));
}

// The body is empty but its length is still announced as 0, so the client need not wait for more.
FakeReply FakeReply::redirect(const QString &location, int status)
{
    FakeReply reply = raw(QByteArray(), status, QByteArray());
    reply.headers.append({QByteArrayLiteral("Location"), location.toUtf8()});
    return reply;
}

FakeReply FakeReply::drop()
{
    FakeReply reply;
    reply.mode = Mode::drop;
    return reply;
}

// Leaves the request unanswered until release() picks it up; the reply given there supplies the
// status, headers and body.
FakeReply FakeReply::held()
{
    FakeReply reply;
    reply.mode = Mode::hold;
    return reply;
}

FakeReply FakeReply::streamed(qint64 bytes, int status)
{
    FakeReply reply;
    reply.mode = Mode::stream;
    reply.status = status;
    reply.streamBytes = bytes;
    reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    return reply;
}

FakeReply FakeReply::endless(int status, bool paced)
{
    // A negative size means no end: stream() then sends no Content-Length. Pacing selects the
    // timer there instead of writing as the socket drains.
    FakeReply reply = streamed(-1, status);
    reply.paced = paced;
    return reply;
}

FakeReply FakeReply::unannounced() const
{
    FakeReply reply = *this;
    reply.announced = false;
    // Without a length the client finds the end of the body by the connection closing, so this
    // reply cannot keep it alive.
    reply.keepAlive = false;
    return reply;
}

FakeReply FakeReply::gzipped() const
{
    FakeReply reply = *this;
    // Replaces the body with its compressed form, and send() takes Content-Length from that, so
    // the announced length is the compressed one. Calling this twice would compress twice and add
    // the header twice.
    reply.body = deflated(body, Wrapping::gzip);
    reply.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
    return reply;
}

QByteArray FakeReply::deflated(const QByteArray &plain, Wrapping wrapping)
{
    // The window size stays 15 in all three cases. Adding 16, giving 31, asks zlib for a gzip
    // wrapper, and the negative value asks for bare deflate data.
    switch (wrapping) {
    case Wrapping::gzip: return compressedWith(plain, 15 + 16);
    case Wrapping::zlib: return compressedWith(plain, 15);
    case Wrapping::raw: return compressedWith(plain, -15);
    }
    return QByteArray();
}

FakeReply FakeReply::delayed(int ms) const
{
    FakeReply reply = *this;
    reply.delayMs = ms;
    return reply;
}

FakeReply FakeReply::keptAlive() const
{
    FakeReply reply = *this;
    reply.keepAlive = true;
    return reply;
}

// ---- FakeService ------------------------------------------------------------------------

FakeService::FakeService(QObject *parent) : QAbstractHttpServer(parent)
{
    // Trust is added before the port opens, so a client that takes the default configuration
    // afterwards accepts this server. A configuration copied earlier does not gain the
    // certificate.
    addTrust();
    sslSetup(credentials().certificate, credentials().key);
    // Port 0 lets the system pick a free one, so several services can run side by side.
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        qFatal("FakeService: cannot listen on 127.0.0.1");
}

FakeService::~FakeService()
{
    // Held clients would otherwise wait on a request nobody can answer any more. Sockets already
    // destroyed have become null pointers and are passed over.
    for (const auto &socket : m_held) {
        if (socket)
            socket->abort();
    }
}

QSslCertificate FakeService::certificate()
{
    return credentials().certificate;
}

void FakeService::addTrust()
{
    // The default configuration belongs to the process, so the certificate is added once however
    // many services are created.
    static bool added = false;
    if (added)
        return;
    added = true;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(credentials().certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

QSslConfiguration FakeService::untrustingConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the whole list with the system's authorities, which drops the certificate that
    // addTrust() put there. Connections to this service then fail verification.
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates());
    return configuration;
}

QUrl FakeService::origin() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_port));
}

QUrl FakeService::baseUrl() const
{
    return QUrl(url(QStringLiteral("/api")));
}

QString FakeService::url(const QString &path) const
{
    return origin().toString() + path;
}

// Short names are taken as API paths: "projects" becomes "/api/projects", while "/upload" stays as
// it is. Registration and requestsTo() both use this, so the two spellings of an API path are
// interchangeable.
QString FakeService::normalised(const QString &path) const
{
    return path.startsWith(u'/') ? path : QStringLiteral("/api/") + path;
}

void FakeService::on(const QByteArray &method, const QString &path, FakeReply reply)
{
    on(method, path, Handler([reply](const RecordedRequest &) { return reply; }));
}

void FakeService::on(const QByteArray &method, const QString &path, Handler handler)
{
    const QString key = normalised(path);
    // Keeps at most one persistent route for a method and path, so a later call replaces the
    // earlier answer. Queued answers are left alone and still go first.
    m_routes.erase(std::remove_if(m_routes.begin(), m_routes.end(),
                                  [&](const Route &r) { return !r.once && r.method == method && r.path == key; }),
                   m_routes.end());
    m_routes.append(Route{method, key, std::move(handler), false});
}

void FakeService::enqueue(const QByteArray &method, const QString &path, FakeReply reply)
{
    // Never replaces anything: equal entries line up and are used once each, in the order they
    // were added.
    m_routes.append(Route{method, normalised(path), [reply](const RecordedRequest &) { return reply; }, true});
}

void FakeService::onAny(Handler handler)
{
    m_fallback = std::move(handler);
}

// Matches the decoded path whatever the method or query, and keeps the order of arrival.
QList<RecordedRequest> FakeService::requestsTo(const QString &path) const
{
    const QString key = normalised(path);
    QList<RecordedRequest> result;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == key)
            result.append(request);
    }
    return result;
}

int FakeService::heldCount() const
{
    // A held socket destroyed in the meantime leaves a null pointer in the list, which does not
    // count.
    return int(std::count_if(m_held.begin(), m_held.end(), [](const auto &s) { return !s.isNull(); }));
}

// Answers the longest-waiting live request and discards dead entries on the way. With nothing held
// it does nothing.
void FakeService::release(FakeReply reply)
{
    while (!m_held.empty()) {
        QPointer<QTcpSocket> socket = m_held.front();
        m_held.pop_front();
        if (socket) {
            send(socket, reply);
            return;
        }
    }
}

void FakeService::releaseAll(const FakeReply &reply)
{
    // Each round removes one live socket, so the loop ends even when dead entries remain in the
    // list.
    while (heldCount() > 0)
        release(reply);
}

FakeReply FakeService::answerFor(const RecordedRequest &request)
{
    // Queued answers first, in order; then the persistent route; then the fallback.
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        const Route &route = m_routes[i];
        if (route.once && route.method == request.method && route.path == request.path) {
            // Copied out first, because removing the entry destroys the original and leaves the
            // route reference dangling. The entry is gone before the handler runs, so a handler
            // that queues another answer does not disturb this one.
            Handler handler = route.handler;
            m_routes.removeAt(i);
            return handler(request);
        }
    }
    for (const Route &route : m_routes) {
        if (!route.once && route.method == request.method && route.path == request.path)
            return route.handler(request);
    }
    if (m_fallback)
        return m_fallback(request);
    return FakeReply::httpStatus(404);
}

bool FakeService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    // Routes match the decoded path; the encoded one is kept beside it so that a test can check
    // the escaping the client used.
    recorded.path = request.url().path(QUrl::FullyDecoded);
    recorded.rawPath = request.url().path(QUrl::FullyEncoded);
    recorded.query = sortedQuery(request.url());
    for (const auto &[name, value] : request.headers())
        recorded.headers.append({name.toLower(), value});
    recorded.body = request.body();
    // Recorded before an answer is chosen, so dropped and held requests are listed too. A directly
    // connected slot runs before the lookup and can still register the answer to this very
    // request.
    m_requests.append(recorded);
    emit requestReceived(recorded);

    const FakeReply reply = answerFor(recorded);
    // Each mode returns true, which tells the HTTP server that the request is dealt with, even
    // when nothing has been written yet.
    switch (reply.mode) {
    case FakeReply::Mode::drop:
        socket->abort();
        return true;
    case FakeReply::Mode::hold:
        // A guarded pointer, because the client may give up and the socket be destroyed before the
        // release.
        m_held.push_back(QPointer<QTcpSocket>(socket));
        return true;
    case FakeReply::Mode::stream:
        // Only the status, size and pacing reach the stream; a delay or further headers set on the
        // reply play no part in this mode.
        stream(socket, reply.status, reply.streamBytes, reply.paced);
        return true;
    case FakeReply::Mode::normal:
        if (reply.delayMs > 0) {
            // The socket may vanish during the delay, and the guard then turns null. With this
            // service as context, the timer callback is also dropped when the service is
            // destroyed.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
                if (guard)
                    send(guard, reply);
            });
        } else {
            send(socket, reply);
        }
        return true;
    }
    return true;
}

void FakeService::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, FakeReply::httpStatus(404));
}

// Writes the reply's status, headers and body without looking at its mode or delay, which
// handleRequest() has dealt with by then.
void FakeService::send(QTcpSocket *socket, const FakeReply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Counts the body as sent, after any compression.
    if (reply.announced)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += reply.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(reply.body);
    if (!reply.keepAlive)
        socket->disconnectFromHost(); // flushes first
}

void FakeService::stream(QTcpSocket *socket, int status, qint64 total, bool paced)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                      + "\r\nContent-Type: application/octet-stream\r\n";
    if (total >= 0)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // Feed the socket only as it drains, so the service itself never holds the whole body.
    auto remaining = std::make_shared<qint64>(total < 0 ? std::numeric_limits<qint64>::max() : total);
    // The chunk and the remaining count are shared pointers because the lambdas using them are
    // copied into signal connections and outlive this call. Both connected copies of feed must
    // count down the same number.
    auto chunk = std::make_shared<QByteArray>(64 * 1024, 'm');
    // A TLS socket keeps its own encrypted backlog besides the plain one.
    auto backlog = [socket] {
        qint64 n = socket->bytesToWrite();
        if (auto *ssl = qobject_cast<QSslSocket *>(socket))
            n += ssl->encryptedBytesToWrite();
        return n;
    };
    if (total < 0 && paced) {
        // Without an end: a chunk a millisecond at most, about what a fast line carries. The
        // client, on the same thread as this service in a test, keeps pace and buffers nothing
        // a real client would not.
        auto *tick = new QTimer(socket);
        // A tick is skipped while 512 KiB or more are waiting, so a slow reader bounds the memory
        // used. The timer is a child of the socket and stops with it.
        connect(tick, &QTimer::timeout, socket, [socket, chunk, backlog] {
            if (backlog() < 512 * 1024)
                socket->write(*chunk);
        });
        tick->start(1);
        return;
    }
    auto feed = [socket, remaining, chunk, backlog] {
        // Tops up the backlog until it reaches 512 KiB. A total of 150000 goes out as 65536, 65536
        // and 18928 bytes within one call, as the backlog stays below the limit throughout.
        while (*remaining > 0 && backlog() < 512 * 1024) {
            const qint64 n = std::min<qint64>(*remaining, chunk->size());
            socket->write(chunk->constData(), n);
            *remaining -= n;
        }
        // Closes only once the plain and encrypted backlogs are both empty. The last drain signal
        // calls feed again, and that call gets here.
        if (*remaining == 0 && backlog() == 0)
            socket->disconnectFromHost();
    };
    // For TLS both signals are needed, since either backlog can be the last to drain.
    connect(socket, &QTcpSocket::bytesWritten, socket, feed);
    if (auto *ssl = qobject_cast<QSslSocket *>(socket))
        connect(ssl, &QSslSocket::encryptedBytesWritten, socket, feed);
    // The first call starts the flow. With a total of 0 it writes nothing, and the connection
    // closes once the head has drained.
    feed();
}
