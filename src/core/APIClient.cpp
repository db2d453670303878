#include "APIClient.h"

#include "APIConfig.h"
#include "ContentCoding.h"
#include "Errors.h"
#include "NetworkErrorCode.h"
#include "OneShotBody.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// Requests carry no cookies and none are kept: the session token is the only credential.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
    bool updateCookie(const QNetworkCookie &) override { return false; }
};

// Our own idle and total timers for one reply, and why we aborted it. Lives on the awaiting
// coroutine's frame; every connection is bound to its timers and so ends with it.
class ReplyWatch final {
public:
    enum class Reason { none, timedOut, cancelled };

    ReplyWatch(QNetworkReply *reply, TimeoutProfile profile, const CancelToken &cancel)
    {
        m_idle.setSingleShot(true);
        m_total.setSingleShot(true);
        const auto touch = [this] { m_idle.start(); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_idle, touch);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_idle, touch);
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_idle, touch);
        QObject::connect(&m_idle, &QTimer::timeout, reply, [this, reply] { abort(reply, Reason::timedOut); });
        QObject::connect(&m_total, &QTimer::timeout, reply, [this, reply] { abort(reply, Reason::timedOut); });
        cancel.subscribe(&m_total, [this, reply] { abort(reply, Reason::cancelled); });
        m_idle.start(profile.idle);
        m_total.start(profile.total);
    }

    Reason reason() const { return m_reason; }
    void stop()
    {
        m_idle.stop();
        m_total.stop();
    }

private:
    void abort(QNetworkReply *reply, Reason reason)
    {
        if (m_reason != Reason::none || reply->isFinished())
            return;
        m_reason = reason;
        stop();
        reply->abort();
    }

    QTimer m_idle;
    QTimer m_total;
    Reason m_reason = Reason::none;
};

// The body of a reply, taken as it arrives and a slice at a time: one read of a large answer
// would hold the interface thread for the whole copy. What arrived beyond a slice is taken in
// later turns of the event loop. The slices go into one buffer, so a large answer is parsed where
// it lies, never joined into a second copy. Lives on the awaiting coroutine's frame; its
// connections end with it.
//
// An answer that would pass the limit (announced or as it arrives) is cut off: the reply is
// aborted and nothing is kept. When kept, the body of a 2xx answer is kept and that of any other
// is dropped; otherwise every body is dropped as it comes, and still counted.
//
// Over HTTP/1.1 Qt's network thread hands the body over a window at a time and reads no more from
// the connection until what it handed over is taken. Without the window it reads ahead as fast as
// the connection delivers while the interface thread is busy, and an answer that never ends takes
// memory far beyond the limit before it can be cut off. Qt's network thread takes the window only
// once it holds the request: it is asked for in a call posted behind the reply's own start, before
// any answer can come, and again with the headers. Over HTTP/2 the window is given up: there the
// peak already follows the limit, and Qt's handler is not known to stop reading for it, so the
// window could only hold the body back in the network thread, out of the limit's sight.
//
// Nothing here throws: its slots run inside the event loop.
class BodyReader final {
public:
    // keep: whether the body of a 2xx answer is kept.
    BodyReader(QNetworkReply *reply, qint64 limit, bool keep) : m_reply(reply), m_limit(limit), m_keepSuccess(keep)
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this] { readHeaders(); });
        QObject::connect(reply, &QIODevice::readyRead, &m_context, [this] { takeSlice(); });
        QMetaObject::invokeMethod(
            &m_context, [this] { m_reply->setReadBufferSize(window); }, Qt::QueuedConnection);
    }

    // Takes the next slice; whether more is waiting.
    bool takeSlice() noexcept
    {
        if (m_overLimit)
            return false;
        const qint64 available = m_reply->bytesAvailable();
        if (m_received + available > m_limit) {
            cutOff();
            return false;
        }
        if (available > 0) {
            const qint64 size = std::min(available, slice);
            if (!m_keep)
                m_reply->skip(size);
            else if (!keep(size))
                return false;
            m_received += size;
        }
        const bool more = m_reply->bytesAvailable() > 0;
        if (more && !m_posted) {
            m_posted = true;
            QTimer::singleShot(0, &m_context, [this] {
                m_posted = false;
                takeSlice();
            });
        }
        return more;
    }

    // Whether the answer was cut off for passing the limit (or for want of memory to keep it).
    bool overLimit() const { return m_overLimit; }
    QByteArray taken() { return std::move(m_body); }

