/*
 * Runs APIClient::upload against a local FakeService and checks both the requests it sends and the
 * way it ends. An upload first asks the service to sign, then sends the file with PUT to the
 * signed address, and finally joins host and object key into the public address. signWith() sets
 * up the replies for both requests, upload() starts the task, and resultOf() or runSyncError()
 * runs it to its end. Each test row gets a new service, so the request counts start from zero.
 */
#include "support/FakeService.h"
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// What an upload ended with: the address, or the error's kind, code and text.
struct Result {
    QString kind; // "address", "api", "input", "network", "other"
    qint64 code = 0;
    QString text;
};

// Runs the task and flattens its outcome into plain values, so a table row can expect success or
// failure through the same comparisons. The code stays 0 for an address, an InputError and an
// unknown exception.
Result resultOf(QCoro::Task<QString> task)
{
    try {
        // The task can only be moved, and its exception comes out of runSync(), which is why the
        // call stands inside the try.
        return {QStringLiteral("address"), 0, runSync(std::move(task))};
    } catch (const APIError &e) {
        return {QStringLiteral("api"), e.code(), e.message()};
    } catch (const InputError &e) {
        return {QStringLiteral("input"), 0, e.message()};
    } catch (const NetworkError &e) {
        return {QStringLiteral("network"), e.code(), describe(std::current_exception())};
    } catch (...) {
        return {QStringLiteral("other"), 0, describe(std::current_exception())};
    }
}

} // namespace

class TestUpload final : public QObject {
    Q_OBJECT

private:
    // A small answer limit, so a test answer passes it in a moment.
    static constexpr qint64 storageLimit = 3 * 1024 * 1024;
    // Shared by the table and the test body, which uses it to pick the rows that must also carry
    // code -1.
    inline static const QString unreadableText = QStringLiteral("服务器返回格式不正确，请检查接口地址");

    std::unique_ptr<FakeService> m_service;
    // Lives as long as the test object, so rows share the directory; fileOf() truncates a file
    // left by an earlier row.
    QTemporaryDir m_files;

    // Writes a file of exactly the given size and returns its path. The file is closed when the
    // QFile goes out of scope, so its bytes are flushed before an upload opens it.
    QString fileOf(qint64 size, const QString &name = QStringLiteral("clip.bin"))
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        // QVERIFY returns without a value when it fails, which a function returning QString does
        // not allow; the lambda gives it a place to return from.
        [&] { QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); }();
        QByteArray bytes(size, 'x');
        // The letters repeat after 26 bytes, so byte 26 is 'a' again and byte 27 is 'b'. Shifted
        // or swapped content shows up in a body comparison, which a single repeated byte would
        // hide.
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 26);
        file.write(bytes);
        return path;
    }

    // A complete answer to the signing request. Members in extra replace those of the same name,
    // which is how a test swaps in another signedUrl.
    JSON signature(const QList<JSON::Member> &extra = {}) const
    {
        return JSON::object({{"signedUrl", m_service->url(QStringLiteral("/bucket/a/b.png?sig=1"))},
                             {"host", "https://cdn.example.com"},
                             {"objectKey", "a/b.png"}})
            .merging(extra);
    }

    // Answers both signing routes alike, so a test need not know which one its kind uses;
    // signRoute() checks that choice. The storage accepts the file with an empty 200 unless told
    // otherwise.
    void signWith(const JSON &data, const FakeReply &storage = FakeReply::raw(QByteArray(), 200))
    {
        m_service->on("GET", QStringLiteral("upload/public-token"), FakeReply::envelope(data));
        m_service->on("GET", QStringLiteral("workspace/upload/sign"), FakeReply::envelope(data));
        m_service->on("PUT", QStringLiteral("/bucket/a/b.png"), storage);
    }

    // The token and the team and project ids given here are the values signRoute() expects in the
    // headers. The name sent to the service is separate from the path on disk, and its blank and
    // Chinese character exercise the query encoding.
    QCoro::Task<QString> upload(const QString &path, const QString &kind = QStringLiteral("common"),
                                TimeoutProfiles timeouts = {}, qint64 answerLimit = APIClient::largestAnswer)
    {
        const auto api = APIClient::create(m_service->baseUrl(), QStringLiteral("tok"), timeouts, answerLimit);
        return api->upload(path, QStringLiteral("图 1.png"), QStringLiteral("image/png"), kind, QStringLiteral("t1"),
                           QStringLiteral("p1"));
    }

