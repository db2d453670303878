#include "support/FakeService.h"
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <QTest>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

// What a request ended with, in one comparable value.
struct Failure {
    QString kind; // "none", "api", "input", "network", "cancelled", "other"
    qint64 code = 0;
    QString text;
};

Failure failureOf(std::exception_ptr error)
{
    if (!error)
        return {QStringLiteral("none"), 0, QString()};
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return {QStringLiteral("api"), e.code(), describe(error)};
    } catch (const InputError &) {
        return {QStringLiteral("input"), 0, describe(error)};
    } catch (const NetworkError &e) {
        return {QStringLiteral("network"), e.code(), describe(error)};
    } catch (const TaskCancelled &) {
        return {QStringLiteral("cancelled"), 0, QString()};
    } catch (...) {
        return {QStringLiteral("other"), 0, describe(error)};
    }
}

TimeoutProfiles quick(std::chrono::milliseconds ordinaryIdle, std::chrono::milliseconds ordinaryTotal,
                      std::chrono::milliseconds longIdle = 5s)
{
    TimeoutProfiles profiles;
    profiles.ordinary = {ordinaryIdle, ordinaryTotal};
    profiles.longTask = {longIdle, 10s};
    return profiles;
}

JSON ok(const JSON &data = JSON::object())
{
    return JSON::object({{"code", 0}, {"message", "ok"}, {"data", data}});
}

// The text with "PAD" replaced by that many letters: the same answer, small or large.
QByteArray padded(QByteArray text, qsizetype size)
{
    return text.replace("PAD", QByteArray(size, 'x'));
}

// The text of an answer that cannot be read.
const QString unreadableText = QStringLiteral("服务器返回格式不正确，请检查接口地址");

// An envelope of exactly `size` bytes (at least 28), its data's "pad" filling the rest.
QByteArray envelopeOfSize(qint64 size)
{
    return padded(R"({"code":0,"data":{"pad":"PAD"}})", qsizetype(size - 28));
}

#ifdef Q_OS_LINUX
// A figure of /proc/self/statm (0: the address space, 1: what is resident) in bytes.
[[maybe_unused]] qint64 statmBytes(int field)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(field).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The peak resident size since the last restartPeak(), in bytes; -1 where it cannot be read.
[[maybe_unused]] qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Starts the peak resident size over from the present one; whether the system allows it.
[[maybe_unused]] bool restartPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
#endif