private:
    static constexpr qint64 slice = 256 * 1024;
    static constexpr qint64 window = 4 * slice;

    void readHeaders() noexcept
    {
        const bool http2 = m_reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
        m_reply->setReadBufferSize(http2 ? 0 : window);
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_keep = m_keepSuccess && status >= 200 && status <= 299;
        bool known = false;
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || announced < 0)
            return;
        if (announced > m_limit) {
            cutOff();
            return;
        }
        try {
            if (m_keep)
                m_body.reserve(qsizetype(announced));
        } catch (...) {
            cutOff();
        }
    }

    bool keep(qint64 size) noexcept
    {
        try {
            const qsizetype at = m_body.size();
            m_body.resize(at + qsizetype(size));
            const qint64 read = m_reply->read(m_body.data() + at, size);
            m_body.resize(at + qsizetype(std::max<qint64>(read, 0)));
            return true;
        } catch (...) {
            cutOff();
            return false;
        }
    }

    void cutOff() noexcept
    {
        m_overLimit = true;
        m_body = QByteArray();
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    QNetworkReply *m_reply;
    qint64 m_limit;
    QObject m_context;
    QByteArray m_body;
    qint64 m_received = 0;
    bool m_keepSuccess;
    bool m_keep = false;
    bool m_overLimit = false;
    bool m_posted = false;
};

// The path-segment characters that stay as they are; everything else is percent-encoded as
// UTF-8, "%" included, so an encoded-looking piece such as "%2e%2e" stays literal.
QByteArray encodedSegment(const QString &piece)
{
    return piece.toUtf8().toPercentEncoding("!$&'()*+,;=:@");
}

// Query keys and values: the URL-query-allowed set without "+&=?/#", upper-case hex.
QByteArray encodedQueryPart(const QString &text)
{
    return text.toUtf8().toPercentEncoding("!$'()*,;:@");
}

QByteArray encodedQuery(const APIClient::Query &query)
{
    QByteArrayList pairs;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        pairs.append(encodedQueryPart(it.key()) + '=' + encodedQueryPart(it.value()));
    return pairs.join('&');
}

QString servicePath(const QString &path)
{
    const QString relative = path.startsWith(u'/') ? path.mid(1) : path;
    static const QStringList refused = {QStringLiteral("://"), QStringLiteral(".."), QStringLiteral("?"),
                                        QStringLiteral("#"), QStringLiteral("\\")};
    const bool bad = relative.isEmpty()
                     || std::any_of(refused.cbegin(), refused.cend(),
                                    [&](const QString &part) { return relative.contains(part); });
    require(!bad, QStringLiteral("接口路径无效"));
    return relative;
}

// A header value that could end its line or the header block would let a stored id or token
// rewrite the request; such a value is refused before anything is sent.
QByteArray headerValue(const QString &value)
{
    const bool breaks = value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(u'\0'));
    require(!breaks, QStringLiteral("请求头无效"));
    return value.toUtf8();
}

// decode() of an answer's bytes, its content codings undone first (each to at most `limit`
// bytes). The coded bytes are given back before the parse, and an answer there is no memory to
// read is one that cannot be read.
JSON decodedAnswer(QByteArray bytes, const QList<ContentCoding::Coding> &codings, int status, qint64 limit)
{
    try {
        if (!codings.isEmpty()) {
            ContentCoding::Inflated plain = ContentCoding::inflated(bytes, codings, limit);
            bytes = QByteArray();
            if (plain.status != ContentCoding::Inflated::Status::complete)
                throw APIError::malformedAnswer();
            bytes = std::move(plain.bytes);
        }
        return APIClient::decode(bytes, status);
    } catch (const std::bad_alloc &) {
        throw APIError::malformedAnswer();
    }
}