private slots:
    // QTest calls init() and cleanup() around each data row, not just each function, so requests
    // recorded for one row cannot be counted in the next.
    void init() { m_service = std::make_unique<FakeService>(); }
    void cleanup() { m_service.reset(); }

    void signRoute_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        // Scripts have their own route and send no type; the other two kinds share a route and
        // pass the kind on as type. The query is compared as one string, so the order of its
        // parameters counts too.
        QTest::newRow("scripts") << "scripts" << "workspace/upload/sign" << QStringLiteral("contentType=image/png&fileName=图 1.png");
        QTest::newRow("common") << "common" << "upload/public-token"
                                << QStringLiteral("contentType=image/png&fileName=图 1.png&type=common");
        QTest::newRow("episode video") << "episodes-video" << "upload/public-token"
                                       << QStringLiteral("contentType=image/png&fileName=图 1.png&type=episodes-video");
    }
    void signRoute()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(QString, query);
        signWith(signature());
        const Result r = resultOf(upload(fileOf(10), kind));
        QCOMPARE(r.text, QStringLiteral("https://cdn.example.com/a/b.png"));
        // The signing request must come first. value(0) gives an empty record if nothing arrived,
        // so the comparisons fail instead of reading past the list.
        const RecordedRequest sign = m_service->requests().value(0);
        QCOMPARE(sign.method, QByteArray("GET"));
        QCOMPARE(sign.apiPath(), path);
        QCOMPARE(sign.query, query);
        QCOMPARE(sign.header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(sign.header("i-team-id"), QByteArray("t1"));
        QCOMPARE(sign.header("i-project-id"), QByteArray("p1"));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<JSON>("limit"); // null: absent
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        // The limit itself is still allowed: 100 bytes pass a limit of 100, and 101 do not.
        QTest::newRow("equal to limit") << JSON(100) << qint64(100) << false;
        QTest::newRow("one over") << JSON(100) << qint64(101) << true;
        // A whole number written as text counts as a limit.
        QTest::newRow("limit as text") << JSON("100") << qint64(101) << true;
        // Zero and negative numbers mean no limit; otherwise these 500 bytes would be refused.
        QTest::newRow("zero") << JSON(0) << qint64(500) << false;
        QTest::newRow("negative") << JSON(-5) << qint64(500) << false;
        QTest::newRow("missing") << JSON() << qint64(500) << false;
        QTest::newRow("not a number") << JSON("abc") << qint64(500) << false;
        // A fraction is not taken as a limit, nor cut down to 99, which would refuse the file.
        QTest::newRow("fraction") << JSON("99.5") << qint64(500) << false;
    }
    void sizeLimit()
    {
        QFETCH(JSON, limit);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        signWith(signature({{"sizeLimit", limit}}));
        const Result r = resultOf(upload(fileOf(size)));
        QCOMPARE(r.kind, refused ? QStringLiteral("input") : QStringLiteral("address"));
        if (refused)
            QCOMPARE(r.text, QStringLiteral("文件超出上传大小限制"));
        // A file that is too large must be refused before the transfer starts, so the storage sees
        // no request at all.
        QCOMPARE(m_service->requestsTo(QStringLiteral("/bucket/a/b.png")).size(), refused ? 0 : 1);
    }

    // Without a readable size no limit applies; the transfer then fails on the missing file.
    void unreadableFileSize()
    {
        signWith(signature({{"sizeLimit", 1}}));
        // Nothing creates this file. A limit of 1 is set, so treating the unknown size as too
        // large would end in an InputError.
        const Result r = resultOf(upload(m_files.filePath(QStringLiteral("gone.png"))));
        QCOMPARE(r.kind, QStringLiteral("network"));
        QVERIFY(r.text != QStringLiteral("文件超出上传大小限制"));
    }

    void signedAddress_data()
    {
        QTest::addColumn<QString>("signedUrl");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // A full address with another scheme is an InputError; one without a host or scheme is an
        // APIError with code -1. The two cases have different texts.
        QTest::newRow("http") << "http://127.0.0.1/bucket/a" << "input" << "上传地址必须使用 HTTPS";
        QTest::newRow("ftp") << "ftp://files.example/a" << "input" << "上传地址必须使用 HTTPS";
        QTest::newRow("no host") << "https:///a" << "api" << "上传地址无效";
        QTest::newRow("empty") << "" << "api" << "上传地址无效";
        QTest::newRow("relative") << "/bucket/a" << "api" << "上传地址无效";
    }
    void signedAddress()
    {
        QFETCH(QString, signedUrl);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        signWith(signature({{"signedUrl", signedUrl}}));
        const Result r = resultOf(upload(fileOf(10)));
        QCOMPARE(r.kind, kind);
        QCOMPARE(r.text, text);
        if (kind == u"api")
            QCOMPARE(r.code, qint64(-1));
        QCOMPARE(m_service->requests().size(), 1); // the signing request only
    }

    // The transfer carries the file and the signer's headers, none of the service's.
    void transferRequest()
    {
        // Header values may be numbers or booleans in the JSON and must go out as their plain
        // text. The signer's Content-Type also has to win over the image/png passed to upload().
        const JSON headers = JSON::object({{"Content-Type", "image/webp"},
                                           {"x-oss-meta-count", 5},
                                           {"x-oss-meta-flag", true},
                                           {"x-oss-meta-ratio", 2.5}});
        signWith(signature({{"headers", headers}}));
        const QString path = fileOf(5000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const Result r = resultOf(upload(path));
        QCOMPARE(r.kind, QStringLiteral("address"));
        const QList<RecordedRequest> puts = m_service->requestsTo(QStringLiteral("/bucket/a/b.png"));
        QCOMPARE(puts.size(), 1);
        const RecordedRequest &put = puts[0];
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.query, QStringLiteral("sig=1"));
        // Compared with the file as read back from disk, so a lost, added or reordered byte fails
        // here.
        QCOMPARE(put.body, bytes);
        QCOMPARE(put.header("content-type"), QByteArray("image/webp"));
        QCOMPARE(put.header("x-oss-meta-count"), QByteArray("5"));
        QCOMPARE(put.header("x-oss-meta-flag"), QByteArray("true"));
        QCOMPARE(put.header("x-oss-meta-ratio"), QByteArray("2.5"));
        // The storage is a different host: the bearer token and the ids must stay with the
        // service. The failing header's name is shown as the message.
        for (const QByteArray name : {"accept", "authorization", "i-team-id", "i-project-id", "cookie"})
            QVERIFY2(!put.hasHeader(name), name.constData());
    }

    void mimeTypeWithoutSignerHeaders()
    {
        // Headers that are not an object are ignored rather than refused, and the type given to
        // upload() is sent instead.
        signWith(signature({{"headers", "not an object"}}));
        QCOMPARE(resultOf(upload(fileOf(3))).kind, QStringLiteral("address"));
        QCOMPARE(m_service->requestsTo(QStringLiteral("/bucket/a/b.png")).value(0).header("content-type"),
                 QByteArray("image/png"));
    }

    // A header from the service must not be able to end the header line or reframe the request.
    void unsafeSignerHeaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Sent as it stands, this value would end its line and start a second header, X-Injected.
        QTest::newRow("line break in value") << "x-oss-meta-a" << "1\r\nX-Injected: 1";
        QTest::newRow("blank in name") << "x oss" << "1";
        // The length must come from the body: the test file has 3 bytes, so a length of 1 would
        // leave two of them outside the request.
        QTest::newRow("framing") << "Content-Length" << "1";
    }
    void unsafeSignerHeaders()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        signWith(signature({{"headers", JSON::object({{name, value}})}}));
        const Result r = resultOf(upload(fileOf(3)));
        // One bad header makes the whole signed address invalid. It is not dropped quietly, and
        // the single request counted below is the signing one.
        QCOMPARE(r.kind, QStringLiteral("api"));
        QCOMPARE(r.text, QStringLiteral("上传地址无效"));
        QCOMPARE(m_service->requests().size(), 1);
    }

    void storageStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("unauthorized");
        QTest::newRow("403") << 403 << qint64(403) << false;
        QTest::newRow("500") << 500 << qint64(500) << false;
        // The storage host's 401 is not the user's session ending.
        QTest::newRow("401") << 401 << qint64(-1) << false;
    }
    void storageStatus()
    {
        QFETCH(int, status);
        QFETCH(qint64, code);
        QFETCH(bool, unauthorized);
        signWith(signature(), FakeReply::httpStatus(status, "<Error/>"));
        // The exception itself is needed here, because isUnauthorized() and describe() look at it;
        // resultOf() would keep only its values.
        std::exception_ptr error = runSyncError(upload(fileOf(10)));
        QCOMPARE(describe(error), QStringLiteral("上传失败：HTTP %1").arg(status));
        QCOMPARE(isUnauthorized(error), unauthorized);
        try {
            std::rethrow_exception(error);
        } catch (const APIError &e) {
            QCOMPARE(e.code(), code);
        } catch (...) {
            QFAIL("not an APIError");
        }
    }

    // The storage's answer counts against the answer limit like any other: one that passes it, as
    // announced or as it arrives, is cut off at once rather than left to run until the transfer's
    // time limit. A success status with an answer cut off is one that cannot be read; a failure
    // status stays what it says. At the limit, the answer is read, dropped, and the file stored.
    void storageAnswerLimit_data()
    {
        QTest::addColumn<QString>("shape"); // announced, unannounced, endless
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        const qint64 limit = storageLimit;
        // The limit is 3145728 bytes, and an answer of just that size must still count as read.
        QTest::newRow("at the limit") << "announced" << limit << 200 << "https://cdn.example.com/a/b.png";
        QTest::newRow("at the limit, unannounced") << "unannounced" << limit << 200 << "https://cdn.example.com/a/b.png";
        // An announced size can be judged from the header before the body comes; the unannounced
        // row can only be caught by counting bytes as they arrive.
        QTest::newRow("one byte over, announced") << "announced" << limit + 1 << 200 << unreadableText;
        QTest::newRow("one byte over, unannounced") << "unannounced" << limit + 1 << 200 << unreadableText;
        // The size is not used for an endless answer, so zero only fills the column.
        QTest::newRow("without end") << "endless" << qint64(0) << 200 << unreadableText;
        QTest::newRow("failure status without end") << "endless" << qint64(0) << 500 << "上传失败：HTTP 500";
    }
    void storageAnswerLimit()
    {
        QFETCH(QString, shape);
        QFETCH(qint64, size);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Starts as the endless answer and is replaced by one of fixed size for the other shapes.
        FakeReply storage = FakeReply::endless(status);
        if (shape != u"endless") {
            storage = FakeReply::raw(QByteArray(size, 'x'), status, "application/xml");
            if (shape == u"unannounced")
                storage = storage.unannounced();
        }
        signWith(signature(), storage);
        // Time-outs far off: an answer cut off for its size is told apart from one that timed out.
        TimeoutProfiles timeouts;
        timeouts.upload = {120s, 120s};
        // The small limit is given to the client as a whole, so it holds for the signing answer
        // too, which is far below it.
        const Result r = resultOf(upload(fileOf(10), QStringLiteral("common"), timeouts, storageLimit));
        QCOMPARE(r.text, text);
        if (text == unreadableText)
            QCOMPARE(r.code, qint64(-1));
        // Cutting an answer off must not lead to a second PUT, even though the file may already be
        // stored.
        QCOMPARE(m_service->requestsTo(QStringLiteral("/bucket/a/b.png")).size(), 1);
    }

    // A failed signing request is the service's answer: a 401 there does end the session.
    void signingFailure()
    {
        // The default kind signs through this route, so no other reply is needed: the upload must
        // end before it reaches the storage.
        m_service->on("GET", QStringLiteral("upload/public-token"), FakeReply::httpStatus(401));
        const std::exception_ptr error = runSyncError(upload(fileOf(10)));
        // The opposite of the storage's 401 in storageStatus(): this one comes from the service
        // that issued the session.
        QVERIFY(isUnauthorized(error));
        QCOMPARE(describe(error), QStringLiteral("登录已失效，请重新登录"));
    }

    // The signing request is a read: a connection lost after the service read it is asked once
    // more at most, then reported as lost; nothing goes to the storage.
    void signingDropped()
    {
        m_service->on("GET", QStringLiteral("upload/public-token"), FakeReply::drop());
        const std::exception_ptr error = runSyncError(upload(fileOf(10)));
        QCOMPARE(describe(error), QStringLiteral("网络连接已断开，请检查网络"));
        QVERIFY(isUncertain(error));
        // Keeps the event loop running, so a repeat sent late is still recorded before the
        // requests are counted.
        QTest::qWait(200);
        const qsizetype copies = m_service->requestsTo(QStringLiteral("upload/public-token")).size();
        QVERIFY2(copies >= 1 && copies <= 2, qPrintable(QString::number(copies)));
        // All recorded requests are signing requests, which shows that no PUT went out.
        QCOMPARE(m_service->requests().size(), copies);
    }

    // The storage read the whole file, then the connection went down before any answer. The
    // transfer is not sent again behind the caller's back (a second copy could be answered and
    // read as stored): one PUT, reported as the lost connection it was.
    void droppedTransferNotRepeated_data()
    {
        QTest::addColumn<qint64>("size");
        // An empty body is a case of its own: the request must still announce a length of 0 and
        // must not be repeated either.
        QTest::newRow("empty file") << qint64(0);
        QTest::newRow("small file") << qint64(5000);
        // 2 << 20 is 2097152 bytes.
        QTest::newRow("2 MB file") << qint64(2 << 20);
    }
    void droppedTransferNotRepeated()
    {
        QFETCH(qint64, size);
        signWith(signature());
        // The queued reply is used once, ahead of the standing one from signWith(). The first PUT
        // is dropped and a later one gets the normal 200, so an unwanted resend would succeed and
        // be noticed.
        m_service->enqueue("PUT", QStringLiteral("/bucket/a/b.png"), FakeReply::drop());
        const QString path = fileOf(size);
        const Result r = resultOf(upload(path));
        QCOMPARE(r.kind, QStringLiteral("network"));
        QCOMPARE(r.code, qint64(NetworkError::networkConnectionLost));
        QCOMPARE(r.text, QStringLiteral("网络连接已断开，请检查网络"));
        QTest::qWait(200); // a late resend would land here
        const QList<RecordedRequest> puts = m_service->requestsTo(QStringLiteral("/bucket/a/b.png"));
        QCOMPARE(puts.size(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Shows that the storage had received the complete file before the connection went down,
        // the case in which a resend could store it twice.
        QCOMPARE(puts[0].body, file.readAll());
        QCOMPARE(puts[0].header("content-length"), QByteArray::number(size));

        // The client stays usable: the next upload goes out on a fresh connection and is stored.
        QCOMPARE(resultOf(upload(path)).kind, QStringLiteral("address"));
        // Two in total: the dropped transfer and the new upload, each sent once.
        QCOMPARE(m_service->requestsTo(QStringLiteral("/bucket/a/b.png")).size(), 2);
    }

    void publicAddress_data()
    {
        QTest::addColumn<JSON>("host");
        QTest::addColumn<JSON>("key");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // Slashes at the end of the host are cut and a single one joins it to the key.
        QTest::newRow("trailing slashes") << JSON("https://cdn.example.com///") << JSON("a/b.png") << "address"
                                          << "https://cdn.example.com/a/b.png";
        // The key is kept as it is, so its own slash follows the joining one and the address has
        // two. Removing it would name a different object.
        QTest::newRow("key with slash") << JSON("https://cdn.example.com") << JSON("/a.png") << "address"
                                        << "https://cdn.example.com//a.png";
        QTest::newRow("numeric key") << JSON("https://cdn.example.com") << JSON(42) << "address"
                                     << "https://cdn.example.com/42";
        QTest::newRow("no host") << JSON() << JSON("a.png") << "input" << "上传响应缺少文件地址";
        // Once its slashes are cut this host is empty, so it counts as missing, just like a null
        // host or an empty key.
        QTest::newRow("host only slashes") << JSON("//") << JSON("a.png") << "input" << "上传响应缺少文件地址";
        QTest::newRow("no key") << JSON("https://cdn.example.com") << JSON("") << "input" << "上传响应缺少文件地址";
    }
    void publicAddress()
    {
        QFETCH(JSON, host);
        QFETCH(JSON, key);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        JSON data = signature();
        // set() overwrites the defaults from signature(), so each row decides both parts, null
        // included.
        data.set(QStringLiteral("host"), host);
        data.set(QStringLiteral("objectKey"), key);
        signWith(data);
        const Result r = resultOf(upload(fileOf(10)));
        QCOMPARE(r.kind, kind);
        QCOMPARE(r.text, text);
    }
};

// Follows the class because the .moc include after it needs the full definition of TestUpload.
MIRAVEL_TEST_MAIN(TestUpload, QCoreApplication)
#include "tst_Upload.moc"