// A loopback service on a thread of its own, answering every request with one reply, so it goes
// on sending while the test's thread is held.
class ServiceThread final {
public:
    explicit ServiceThread(FakeReply reply)
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, reply] {
                m_service = std::make_unique<FakeService>();
                m_service->onAny([this, reply](const RecordedRequest &) {
                    m_received = true;
                    return reply;
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServiceThread()
    {
        QMetaObject::invokeMethod(&m_anchor, [this] { m_service.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServiceThread(const ServiceThread &) = delete;
    ServiceThread &operator=(const ServiceThread &) = delete;

    QUrl baseUrl() const { return m_service->baseUrl(); }
    bool received() const { return m_received; }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<FakeService> m_service; // lives on m_thread
    std::atomic<bool> m_received = false;
};

// Holds the only thread of the global pool, so work handed to it waits until release().
class HeldPool final {
public:
    HeldPool() : m_pool(QThreadPool::globalInstance()), m_threads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] { m_gate.acquire(); });
    }
    ~HeldPool()
    {
        release();
        m_pool->waitForDone();
        m_pool->setMaxThreadCount(m_threads);
    }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;

    void release()
    {
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    QThreadPool *m_pool;
    int m_threads;
    QSemaphore m_gate;
    bool m_released = false;
};

// A request left running while the test turns the event loop. Shared, so a test that ends
// early leaves the request somewhere to write.
struct Pending {
    std::optional<JSON> data;
    std::exception_ptr error;
    bool done = false;
};

// Whether a 5 ms timer of the test's thread ticks ten times: the thread is free while the request
// waits. A thread held by the request never ticks until the test lets it go, so the limit only
// needs to be far above what a loaded machine takes for ten ticks.
bool ticksGoOn()
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    return QTest::qWaitFor([&ticks] { return ticks >= 10; }, 30000);
}

QCoro::Task<void> collect(QCoro::Task<JSON> task, std::shared_ptr<Pending> into)
{
    try {
        into->data = co_await std::move(task);
    } catch (...) {
        into->error = std::current_exception();
    }
    into->done = true;
}

} // namespace

class TestAPIClient final : public QObject {
    Q_OBJECT

private:
    // A small limit, so a test answer passes it in a moment.
    static constexpr qint64 smallLimit = 3 * 1024 * 1024;

    std::unique_ptr<FakeService> m_service;
    std::shared_ptr<APIClient> client(const QString &token = {}, TimeoutProfiles timeouts = {},
                                      qint64 answerLimit = APIClient::largestAnswer)
    {
        return APIClient::create(m_service->baseUrl(), token, timeouts, answerLimit);
    }

private slots:
    void init() { m_service = std::make_unique<FakeService>(); }
    void cleanup() { m_service.reset(); }

    void builtURL_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("expected");
        const QString base = QStringLiteral("https://h.example:8443/api");
        QTest::newRow("leading slash") << base << "/projects" << QByteArray("https://h.example:8443/api/projects");
        QTest::newRow("no slash") << base << "projects" << QByteArray("https://h.example:8443/api/projects");
        QTest::newRow("two leading slashes") << base << "//projects" << QByteArray("https://h.example:8443/api/projects");
        QTest::newRow("doubled and trailing") << base << "a//b/" << QByteArray("https://h.example:8443/api/a/b");
        QTest::newRow("blank and chinese") << base << QStringLiteral("项目 列表/a b")
                                           << QByteArray("https://h.example:8443/api/%E9%A1%B9%E7%9B%AE%20%E5%88%97%E8%A1%A8/a%20b");
        QTest::newRow("percent is literal") << base << "a/%2e%2e/b%2Fc"
                                            << QByteArray("https://h.example:8443/api/a/%252e%252e/b%252Fc");
        QTest::newRow("base without path") << "https://h.example" << "x/y" << QByteArray("https://h.example/x/y");
    }
    void builtURL()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        const auto api = APIClient::create(QUrl(base), QString());
        const QUrl url = api->makeRequest(path).request.url();
        QCOMPARE(url.toEncoded(), expected);
        QCOMPARE(url.host(), QUrl(base).host());
        QCOMPARE(url.port(), QUrl(base).port());
    }

    // The path reaches the service encoded once: decoded there, it is what the caller wrote.
    void pathOverTheWire()
    {
        m_service->on("GET", QStringLiteral("/api/项目 列表/%2e%2e"), FakeReply::envelope(JSON::object()));
        runSync(client()->request(QStringLiteral("项目 列表/%2e%2e")));
        const RecordedRequest seen = m_service->requests().value(0);
        QCOMPARE(seen.path, QStringLiteral("/api/项目 列表/%2e%2e"));
        QCOMPARE(seen.rawPath, QStringLiteral("/api/%E9%A1%B9%E7%9B%AE%20%E5%88%97%E8%A1%A8/%252e%252e"));
    }

    void refusedPath_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"", "/", "a/../b", "..", "a?b=1", "a#b", "https://evil.example/x", "a\\b"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }
    void refusedPath()
    {
        QFETCH(QString, path);
        const auto api = client();
        const Failure f = failureOf(runSyncError(api->request(path)));
        QCOMPARE(f.kind, QStringLiteral("input"));
        QCOMPARE(f.text, QStringLiteral("接口路径无效"));
        QVERIFY(m_service->requests().isEmpty());
    }

    void query_data()
    {
        QTest::addColumn<APIClient::Query>("query");
        QTest::addColumn<QByteArray>("expected"); // null: no question mark at all
        QTest::newRow("sorted, blank") << APIClient::Query{{"b", "2"}, {"a", "x y"}} << QByteArray("a=x%20y&b=2");
        QTest::newRow("reserved marks") << APIClient::Query{{"a", "a+b=c&d/e"}} << QByteArray("a=a%2Bb%3Dc%26d%2Fe");
        QTest::newRow("kept marks") << APIClient::Query{{"k", "-._~!$'()*,;:@"}} << QByteArray("k=-._~!$'()*,;:@");
        QTest::newRow("upper-case hex") << APIClient::Query{{QStringLiteral("名"), QStringLiteral("中?#%")}}
                                        << QByteArray("%E5%90%8D=%E4%B8%AD%3F%23%25");
        QTest::newRow("empty") << APIClient::Query{} << QByteArray();
    }
    void query()
    {
        QFETCH(APIClient::Query, query);
        QFETCH(QByteArray, expected);
        const auto api = APIClient::create(QUrl(QStringLiteral("https://h.example/api")), QString());
        const QUrl url = api->makeRequest(QStringLiteral("list"), {}, {}, std::nullopt, query).request.url();
        QCOMPARE(url.hasQuery(), !expected.isNull());
        QCOMPARE(url.query(QUrl::FullyEncoded).toUtf8(), expected);
        if (expected.isNull())
            QVERIFY(!url.toEncoded().contains('?'));
    }

    void headers_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("project");
        QTest::newRow("all") << "tok" << "t1" << "p1";
        QTest::newRow("signed out, no workspace") << "" << "" << "";
        QTest::newRow("workspace only") << "tok" << "t1" << "";
    }
    void headers()
    {
        QFETCH(QString, token);
        QFETCH(QString, team);
        QFETCH(QString, project);
        m_service->on("GET", QStringLiteral("h"), FakeReply::envelope(JSON::object()));
        runSync(client(token)->request(QStringLiteral("h"), team, project));
        const RecordedRequest seen = m_service->requests().value(0);
        QCOMPARE(seen.header("accept"), QByteArray("application/json"));
        QCOMPARE(seen.hasHeader("authorization"), !token.isEmpty());
        if (!token.isEmpty())
            QCOMPARE(seen.header("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(seen.hasHeader("i-team-id"), !team.isEmpty());
        QCOMPARE(seen.header("i-team-id"), team.toUtf8());
        QCOMPARE(seen.hasHeader("i-project-id"), !project.isEmpty());
        QCOMPARE(seen.header("i-project-id"), project.toUtf8());
        QVERIFY(!seen.hasHeader("cookie"));
    }

    void refusedHeaderValue_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("project");
        QTest::newRow("line feed in workspace") << "tok" << "t1\nX-Injected: 1" << "p1";
        QTest::newRow("carriage return in workspace") << "tok" << "t1\rX" << "";
        QTest::newRow("line break in project") << "tok" << "t1" << "p1\r\nX-Injected: 1";
        QTest::newRow("NUL in project") << "tok" << "t1" << QStringLiteral("p1") + QChar(u'\0') + QStringLiteral("x");
        QTest::newRow("line break in token") << "tok\r\nX-Injected: 1" << "t1" << "p1";
        QTest::newRow("NUL in token") << QStringLiteral("tok") + QChar(u'\0') << "" << "";
    }
    void refusedHeaderValue()
    {
        QFETCH(QString, token);
        QFETCH(QString, team);
        QFETCH(QString, project);
        m_service->on("GET", QStringLiteral("h"), FakeReply::envelope(JSON::object()));
        const Failure f = failureOf(runSyncError(client(token)->request(QStringLiteral("h"), team, project)));
        QCOMPARE(f.kind, QStringLiteral("input"));
        QCOMPARE(f.text, QStringLiteral("请求头无效"));
        QVERIFY(m_service->requests().isEmpty());
    }

    void bodyMakesPost()
    {
        m_service->on("POST", QStringLiteral("w"), FakeReply::envelope(JSON::object()));
        m_service->on("GET", QStringLiteral("w"), FakeReply::envelope(JSON::object()));
        const auto api = client();
        runSync(api->request(QStringLiteral("w"), {}, {}, JSON::object()));
        runSync(api->request(QStringLiteral("w"), {}, {}, JSON::object({{"b", 1}, {"a", "x/y"}})));
        runSync(api->request(QStringLiteral("w")));
        const QList<RecordedRequest> seen = m_service->requests();
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0].method, QByteArray("POST"));
        QCOMPARE(seen[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(seen[0].body, QByteArray("{}"));
        QCOMPARE(seen[1].body, JSON::object({{"a", "x/y"}, {"b", 1}}).serialized());
        QCOMPARE(seen[2].method, QByteArray("GET"));
        QVERIFY(!seen[2].hasHeader("content-type"));
        QVERIFY(seen[2].body.isEmpty());
    }

    // A body larger than the socket buffers arrives whole and unchanged.
    void largeBodyArrivesWhole()
    {
        m_service->on("POST", QStringLiteral("w"), FakeReply::envelope(JSON::object()));
        const QString text(300000, u'雨');
        const JSON body = JSON::object({{"prompt", text}});
        runSync(client()->request(QStringLiteral("w"), {}, {}, body));
        const QList<RecordedRequest> seen = m_service->requests();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].header("content-length"), QByteArray::number(body.serialized().size()));
        QCOMPARE(seen[0].body, body.serialized());
    }

    // The service read the whole request, then the connection went down before any answer. A
    // submission may have been applied: it is never sent again, and the outcome is uncertain. A
    // read may be repeated once by the network layer.
    void droppedAfterDelivery_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("maxCopies");
        QTest::newRow("action") << QByteArray("POST") << "workspace/materials/generate" << 1;
        QTest::newRow("analysis") << QByteArray("POST") << "workspace/project/analyze" << 1;
        QTest::newRow("creation") << QByteArray("POST") << "workspace/open-gen/agent-runs" << 1;
        QTest::newRow("read") << QByteArray("GET") << "workspace/list" << 2;
    }
    void droppedAfterDelivery()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, maxCopies);
        m_service->on(method, path, FakeReply::drop());
        std::optional<JSON> body;
        if (method == "POST")
            body = JSON::object({{"prompt", "雨夜"}});
        const std::exception_ptr error = runSyncError(client(QStringLiteral("tok"))->request(path, {}, {}, body));
        const Failure f = failureOf(error);
        QCOMPARE(f.kind, QStringLiteral("network"));
        QCOMPARE(f.code, qint64(NetworkError::networkConnectionLost));
        QCOMPARE(f.text, QStringLiteral("网络连接已断开，请检查网络"));
        QVERIFY(isUncertain(error));
        QTest::qWait(200); // a late resend would land here
        const qsizetype copies = m_service->requestsTo(path).size();
        QVERIFY2(copies >= 1 && copies <= maxCopies, qPrintable(QString::number(copies)));
    }

    // A submission answered after a first dropped connection is still not repeated: the
    // drop is the outcome even when the service would answer a second copy.
    void droppedSubmissionNotRetried()
    {
        const QString path = QStringLiteral("workspace/open-gen/generate");
        m_service->enqueue("POST", path, FakeReply::drop());
        m_service->on("POST", path, FakeReply::envelope(JSON::object({{"id", "x"}})));
        const auto api = client();
        const Failure f = failureOf(runSyncError(api->request(path, {}, {}, JSON::object())));
        QCOMPARE(f.code, qint64(NetworkError::networkConnectionLost));
        QTest::qWait(200);
        QCOMPARE(m_service->requestsTo(path).size(), 1);
        // The client stays usable: the next submission goes out on a fresh connection.
        const JSON data = runSync(api->request(path, {}, {}, JSON::object()));
        QCOMPARE(data.text(u"id"), QStringLiteral("x"));
        QCOMPARE(m_service->requestsTo(path).size(), 2);
    }

    // Analysis and extraction answer after long silences: only their exact paths get the long profile.
    void longTaskProfile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isLong");
        QTest::newRow("long") << "workspace/project/analyze" << true;
        QTest::newRow("long, leading slash") << "/workspace/project/analyze" << true;
        QTest::newRow("further segment") << "workspace/project/analyze/7" << false;
        QTest::newRow("ordinary") << "workspace/project" << false;
    }
    void longTaskProfile()
    {
        QFETCH(QString, path);
        QFETCH(bool, isLong);
        m_service->onAny([](const RecordedRequest &) { return FakeReply::envelope(JSON::object()).delayed(700); });
        const auto api = client({}, quick(150ms, 5s, 3s));
        const Failure f = failureOf(runSyncError(api->request(path, {}, {}, JSON::object())));
        QCOMPARE(f.kind, isLong ? QStringLiteral("none") : QStringLiteral("network"));
        if (!isLong)
            QCOMPARE(f.code, qint64(NetworkError::timedOut));
    }

    void envelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("code"); // 0: success
        QTest::addColumn<QString>("text"); // success: serialized data
        const QByteArray envelope500 = ok().serialized();
        QTest::newRow("ok empty data") << 200 << QByteArray(R"({"code":0,"data":{}})") << qint64(0) << "{}";
        QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"0","data":{"a":1}})") << qint64(0) << R"({"a":1})";
        QTest::newRow("data array") << 200 << QByteArray(R"({"code":0,"data":[]})") << qint64(-1) << "响应缺少 data";
        QTest::newRow("data null") << 200 << QByteArray(R"({"code":0,"data":null})") << qint64(-1) << "响应缺少 data";
        QTest::newRow("data string") << 200 << QByteArray(R"({"code":0,"data":"x"})") << qint64(-1) << "响应缺少 data";
        QTest::newRow("no data") << 200 << QByteArray(R"({"code":0})") << qint64(-1) << "响应缺少 data";
        QTest::newRow("1006 empty message") << 200 << QByteArray(R"({"code":1006,"message":""})") << qint64(1006) << "请求失败";
        QTest::newRow("business error") << 200 << QByteArray(R"({"code":"42","message":"积分不足","data":{}})")
                                        << qint64(42) << "积分不足";
        QTest::newRow("fractional code") << 200 << QByteArray(R"({"code":7.9,"message":"m"})") << qint64(7) << "m";
        QTest::newRow("no code") << 200 << QByteArray(R"({"data":{}})") << qint64(-1) << "响应缺少业务状态码";
        QTest::newRow("code bool") << 200 << QByteArray(R"({"code":false,"data":{}})") << qint64(-1) << "响应缺少业务状态码";
        QTest::newRow("code null") << 200 << QByteArray(R"({"code":null,"data":{}})") << qint64(-1) << "响应缺少业务状态码";
        QTest::newRow("code text") << 200 << QByteArray(R"({"code":"ok","data":{}})") << qint64(-1) << "响应缺少业务状态码";
        QTest::newRow("bare true") << 200 << QByteArray("true") << qint64(-1) << "服务器返回格式不正确，请检查接口地址";
        QTest::newRow("html") << 200 << QByteArray("<html></html>") << qint64(-1) << "服务器返回格式不正确，请检查接口地址";
        QTest::newRow("empty body") << 200 << QByteArray() << qint64(-1) << "服务器返回格式不正确，请检查接口地址";
        QTest::newRow("401 with envelope") << 401 << envelope500 << qint64(401) << "登录已失效，请重新登录";
        QTest::newRow("500 with envelope") << 500 << envelope500 << qint64(500) << "请求失败（HTTP 500）";
        QTest::newRow("404") << 404 << QByteArray() << qint64(404) << "请求失败（HTTP 404）";
        QTest::newRow("502") << 502 << QByteArray("<html>Bad Gateway</html>") << qint64(502) << "请求失败（HTTP 502）";
        QTest::newRow("504") << 504 << QByteArray() << qint64(504) << "请求失败（HTTP 504）";
    }
    void envelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, code);
        QFETCH(QString, text);
        m_service->on("GET", QStringLiteral("e"), FakeReply::raw(body, status));
        std::optional<JSON> data;
        std::exception_ptr error;
        try {
            data = runSync(client(QStringLiteral("tok"))->request(QStringLiteral("e")));
        } catch (...) {
            error = std::current_exception();
        }
        if (code == 0) {
            QVERIFY2(data.has_value(), qPrintable(describe(error)));
            QCOMPARE(QString::fromUtf8(data->serialized()), text);
            return;
        }
        const Failure f = failureOf(error);
        QCOMPARE(f.kind, QStringLiteral("api"));
        QCOMPARE(f.code, code);
        QCOMPARE(f.text, text);
        // A success status with an answer that cannot be read leaves open what the service did; a
        // refusal it could read, or a failure status below 500, does not.
        const bool unreadable = status >= 200 && status <= 299 && code == -1;
        QCOMPARE(isUncertain(error), unreadable || (status >= 500 && status <= 599));
        // Only a gateway's own status says the service's answer was lost on the way.
        try {
            std::rethrow_exception(error);
        } catch (const APIError &e) {
            QCOMPARE(e.isGatewayFailure(), status == 502 || status == 504);
        }
    }

    // An answer too large to parse within a frame gives what the same answer gives when small.
    void answerSize_data()
    {
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("gzip");      // sent compressed
        QTest::addColumn<qint64>("code");    // 0: success
        QTest::addColumn<QByteArray>("data"); // success: the data object
        QTest::addColumn<QString>("text");    // failure: the text shown
        const struct {
            const char *name;
            int status;
            QByteArray body;
            qint64 code;
            QByteArray data;
            const char *text;
        } cases[] = {
            {"envelope", 200, R"({"code":0,"message":"ok","data":{"a":1,"pad":"PAD","b":[true,null]}})", 0,
             R"({"a":1,"b":[true,null],"pad":"PAD"})", ""},
            {"code as text", 200, R"({"code":"0","data":{"pad":"PAD"}})", 0, R"({"pad":"PAD"})", ""},
            {"service error", 200, R"({"code":42,"message":"积分不足","data":{"pad":"PAD"}})", 42, {}, "积分不足"},
            {"session over", 200, R"({"code":1006,"message":"","data":{"pad":"PAD"}})", 1006, {}, "请求失败"},
            {"malformed", 200, R"({"code":0,"data":{"pad":"PAD"})", -1, {}, "服务器返回格式不正确，请检查接口地址"},
            {"invalid UTF-8", 200, "{\"code\":0,\"data\":{\"pad\":\"PAD\xff\"}}", -1, {},
             "服务器返回格式不正确，请检查接口地址"},
            {"top-level array", 200, R"([{"code":0,"data":{"pad":"PAD"}}])", -1, {}, "服务器返回格式不正确，请检查接口地址"},
            {"top-level string", 200, R"("PAD")", -1, {}, "服务器返回格式不正确，请检查接口地址"},
            {"no code", 200, R"({"data":{"pad":"PAD"}})", -1, {}, "响应缺少业务状态码"},
            {"data not an object", 200, R"({"code":0,"data":["PAD"]})", -1, {}, "响应缺少 data"},
            {"401", 401, R"({"code":0,"data":{"pad":"PAD"}})", 401, {}, "登录已失效，请重新登录"},
        };
        const std::pair<const char *, qsizetype> sizes[] = {{"small", 16}, {"large", APIClient::largeAnswer + 1}};
        for (const bool gzip : {false, true}) {
            for (const auto &[sizeName, padding] : sizes) {
                for (const auto &c : cases) {
                    QTest::addRow("%s, %s%s", c.name, sizeName, gzip ? ", gzip" : "")
                        << padding << c.status << c.body << gzip << c.code << c.data << QString::fromUtf8(c.text);
                }
            }
        }
    }
    void answerSize()
    {
        QFETCH(qsizetype, padding);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, gzip);
        QFETCH(qint64, code);
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        const FakeReply reply = FakeReply::raw(padded(body, padding), status);
        m_service->on("GET", QStringLiteral("e"), gzip ? reply.gzipped() : reply);
        auto pending = std::make_shared<Pending>();
        runSync(collect(client(QStringLiteral("tok"))->request(QStringLiteral("e")), pending));
        if (code == 0) {
            QVERIFY2(pending->data.has_value(), qPrintable(describe(pending->error)));
            QVERIFY(*pending->data == JSON::parse(padded(data, padding)));
            return;
        }
        const Failure f = failureOf(pending->error);
        QCOMPARE(f.kind, QStringLiteral("api"));
        QCOMPARE(f.code, code);
        QCOMPARE(f.text, text);
        QCOMPARE(isUnauthorized(pending->error), code == 401 || code == 1006);
        QCOMPARE(isUncertain(pending->error), code == -1);
    }

    // The content codings the client undoes itself read what HTTP allows: bytes after a complete
    // gzip member are ignored, as gzip readers do; a deflate body comes with or without its zlib
    // wrapper; "identity" in the list means nothing. A body cut short or damaged, one listing more
    // codings than were applied to it, or one in a coding the client cannot undo cannot be read:
    // for a charged write, an unknown outcome. Small answers are inflated at once, large ones on a
    // worker.
    void contentCodings_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<bool>("readable");
        using Wrapping = FakeReply::Wrapping;
        const std::pair<const char *, qsizetype> sizes[] = {{"small", 16}, {"large", APIClient::largeAnswer + 1}};
        for (const auto &[sizeName, padding] : sizes) {
            const QByteArray plain = padded(R"({"code":0,"message":"ok","data":{"pad":"PAD"}})", padding);
            const QByteArray gzip = FakeReply::deflated(plain, Wrapping::gzip);
            const QByteArray zlib = FakeReply::deflated(plain, Wrapping::zlib);
            const QByteArray raw = FakeReply::deflated(plain, Wrapping::raw);
            const qsizetype half = plain.size() / 2;
            const QByteArray twoMembers =
                FakeReply::deflated(plain.left(half), Wrapping::gzip) + FakeReply::deflated(plain.mid(half), Wrapping::gzip);
            QByteArray wrongCheck = gzip;
            wrongCheck[wrongCheck.size() - 8] = char(wrongCheck[wrongCheck.size() - 8] ^ 0x01);
            const auto row = [&](const char *name, const char *encoding, const QByteArray &body, bool readable) {
                QTest::addRow("%s, %s", name, sizeName) << QByteArray(encoding) << body << padding << readable;
            };
            row("gzip", "gzip", gzip, true);
            row("gzip followed by a newline", "gzip", gzip + "\n", true);
            row("gzip followed by other bytes", "gzip", gzip + "\r\n0\r\n", true);
            row("two gzip members", "gzip", twoMembers, true);
            row("x-gzip", "x-gzip", gzip, true);
            row("deflate, zlib-wrapped", "deflate", zlib, true);
            row("deflate, raw", "deflate", raw, true);
            row("gzip, identity", "gzip, identity", gzip, true);
            row("identity first, any case", "Identity, GZIP", gzip, true);
            row("identity alone", "identity", plain, true);
            row("two codings", "deflate, gzip", FakeReply::deflated(zlib, Wrapping::gzip), true);
            row("gzip without its trailer", "gzip", gzip.chopped(8), false);
            row("gzip trailer cut short", "gzip", gzip.chopped(3), false);
            row("gzip with a wrong check", "gzip", wrongCheck, false);
            row("second gzip member cut short", "gzip", gzip + "\x1f\x8b\x08", false);
            row("more codings than applied", "gzip, gzip", gzip, false);
            row("deflate cut short", "deflate", raw.chopped(4), false);
            row("plain sent as gzip", "gzip", plain, false);
            row("coding the client cannot undo", "br", plain, false);
        }
    }
    void contentCodings()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(qsizetype, padding);
        QFETCH(bool, readable);
        const QString path = QStringLiteral("workspace/materials/generate");
        FakeReply reply = FakeReply::raw(body);
        reply.headers.append({QByteArrayLiteral("Content-Encoding"), encoding});
        m_service->on("POST", path, reply);
        const JSON write = JSON::object({{"prompt", "雨夜"}});
        auto pending = std::make_shared<Pending>();
        runSync(collect(client(QStringLiteral("tok"))->request(path, {}, {}, write), pending));
        if (readable) {
            QVERIFY2(pending->data.has_value(), qPrintable(describe(pending->error)));
            QCOMPARE(pending->data->text(u"pad").size(), padding);
            return;
        }
        const Failure f = failureOf(pending->error);
        QCOMPARE(f.kind, QStringLiteral("api"));
        QCOMPARE(f.text, unreadableText);
        QVERIFY(isUncertain(pending->error));
    }

    // A server applies one coding, rarely two. An answer listing more, each truly applied, is
    // refused as unreadable before any is undone: every coding costs a pass over the body, and
    // a small answer may list thousands. "identity" entries cost nothing and do not count.
    void codingsListedManyTimes_data()
    {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("identities");
        QTest::addColumn<bool>("readable");
        QTest::newRow("once") << 1 << 0 << true;
        QTest::newRow("twice") << 2 << 0 << true;
        QTest::newRow("twice among identities") << 2 << 5 << true;
        QTest::newRow("three times") << 3 << 0 << false;
        QTest::newRow("a few times") << 8 << 0 << false;
        QTest::newRow("thousands of times") << 2500 << 0 << false;
    }
    void codingsListedManyTimes()
    {
        QFETCH(int, layers);
        QFETCH(int, identities);
        QFETCH(bool, readable);
        QByteArray body = R"({"code":0,"message":"ok","data":{"pad":"layered"}})";
        QByteArrayList listed(identities, QByteArrayLiteral("identity"));
        for (int layer = 0; layer < layers; ++layer) {
            body = FakeReply::deflated(body, FakeReply::Wrapping::gzip);
            listed.append(QByteArrayLiteral("gzip"));
        }
        const QString path = QStringLiteral("workspace/materials/generate");
        FakeReply reply = FakeReply::raw(body);
        reply.headers.append({QByteArrayLiteral("Content-Encoding"), listed.join(", ")});
        m_service->on("POST", path, reply);
        auto pending = std::make_shared<Pending>();
        runSync(collect(client(QStringLiteral("tok"))->request(path, {}, {}, JSON::object({{"prompt", "雨夜"}})), pending));
        if (readable) {
            QVERIFY2(pending->data.has_value(), qPrintable(describe(pending->error)));
            QCOMPARE(pending->data->text(u"pad"), QStringLiteral("layered"));
            return;
        }
        const Failure f = failureOf(pending->error);
        QCOMPARE(f.kind, QStringLiteral("api"));
        QCOMPARE(f.text, unreadableText);
        QVERIFY(isUncertain(pending->error));
    }

    // A large answer is parsed on a worker while the interface thread goes on; a small one is
    // parsed at once, without waiting for a worker.
    void largeAnswerParsedAside_data()
    {
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<bool>("aside");
        QTest::newRow("small") << qsizetype(16) << false << false;
        QTest::newRow("at the limit") << APIClient::largeAnswer - 28 << false << false;
        QTest::newRow("large") << APIClient::largeAnswer - 27 << false << true;
        // Compressed, what counts is the size once inflated.
        QTest::newRow("small, gzip") << qsizetype(16) << true << false;
        QTest::newRow("at the limit once inflated") << APIClient::largeAnswer - 28 << true << false;
        QTest::newRow("large once inflated") << APIClient::largeAnswer - 27 << true << true;
        // Past 10 MiB at more than 40 to 1, which the network layer's own inflating refused.
        QTest::newRow("far larger once inflated") << qsizetype(16 * 1024 * 1024) << true << true;
    }
    void largeAnswerParsedAside()
    {
        QFETCH(qsizetype, padding);
        QFETCH(bool, gzip);
        QFETCH(bool, aside);
        const QByteArray body = padded(R"({"code":0,"data":{"pad":"PAD"}})", padding);
        QCOMPARE(body.size() > APIClient::largeAnswer, aside);
        const FakeReply answer = FakeReply::raw(body);
        m_service->on("GET", QStringLiteral("big"), gzip ? answer.gzipped() : answer);
        const auto api = client();
        HeldPool pool;
        auto pending = std::make_shared<Pending>();
        auto driver = collect(api->request(QStringLiteral("big")), pending);
        const QPointer<QNetworkReply> reply = api->findChild<QNetworkReply *>();
        QVERIFY(reply);
        QTRY_VERIFY_WITH_TIMEOUT(!reply || reply->isFinished(), 60000);
        if (aside) {
            QVERIFY(ticksGoOn());
            QVERIFY(!pending->done);
            pool.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, 60000);
        QVERIFY2(pending->data.has_value(), qPrintable(describe(pending->error)));
        QCOMPARE(pending->data->text(u"pad").size(), padding);
    }

    // The owner cancels while its large answer is being parsed: the request ends in TaskCancelled,
    // not with the answer.
    void cancelWhileParsing()
    {
        const QByteArray body = padded(R"({"code":0,"data":{"pad":"PAD"}})", APIClient::largeAnswer);
        m_service->on("GET", QStringLiteral("big"), FakeReply::raw(body));
        const auto api = client();
        HeldPool pool;
        CancelToken token;
        auto pending = std::make_shared<Pending>();
        auto driver = collect(api->request(QStringLiteral("big"), {}, {}, std::nullopt, {}, token), pending);
        const QPointer<QNetworkReply> reply = api->findChild<QNetworkReply *>();
        QVERIFY(reply);
        QTRY_VERIFY_WITH_TIMEOUT(!reply || reply->isFinished(), 60000);
        QVERIFY(ticksGoOn());
        QVERIFY(!pending->done);
        token.cancel();
        QTest::qWait(20); // the cancel is delivered while the parse still waits
        pool.release();
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, 60000);
        QCOMPARE(failureOf(pending->error).kind, QStringLiteral("cancelled"));
    }

    // An answer larger than the client's limit is cut off as it passes it (or refused when its
    // announced length does), once inflated too, and reads as an answer that cannot be read: for a
    // write, an unknown outcome. A failure status stays what it says. Each case ends at once, long
    // before a time-out; one byte less is read whole.
    void answerLimit_data()
    {
        QTest::addColumn<QString>("shape"); // announced, unannounced, gzip, endless
        QTest::addColumn<qint64>("size");   // the answer's size (inflated)
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("text");  // empty: read whole
        const qint64 limit = smallLimit;
        QTest::newRow("at the limit, announced") << "announced" << limit << 200 << false << QString();
        QTest::newRow("at the limit, unannounced") << "unannounced" << limit << 200 << false << QString();
        QTest::newRow("at the limit once inflated") << "gzip" << limit << 200 << false << QString();
        QTest::newRow("one byte over, announced") << "announced" << limit + 1 << 200 << false << unreadableText;
        QTest::newRow("one byte over, unannounced") << "unannounced" << limit + 1 << 200 << false << unreadableText;
        QTest::newRow("one byte over once inflated") << "gzip" << limit + 1 << 200 << false << unreadableText;
        QTest::newRow("small gzip inflating far over") << "gzip" << 8 * limit << 200 << false << unreadableText;
        QTest::newRow("without end") << "endless" << qint64(0) << 200 << false << unreadableText;
        QTest::newRow("without end, to a charged write") << "endless" << qint64(0) << 200 << true << unreadableText;
        QTest::newRow("failure status without end") << "endless" << qint64(0) << 500 << false
                                                     << QStringLiteral("请求失败（HTTP 500）");
    }
    void answerLimit()
    {
        QFETCH(QString, shape);
        QFETCH(qint64, size);
        QFETCH(int, status);
        QFETCH(bool, write);
        QFETCH(QString, text);
        FakeReply reply = FakeReply::endless(status);
        if (shape != u"endless") {
            reply = FakeReply::raw(envelopeOfSize(size), status);
            QCOMPARE(reply.body.size(), size);
            reply = shape == u"gzip" ? reply.gzipped() : shape == u"unannounced" ? reply.unannounced() : reply;
        }
        const QString path = QStringLiteral("workspace/materials/generate");
        m_service->on(write ? "POST" : "GET", path, reply);
        std::optional<JSON> body;
        if (write)
            body = JSON::object({{"prompt", "雨夜"}});
        // Time-outs far off, and the wait past them: an answer cut off for its size is told apart
        // from one that timed out.
        const auto api = client({}, quick(120s, 120s), smallLimit);
        auto pending = std::make_shared<Pending>();
        runSync(collect(api->request(path, {}, {}, body), pending), 180000);
        if (text.isEmpty()) {
            QVERIFY2(pending->data.has_value(), qPrintable(describe(pending->error)));
            QCOMPARE(pending->data->text(u"pad").size(), size - 28);
            return;
        }
        const Failure f = failureOf(pending->error);
        QCOMPARE(f.kind, QStringLiteral("api"));
        QCOMPARE(f.text, text);
        QCOMPARE(f.code, text == unreadableText ? qint64(-1) : qint64(status));
        QVERIFY(isUncertain(pending->error));
    }

    // With the address space capped below the limit, an answer without end runs out of memory
    // before it reaches the limit: it still ends as an answer that cannot be read (nothing throws
    // inside the event loop), and the memory it took is given back.
    void endlessAnswerOutOfMemory()
    {
#if !defined(Q_OS_LINUX) || defined(__SANITIZE_ADDRESS__)
        QSKIP("needs Linux's address-space limit, which AddressSanitizer's shadow memory cannot live under");
#else
        m_service->on("GET", QStringLiteral("endless"), FakeReply::endless());
        // Time-outs far off, and the wait past them: reading until the memory runs out takes long on
        // a loaded machine.
        const auto api = client({}, quick(120s, 120s), qint64(4) << 30);
        // The connection, its thread and its buffers exist before the cap.
        m_service->on("GET", QStringLiteral("warm"), FakeReply::envelope(JSON::object()));
        runSync(api->request(QStringLiteral("warm")));
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
        rlimit capped = saved;
        capped.rlim_cur = std::min(rlim_t(statmBytes(0) + (qint64(192) << 20)), saved.rlim_cur);
        QCOMPARE(setrlimit(RLIMIT_AS, &capped), 0);
        const auto uncap = qScopeGuard([&saved] { setrlimit(RLIMIT_AS, &saved); });
        const qint64 resident = statmBytes(1);
        auto pending = std::make_shared<Pending>();
        runSync(collect(api->request(QStringLiteral("endless")), pending), 180000);
        const Failure f = failureOf(pending->error);
        QCOMPARE(f.kind, QStringLiteral("api"));
        QCOMPARE(f.text, unreadableText);
        QTRY_VERIFY2_WITH_TIMEOUT(statmBytes(1) < resident + (qint64(32) << 20),
                                  qPrintable(QStringLiteral("%1 MB more").arg((statmBytes(1) - resident) >> 20)), 60000);
#endif
    }

    // While the interface thread is busy, Qt's network thread goes on reading an answer that never
    // ends. The client takes it a window at a time, so the memory it takes stays near the limit
    // however long the thread is held, rather than growing with the connection's speed.
    void endlessAnswerPeak()
    {
#if !defined(Q_OS_LINUX) || defined(__SANITIZE_ADDRESS__)
        QSKIP("reads Linux's peak resident size, which AddressSanitizer's own memory would blur");
#else
        ServiceThread service(FakeReply::endless(200, false));
        const auto api = APIClient::create(service.baseUrl(), QString(), quick(30s, 60s), smallLimit);
        auto pending = std::make_shared<Pending>();
        if (!restartPeak())
            QSKIP("the system does not let the peak resident size start over");
        const qint64 before = statmBytes(1);
        auto driver = collect(api->request(QStringLiteral("endless")), pending);
        QTRY_VERIFY_WITH_TIMEOUT(service.received(), 60000);
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 1500) {
        }
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, 60000);
        QCOMPARE(failureOf(pending->error).text, unreadableText);
        const qint64 grown = peakResidentBytes() - before;
        QVERIFY2(grown < smallLimit + (qint64(16) << 20), qPrintable(QStringLiteral("%1 MB").arg(grown >> 20)));