// What a decode on a worker gives back: the data, or the error it threw. Only values cross the
// threads: the bytes go in, this comes out (JSON's payloads and texts are shared with atomic counts
// and never changed once parsed).
struct Decoded {
    JSON data;
    std::exception_ptr error;
};

Decoded decodeOnWorker(QByteArray bytes, QList<ContentCoding::Coding> codings, int status, qint64 limit)
{
    try {
        return {decodedAnswer(std::move(bytes), codings, status, limit), nullptr};
    } catch (...) {
        return {JSON(), std::current_exception()};
    }
}

QUrl serviceURL(const QUrl &base, const QString &relativePath, const APIClient::Query &query)
{
    const QString invalid = QStringLiteral("接口地址无效");
    QByteArray path = base.path(QUrl::FullyEncoded).toUtf8();
    while (path.endsWith('/'))
        path.chop(1);
    for (const QString &piece : relativePath.split(u'/', Qt::SkipEmptyParts))
        path += '/' + encodedSegment(piece);
    QUrl url = base;
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(encodedQuery(query)), QUrl::StrictMode);
    require(url.isValid(), invalid);
    require(url.scheme() == base.scheme() && url.host() == base.host() && url.port() == base.port(), invalid);
    return url;
}

} // namespace

QNetworkRequest APIClient::plainRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    return request;
}

void APIClient::DeleteLater::operator()(QObject *object) const
{
    object->deleteLater();
}

std::shared_ptr<APIClient> APIClient::create(QUrl baseURL, QString token, TimeoutProfiles timeouts,
                                             qint64 answerLimit)
{
    return std::shared_ptr<APIClient>(new APIClient(std::move(baseURL), std::move(token), timeouts, answerLimit),
                                      DeleteLater());
}

APIClient::APIClient(QUrl baseURL, QString token, TimeoutProfiles timeouts, qint64 answerLimit)
    : m_baseURL(std::move(baseURL)), m_token(std::move(token)), m_timeouts(timeouts), m_answerLimit(answerLimit)
{
}

APIClient::~APIClient() = default;

QNetworkAccessManager *APIClient::manager()
{
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_manager->setCookieJar(new NoCookieJar(m_manager));
    }
    return m_manager;
}

APIClient::Request APIClient::makeRequest(const QString &path, const QString &team, const QString &project,
                                          const std::optional<JSON> &body, const Query &query) const
{
    Request built;
    built.request = plainRequest(serviceURL(m_baseURL, servicePath(path), query));
    built.request.setRawHeader("Accept", "application/json");
    if (!m_token.isEmpty())
        built.request.setRawHeader("Authorization", "Bearer " + headerValue(m_token));
    if (!team.isEmpty())
        built.request.setRawHeader("i-team-id", headerValue(team));
    if (!project.isEmpty())
        built.request.setRawHeader("i-project-id", headerValue(project));
    built.method = body ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    if (body) {
        built.request.setRawHeader("Content-Type", "application/json");
        built.body = body->serialized();
    }
    return built;
}

APIClient::ReplyPtr APIClient::send(const Request &request)
{
    // Every request goes out with a one-shot body, empty for a read, so the network layer never
    // repeats one on its own; a read is repeated by request() instead, at most once.
    auto body = std::make_unique<OneShotBody>(request.body.value_or(QByteArray()));
    // Compressed answers are inflated by request() itself, a large one on a worker; the network
    // layer would inflate them on this thread as they arrive.
    QNetworkRequest sent = request.request;
    sent.setRawHeader("Accept-Encoding", ContentCoding::accepted());
    return ReplyPtr(OneShotBody::send(manager(), sent, request.method, std::move(body), request.body.has_value()));
}

QCoro::Task<JSON> APIClient::request(QString path, QString team, QString project, std::optional<JSON> body,
                                     Query query, CancelToken cancel)
{
    // Keeps this client (and its network manager) alive until the exchange ends.
    const std::shared_ptr<APIClient> self = shared_from_this();
    const Request built = makeRequest(path, team, project, body, query);
    cancel.throwIfCancelled();
    const TimeoutProfile profile = APIConfig::isLongTaskPath(path) ? m_timeouts.longTask : m_timeouts.ordinary;
    // A read whose connection went down is asked once more; a submission, or a read that starts
    // long (charged) work on the service, may already have been applied, so its lost connection
    // is the outcome.
    const int attempts = built.body || APIConfig::isLongTaskPath(path) ? 1 : 2;
    Outcome outcome;
    for (int attempt = 1;; ++attempt) {
        try {
            outcome = co_await finish(send(built), profile, cancel, m_answerLimit, Body::kept);
            break;
        } catch (const NetworkError &error) {
            if (attempt >= attempts || error.code() != NetworkError::networkConnectionLost)
                throw;
        }
    }
    if (!outcome.http)
        throw APIError(-1, QStringLiteral("服务器响应无效"));
    if (!outcome.codings.isEmpty() && outcome.body.size() <= largeAnswer) {
        // A small compressed answer is inflated at once, unless it grows into a large one.
        ContentCoding::Inflated plain = ContentCoding::inflated(outcome.body, outcome.codings, largeAnswer);
        if (plain.status == ContentCoding::Inflated::Status::broken)
            throw APIError::malformedAnswer();
        if (plain.status == ContentCoding::Inflated::Status::complete) {
            outcome.body = std::move(plain.bytes);
            outcome.codings.clear();
        }
    }
    if (!outcome.codings.isEmpty() || outcome.body.size() > largeAnswer)
        co_return co_await decodeAside(std::move(outcome), m_answerLimit, cancel);
    co_return decodedAnswer(std::move(outcome.body), {}, outcome.status, m_answerLimit);
}

QCoro::Task<JSON> APIClient::decodeAside(Outcome outcome, qint64 limit, CancelToken cancel)
{
    // The bytes move to the worker, which inflates, parses and releases them there, with
    // everything of the answer outside "data". The worker's call is their only owner, so each
    // copy is given back as soon as the next is made.
    auto work = [bytes = std::move(outcome.body), codings = outcome.codings, status = outcome.status,
                 limit]() mutable { return decodeOnWorker(std::move(bytes), codings, status, limit); };
    const Decoded decoded = co_await QtConcurrent::run(std::move(work));
    // The owner gave up while the worker parsed: the answer is no longer anyone's.
    cancel.throwIfCancelled();
    if (decoded.error)
        std::rethrow_exception(decoded.error);
    co_return decoded.data;
}

QCoro::Task<APIClient::Outcome> APIClient::finish(ReplyPtr reply, TimeoutProfile profile, CancelToken cancel,
                                                  qint64 bodyLimit, Body kept)
{
    ReplyWatch watch(reply.get(), profile, cancel);
    BodyReader body(reply.get(), bodyLimit, kept == Body::kept);
    co_await reply.get();
    watch.stop();
    if (cancel.isCancelled())
        throw TaskCancelled();
    if (watch.reason() == ReplyWatch::Reason::timedOut)
        throw NetworkError(NetworkError::timedOut);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!statusAttribute.isValid()) {
        if (error != QNetworkReply::NoError)
            throw NetworkError(urlErrorCode(error));
        co_return Outcome{};
    }
    const int status = statusAttribute.toInt();
    // Qt also flags 3xx-5xx answers as errors; the status is what counts.
    if (status < 200 || status > 299)
        co_return Outcome{true, status, {}, {}};
    // Cut off for its size: the service answered, but with nothing the client can read.
    if (body.overLimit())
        throw APIError::malformedAnswer();
    // A 2xx answer whose body was cut off.
    if (error != QNetworkReply::NoError)
        throw NetworkError(urlErrorCode(error));
    // What is still unread is taken a slice per turn of the event loop, and counted when dropped.
    while (body.takeSlice())
        co_await QCoro::sleepFor(0ms);
    cancel.throwIfCancelled();
    if (body.overLimit())
        throw APIError::malformedAnswer();
    if (kept == Body::dropped)
        co_return Outcome{true, status, {}, {}};
    const std::optional<QList<ContentCoding::Coding>> codings =
        ContentCoding::codings(reply->rawHeader("Content-Encoding"));
    // Coded in a way the client cannot undo: an answer it cannot read.
    if (!codings)
        throw APIError::malformedAnswer();
    co_return Outcome{true, status, body.taken(), *codings};
}