#endif
    }

    void redirectNotFollowed()
    {
        m_service->on("GET", QStringLiteral("moved"), FakeReply::redirect(m_service->url(QStringLiteral("/api/there"))));
        m_service->on("GET", QStringLiteral("there"), FakeReply::envelope(JSON::object()));
        const Failure f = failureOf(runSyncError(client()->request(QStringLiteral("moved"))));
        QCOMPARE(f.code, qint64(302));
        QCOMPARE(f.text, QStringLiteral("请求失败（HTTP 302）"));
        QVERIFY(m_service->requestsTo(QStringLiteral("there")).isEmpty());
    }

    void noCookiesKept()
    {
        FakeReply withCookie = FakeReply::envelope(JSON::object());
        withCookie.headers.append({QByteArrayLiteral("Set-Cookie"), QByteArrayLiteral("sid=abc; Path=/")});
        m_service->on("GET", QStringLiteral("c"), withCookie);
        const auto api = client();
        runSync(api->request(QStringLiteral("c")));
        runSync(api->request(QStringLiteral("c")));
        QCOMPARE(m_service->requests().size(), 2);
        QVERIFY(!m_service->requests()[1].hasHeader("cookie"));
    }

    // Our timers, not Qt's abort, decide that the answer took too long.
    void timeout_data()
    {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("totalMs");
        QTest::newRow("idle") << 150 << 10000;
        QTest::newRow("total") << 10000 << 200;
    }
    void timeout()
    {
        QFETCH(int, idleMs);
        QFETCH(int, totalMs);
        m_service->on("GET", QStringLiteral("slow"), FakeReply::held());
        const auto api = client({}, quick(std::chrono::milliseconds(idleMs), std::chrono::milliseconds(totalMs)));
        const Failure f = failureOf(runSyncError(api->request(QStringLiteral("slow"))));
        QCOMPARE(f.kind, QStringLiteral("network"));
        QCOMPARE(f.code, qint64(-1001));
        QCOMPARE(f.text, QStringLiteral("请求超时，请检查网络后重试"));
    }

    void cancelToken()
    {
        m_service->on("GET", QStringLiteral("slow"), FakeReply::held());
        const auto api = client();
        CancelToken token;
        QTimer::singleShot(100, [token] { token.cancel(); });
        // Cancelled, not timed out: the held answer never comes.
        const Failure f = failureOf(runSyncError(api->request(QStringLiteral("slow"), {}, {}, std::nullopt, {}, token)));
        QCOMPARE(f.kind, QStringLiteral("cancelled"));

        // A token that already fired sends nothing.
        m_service->clearRequests();
        const Failure again = failureOf(runSyncError(api->request(QStringLiteral("slow"), {}, {}, std::nullopt, {}, token)));
        QCOMPARE(again.kind, QStringLiteral("cancelled"));
        QTest::qWait(50);
        QVERIFY(m_service->requests().isEmpty());
    }

    // The cancel is delivered later, never inside the caller of cancel().
    void cancelIsQueued()
    {
        CancelToken token;
        QObject context;
        int calls = 0;
        token.subscribe(&context, [&calls] { ++calls; });
        token.cancel();
        token.cancel();
        QVERIFY(token.isCancelled());
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        QTest::qWait(20);
        QCOMPARE(calls, 1);
    }

    void releasedClientFinishesItsRequest()
    {
        m_service->on("GET", QStringLiteral("held"), FakeReply::held());
        auto api = client();
        QPointer<APIClient> watch(api.get());
        auto task = api->request(QStringLiteral("held"));
        api.reset();
        QTRY_COMPARE(m_service->heldCount(), 1);
        QVERIFY(watch);
        m_service->release(FakeReply::envelope(JSON::object({{"done", true}})));
        const JSON data = runSync(std::move(task));
        QVERIFY(data.flag(u"done"));
        QTRY_VERIFY(!watch);
    }

    void networkFailures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("dropped") << "drop" << qint64(-1005) << "网络连接已断开，请检查网络";
        QTest::newRow("refused") << "refused" << qint64(-1004) << "网络异常（-1004），请稍后重试";
        QTest::newRow("untrusted certificate") << "tls" << qint64(-1200) << "网络异常（-1200），请稍后重试";
    }
    void networkFailures()
    {
        QFETCH(QString, scenario);
        QFETCH(qint64, code);
        QFETCH(QString, text);
        QUrl base = m_service->baseUrl();
        const QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        if (scenario == u"drop") {
            m_service->on("GET", QStringLiteral("x"), FakeReply::drop());
        } else if (scenario == u"refused") {
            // A port that was just free.
            auto closed = std::make_unique<FakeService>();
            base.setPort(closed->port());
            closed.reset();
        } else {
            QSslConfiguration::setDefaultConfiguration(FakeService::untrustingConfiguration());
        }
        const auto api = APIClient::create(base, QString());
        const Failure f = failureOf(runSyncError(api->request(QStringLiteral("x"))));
        QSslConfiguration::setDefaultConfiguration(trusting);
        QCOMPARE(f.kind, QStringLiteral("network"));
        QCOMPARE(f.code, code);
        QCOMPARE(f.text, text);
    }
};

MIRAVEL_TEST_MAIN(TestAPIClient, QCoreApplication)
#include "tst_APIClient.moc"
