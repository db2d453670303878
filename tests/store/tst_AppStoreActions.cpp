/*
 * Checks what AppStore::action does with a submission, from the decision to send it to the
 * receipt, notice, alert and completion that follow. A receipt is stored under a key made of
 * workspace, route ids and request path; an action reads it to decide whether to send, replaces it
 * when it sends, and writes the outcome onto it. Most tests build a Setup, which scripts one reply
 * for the submissions, call action() and wait until the store is idle. Where the order matters,
 * the reply is held at the fake service, the state is changed, and only then is it released. One
 * test makes the same checks for a creation submitted through InspirationStore.
 */
#include "support/RunSync.h"
#include "support/NeverSentAddress.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/APIClient.h"
#include "store/InspirationStore.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The four paths behave differently. The first two are generations, held back by a running job;
// the extraction has a label and a receipt but is not held back by one that is merely pending; the
// update has no label and so leaves no receipt.
const QString generate = QStringLiteral("workspace/materials/generate");
const QString generateVideo = QStringLiteral("workspace/storyboards/generate-video");
const QString extract = QStringLiteral("workspace/storyboards/extract");
const QString update = QStringLiteral("workspace/project/update");

const Route materialPage(Screen::material, QStringLiteral("p1"), QStringLiteral("e2"), QStringLiteral("m3"));
// Needs more than 32 bits, but is far below 2^53, so it survives exactly when a test reads it back
// as a double.
constexpr qint64 submitted = 1700000000123;

// Every request answers `reply`; workspace bindings get empty successes.
void answerAll(FakeService &service, const FakeReply &reply)
{
    // The handler outlives this call, so it holds its own copy of the reply. Only POST requests
    // get it: a held or failing reply then hits the submission under test and not the loads that
    // follow the choice of a workspace.
    service.onAny([reply](const RecordedRequest &request) {
        if (request.method == "POST")
            return reply;
        return FakeReply::envelope(JSON::object({{"list", JSON::array()}}));
    });
}

// Picks the submissions out of the recorded requests, in the order of arrival, so that the reads
// of a workspace do not disturb the counts.
QList<RecordedRequest> posts(const FakeService &service)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : service.requests()) {
        if (request.method == "POST")
            found.append(request);
    }
    return found;
}

// Page data in which a version is still being processed. It stands for a job the page knows of
// although no receipt was stored for it.
JSON runningVersions()
{
    return JSON::object({{"versions", JSON::array({JSON::object({{"id", "v1"}, {"status", "processing"}})})}});
}

} // namespace

// Lets a FakeReply be a column of test data. It has to stand outside the class and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(FakeReply)

class TestAppStoreActions final : public QObject {
    Q_OBJECT

    struct Setup {
        // The order of these members matters. They are initialised from top to bottom: the other
        // two are made from the fixture, and the reference may point into `own`. They are
        // destroyed in reverse, so an own store goes before the fixture it depends on.
        StoreFixture fixture{QStringLiteral("T")};
        std::unique_ptr<AppStore> own; // a store whose requests give up sooner than the fixture's
        AppStore &store;

        // `idle`: how long a request waits for a silent service; zero keeps the fixture's.
        explicit Setup(const FakeReply &reply, std::chrono::milliseconds idle = 0ms)
            : own(idle > 0ms ? fixture.quickStore(idle) : nullptr), store(own ? *own : fixture.store())
        {
            // Clock and replies are set before the workspace is selected, because that call
            // already sends requests, and before any action stamps a receipt.
            fixture.setClock(submitted);
            answerAll(fixture.service(), reply);
            store.selectTeam(JSON::object({{"id", "7"}}));
        }
        // Builds the key with the store's own scope(), for the workspace "7" selected above. The
        // result stays that of workspace 7 even after a test has moved the store to another one.
        QString key(const QString &path, const Route &route = materialPage) const
        {
            return AppStore::scope(route, QStringLiteral("7")) + path;
        }
        // Places a receipt directly, as if left by an earlier action, without sending anything.
        void save(const QString &key, const JSON &receipt) { store.saveReceipt(key, receipt); }
        // False if the store is still busy when the waiting time runs out, so callers have to
        // check the result.
        bool idle() { return StoreFixture::waitFor([this] { return !store.busy(); }); }
    };

private slots:
    // An action started during another is ignored completely: no receipt, no notice, no request. A
    // generation is used for the second call because it would leave a "submitting" receipt if it
    // got through.
    void busyLeavesNoTrace()
    {
        Setup setup(FakeReply::held());
        AppStore &store = setup.store;
        store.action(update, JSON::object(), materialPage, JSON::object(), nullptr, {});
        QVERIFY(store.busy());
        // The request has to have arrived before it can be released. Without this wait, release()
        // could find nothing to answer.
        QVERIFY(StoreFixture::waitFor([&] { return setup.fixture.service().heldCount() == 1; }));

        store.action(generate, JSON::object(), materialPage, JSON::object(), nullptr, {});
        QVERIFY(store.receipts().isEmpty());
        QCOMPARE(store.notice(), std::nullopt);
        setup.fixture.service().release(FakeReply::envelope(JSON::object()));
        QVERIFY(setup.idle());
        QCOMPARE(posts(setup.fixture.service()).size(), 1);
        // The notice is that of the first action, which was answered with success.
        QCOMPARE(store.notice(), QStringLiteral("操作成功"));
    }

    void generationGuard_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored"); // status of the stored receipt; empty: none
        QTest::addColumn<bool>("running");   // the page lists a running version
        QTest::addColumn<bool>("sent");

        QTest::newRow("first") << generate << "" << false << true;
        QTest::newRow("after failed") << generate << "failed" << false << true;
        QTest::newRow("after completed") << generate << "completed" << false << true;
        // An unconfirmed generation may be running and charged: not sent again until the
        // item's data has been read since.
        QTest::newRow("after unknown") << generate << "unknown" << false << false;
        QTest::newRow("after unknown video") << generateVideo << "unknown" << false << false;
        QTest::newRow("after unknown, data read since") << generate << "unknown settled" << false << true;
        QTest::newRow("submitting") << generate << "submitting" << false << false;
        QTest::newRow("pending") << generate << "pending" << false << false;
        QTest::newRow("processing") << generateVideo << "processing" << false << false;
        QTest::newRow("running version") << generateVideo << "" << true << false;
        // Both reasons for holding back a generation are present here, a pending receipt and a
        // running version, and the extraction is still sent.
        QTest::newRow("not a generation") << extract << "pending" << true << true;
    }

    void generationGuard()
    {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QFETCH(bool, running);
        QFETCH(bool, sent);

        Setup setup(FakeReply::envelope(JSON::object({{"taskStatus", "processing"}})));
        AppStore &store = setup.store;
        // The word "settled" is an addition of the test rows: "unknown settled" is split into the
        // status "unknown" and a flag set below. The time 5 differs from the clock's, so a
        // replaced receipt can be told from the old one.
        JSON earlier = JSON::object({{"label", "旧"}, {"status", stored.section(u' ', 0, 0)}, {"submittedAt", 5}});
        if (stored.endsWith(u" settled"))
            earlier.set(QStringLiteral("settled"), JSON(true));
        if (!stored.isEmpty())
            setup.save(setup.key(path), earlier);

        // The page data is the other source the guard looks at; in the row "running version" it
        // alone stops the action, as no receipt is stored.
        store.action(path, JSON::object(), materialPage, running ? runningVersions() : JSON::object(), nullptr, {});
        if (!sent) {
            // A refusal is complete when action() returns. The notice is there, the store is not
            // busy and the earlier receipt is unchanged, so a later read can still settle it.
            QCOMPARE(store.notice(), QStringLiteral("生成任务已提交，请等待结果"));
            QVERIFY(!store.busy());
            QCOMPARE(store.receipts().value(setup.key(path)), stored.isEmpty() ? JSON() : earlier);
            QVERIFY(setup.idle());
            QVERIFY(posts(setup.fixture.service()).isEmpty());
            return;
        }
        // Replaced at once by a new submission.
        QCOMPARE(store.receipts().value(setup.key(path)).text(u"status"), QStringLiteral("submitting"));
        QCOMPARE(store.receipts().value(setup.key(path)).number(u"submittedAt"), double(submitted));
        QVERIFY(setup.idle());
        QCOMPARE(posts(setup.fixture.service()).size(), 1);
    }

    // Each row pairs one answer with all its traces: the receipt's status, the notice, the error
    // text and the session. An empty error column also means that the completion is called.
    void outcome_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("status"); // of the receipt afterwards; empty: none stored
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("error"); // the failure's text; "*": any
        QTest::addColumn<bool>("signedOut");

        const auto answer = [](const JSON &data) { return FakeReply::envelope(data); };
        const auto withStatus = [](const char *status) {
            return FakeReply::envelope(JSON::object({{"taskStatus", status}, {"versionId", "v9"}}));
        };
        // A generation that is accepted without a status counts as "pending".
        QTest::newRow("generation without status") << generate << answer(JSON::object({{"versionId", "v9"}}))
                                                    << "pending" << "素材图片生成 已提交，等待后台处理" << ""
                                                    << false;
        QTest::newRow("video processing") << generateVideo << withStatus("processing") << "processing"
                                          << "分镜视频生成 已提交，等待后台处理" << "" << false;
        QTest::newRow("generation completed") << generate << withStatus("completed") << "completed"
                                              << "素材图片生成 已完成" << "" << false;
        QTest::newRow("generation failed") << generate << withStatus("failed") << "failed"
                                           << "素材图片生成 失败，请查看原因" << "" << false;
        // The status expected when the answer names none depends on the path: "processing" for the
        // analysis, "completed" for both extractions.
        QTest::newRow("analyze") << QStringLiteral("workspace/project/analyze") << answer(JSON::object())
                                 << "processing" << "剧本解析 已提交，等待后台处理" << "" << false;
        QTest::newRow("extract materials") << QStringLiteral("workspace/materials/extract-episode")
                                           << answer(JSON::object()) << "completed" << "剧集素材提取 已完成" << ""
                                           << false;
        // The answer says "failed", yet "completed" is expected: for an extraction the status in
        // the answer is not consulted.
        QTest::newRow("extract storyboards") << extract << answer(JSON::object({{"taskStatus", "failed"}}))
                                             << "completed" << "分镜提取 已完成" << "" << false;
        QTest::newRow("unlabelled") << update << answer(JSON::object()) << "" << "操作成功" << "" << false;
        QTest::newRow("HTTP 500") << generate << FakeReply::httpStatus(500) << "failed" << ""
                                  << "请求失败（HTTP 500）" << false;
        QTest::newRow("unlabelled 500") << update << FakeReply::httpStatus(500) << "" << ""
                                        << "请求失败（HTTP 500）" << false;
        // An unknown outcome raises a notice naming the operation, not an alert.
        QTest::newRow("dropped") << generate << FakeReply::drop() << "unknown" << "素材图片生成 结果尚未确认，请刷新查看"
                                 << "*" << false;
        // The service answered with success, but what it said cannot be read: it may have taken the
        // job, so the outcome is unknown, not a refusal.
        const QString unreadable = QStringLiteral("服务器返回格式不正确，请检查接口地址");
        QTest::newRow("HTML page") << generate << FakeReply::raw("<html>网关</html>", 200, "text/html") << "unknown"
                                   << "素材图片生成 结果尚未确认，请刷新查看" << unreadable << false;
        // The body stops in the middle of a string, as if the connection had ended early. The
        // beginning already says code 0, so the service may well have taken the job.
        QTest::newRow("cut answer") << generateVideo << FakeReply::raw("{\"code\":0,\"data\":{\"versionId\":\"v")
                                    << "unknown" << "分镜视频生成 结果尚未确认，请刷新查看" << unreadable << false;
        // The byte 0xFF cannot occur in UTF-8, while the text around it is well-formed JSON. The
        // answer has to be refused as a whole instead of being read with a replaced character.
        QTest::newRow("invalid UTF-8") << generate << FakeReply::raw("{\"code\":0,\"data\":{\"a\":\"\xff\"}}")
                                       << "unknown" << "素材图片生成 结果尚未确认，请刷新查看" << unreadable << false;
        QTest::newRow("no business code") << QStringLiteral("workspace/project/analyze")
                                          << FakeReply::json(JSON::object({{"data", JSON::object()}})) << "unknown"
                                          << "剧本解析 结果尚未确认，请刷新查看" << "响应缺少业务状态码" << false;
        QTest::newRow("success without data") << extract << FakeReply::json(JSON::object({{"code", 0}})) << "unknown"
                                              << "分镜提取 结果尚未确认，请刷新查看" << "响应缺少 data" << false;
        // Here the service itself says no in a readable answer, so the outcome is known: "failed",
        // with the service's own text as the alert.
        QTest::newRow("refused") << generate << FakeReply::envelope(JSON(), 400, QStringLiteral("积分不足"))
                                 << "failed" << "" << "积分不足" << false;
        // An expired session is a refusal as well, and in addition signs the store out. The
        // receipt is expected to survive that.
        QTest::newRow("expired") << generateVideo << FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已过期"))
                                 << "failed" << "" << "登录已过期" << true;
    }

    void outcome()
    {
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(QString, status);
        QFETCH(QString, notice);
        QFETCH(QString, error);
        QFETCH(bool, signedOut);

        Setup setup(reply);
        AppStore &store = setup.store;
        const JSON body = JSON::object({{"prompt", "雨夜"}});
        // Empty until the completion runs, so it tells a completion that was never called from one
        // called with an empty answer.
        std::optional<JSON> received;
        store.action(path, body, materialPage, JSON::object(), this, [&](JSON answer) { received = answer; });
        QVERIFY(setup.idle());

        const QList<RecordedRequest> sent = posts(setup.fixture.service());
        // A submission reaches the service once, a dropped connection included.
        QCOMPARE(sent.size(), 1);
        // Path, body and the two id headers must match what was passed in: the project id comes
        // from the route, the workspace id from the store.
        QCOMPARE(sent[0].apiPath(), path);
        QCOMPARE(sent[0].json(), body);
        QCOMPARE(sent[0].header("i-team-id"), "7");
        QCOMPARE(sent[0].header("i-project-id"), "p1");

        // For a path without label nothing is stored and the lookup gives an empty value, whose
        // status reads as "". This lets the rows without a receipt use the same comparison.
        const JSON receipt = store.receipts().value(setup.key(path));
        QCOMPARE(receipt.text(u"status"), status);
        if (!status.isEmpty())
            QCOMPARE(receipt.text(u"label").isEmpty(), false);
        QCOMPARE(store.notice().value_or(QString()), notice);
        QCOMPARE(received.has_value(), error.isEmpty());
        // A failure's text goes to the receipt of a labelled path, and to an alert unless the
        // outcome is unknown: the receipt and the notice tell that one.
        const bool unknown = status == u"unknown";
        QCOMPARE(store.error().has_value(), !error.isEmpty() && !unknown);
        if (!error.isEmpty()) {
            // The dereference relies on the comparison of store.error() above: a failed QCOMPARE
            // leaves the test, so an alert is present whenever the outcome is not unknown.
            const QString text = unknown ? receipt.text(u"error") : *store.error();
            if (error == u"*")
                QVERIFY(!text.isEmpty());
            else
                QCOMPARE(text, error);
            // The receipt and the alert carry the same text. Where no receipt is stored, its error
            // reads as an empty string.
            QCOMPARE(receipt.text(u"error"), status.isEmpty() ? QString() : text);
        }
        QCOMPARE(store.token().isEmpty(), signedOut);
    }

    // A gateway's 502 or 504 may have lost the answer of a service that took the charged work: the
    // outcome is unknown and the next press is held back until a later read settles it. Every
    // other failure status is a refusal. An unknown outcome is told by the receipt and a notice,
    // never by an alert saying that the request failed.
    void failureStatusOfAGeneration_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error"); // the receipt's; "*": any
        QTest::addColumn<bool>("sentAgain");

        const QString unreadable = QStringLiteral("服务器返回格式不正确，请检查接口地址");
        const QString timedOut = QStringLiteral("请求超时，请检查网络后重试");
        // An HTML page with status 200, which looks like success to HTTP but holds nothing the
        // client can read.
        const FakeReply html = FakeReply::raw("<html>网关</html>", 200, "text/html");
        QTest::newRow("video 500") << generateVideo << FakeReply::httpStatus(500) << "failed"
                                   << "请求失败（HTTP 500）" << true;
        QTest::newRow("video 502") << generateVideo << FakeReply::httpStatus(502) << "unknown"
                                   << "请求失败（HTTP 502）" << false;
        QTest::newRow("video 503") << generateVideo << FakeReply::httpStatus(503) << "failed"
                                   << "请求失败（HTTP 503）" << true;
        QTest::newRow("video 504") << generateVideo << FakeReply::httpStatus(504) << "unknown"
                                   << "请求失败（HTTP 504）" << false;
        QTest::newRow("video 400") << generateVideo << FakeReply::httpStatus(400) << "failed"
                                   << "请求失败（HTTP 400）" << true;
        QTest::newRow("video unreadable 2xx") << generateVideo << html << "unknown" << unreadable << false;
        QTest::newRow("video dropped") << generateVideo << FakeReply::drop() << "unknown" << "*" << false;
        QTest::newRow("video time-out") << generateVideo << FakeReply::held() << "unknown" << timedOut << false;
        QTest::newRow("material 500") << generate << FakeReply::httpStatus(500) << "failed"
                                      << "请求失败（HTTP 500）" << true;
        // The page in the body makes no difference: the status 502 decides, and the text names the
        // status instead of calling the answer unreadable.
        QTest::newRow("material 502") << generate << FakeReply::httpStatus(502, "<html>Bad Gateway</html>")
                                      << "unknown" << "请求失败（HTTP 502）" << false;
        QTest::newRow("material 504") << generate << FakeReply::httpStatus(504) << "unknown"
                                      << "请求失败（HTTP 504）" << false;
        QTest::newRow("material 503") << generate << FakeReply::httpStatus(503) << "failed"
                                      << "请求失败（HTTP 503）" << true;
        QTest::newRow("material unreadable 2xx") << generate << html << "unknown" << unreadable << false;
        QTest::newRow("material dropped") << generate << FakeReply::drop() << "unknown" << "*" << false;
        QTest::newRow("material time-out") << generate << FakeReply::held() << "unknown" << timedOut << false;
        // The service itself answered, whatever number it chose.
        QTest::newRow("material, service code 502") << generate << FakeReply::envelope(JSON(), 502, "上游错误")
                                                    << "failed" << "上游错误" << true;
        // An extraction with an unknown outcome is held back like a generation, although a pending
        // one would not be.
        QTest::newRow("extraction 502") << extract << FakeReply::httpStatus(502) << "unknown"
                                        << "请求失败（HTTP 502）" << false;
        QTest::newRow("extraction 504") << extract << FakeReply::httpStatus(504) << "unknown"
                                        << "请求失败（HTTP 504）" << false;
    }

    // Presses twice with the same reply. The first press shows how the failure is classified, the
    // second whether that classification keeps the next submission from being sent.
    void failureStatusOfAGeneration()
    {
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(bool, sentAgain);

        // Only a time-out row waits for the client to give up.
        Setup setup(reply, reply.mode == FakeReply::Mode::hold ? 1500ms : 0ms);
        AppStore &store = setup.store;
        bool called = false;
        const auto press = [&] {
            store.action(path, JSON::object(), materialPage, JSON::object(), this, [&](JSON) { called = true; });
        };
        // Records changes of the alert, not just its final state, so an alert that appeared and
        // was cleared again would also be noticed.
        QSignalSpy alerts(&store, &AppStore::errorChanged);
        press();
        QVERIFY(setup.idle());
        const JSON receipt = store.receipts().value(setup.key(path));
        QCOMPARE(receipt.text(u"status"), status);
        if (error == u"*")
            QVERIFY(!receipt.text(u"error").isEmpty());
        else
            QCOMPARE(receipt.text(u"error"), error);
        if (status == u"failed") {
            QCOMPARE(store.error(), receipt.text(u"error"));
        } else {
            QCOMPARE(store.error(), std::nullopt);
            QVERIFY(alerts.isEmpty());
        }
        QVERIFY(!called);

        // Cleared so that a notice found below can come only from the second press.
        store.setNotice(std::nullopt);
        press();
        QVERIFY(setup.idle());
        // Sent again means two requests and no notice, since the second attempt fails with an
        // alert like the first. Held back means the count stays at one and a notice explains why.
        QCOMPARE(posts(setup.fixture.service()).size(), sentAgain ? 2 : 1);
        QCOMPARE(store.notice().has_value(), !sentAgain);
    }

    // A charged press that never left the machine (nothing listens at the address, or what answers
    // there speaks no TLS) failed, whatever it was: its cause is told, nothing is held as
    // unconfirmed, and the next press is sent. A production generation and an inspiration creation
    // alike, each pressed twice.
    void aChargedPressThatNeverLeftFailed_data()
    {
        QTest::addColumn<bool>("creation");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("error");
        for (const bool creation : {false, true}) {
            // Every way is run for both kinds of press, so the rows are the product of the two
            // loops.
            for (const NeverSentAddress::Way &way : NeverSentAddress::ways())
                QTest::addRow("%s, %s", creation ? "creation" : "generation", way.name)
                    << creation << way.listening << way.error;
        }
    }
    void aChargedPressThatNeverLeftFailed()
    {
        QFETCH(bool, creation);
        QFETCH(bool, listening);
        QFETCH(QString, error);

        const NeverSentAddress nowhere(listening);
        const QUrl address = nowhere.url();
        StoreFixture fixture;
        AppStore::Dependencies dependencies = fixture.dependencies();
        // Each client the store asks for is directed to the dead address, whatever address it
        // passes; the token is handed on. The address is captured by value because the factory is
        // kept in the dependencies.
        dependencies.makeClient = [address](QUrl, QString token) { return APIClient::create(address, token); };
        AppStore store(dependencies, QStringLiteral("T"));
        InspirationStore &inspiration = *store.inspiration();
        const QString key = AppStore::scope(materialPage, QStringLiteral("7")) + generateVideo;
        if (creation) {
            // The binding's own loads fail the same way; the workspace is bound all the same.
            inspiration.bind(QStringLiteral("7"));
            // The loads of the binding are let run out first, so that the failures seen below
            // belong to the press. The long limit allows for repeated connection attempts.
            QVERIFY(StoreFixture::waitFor([&] { return !inspiration.loading(); }, 60000));
        } else {
            store.selectTeam(JSON::object({{"id", "7"}}));
        }

        // The second press is the real test: it starts only if the first one left nothing behind
        // that counts as unconfirmed.
        for (int press = 1; press <= 2; ++press) {
            const int before = nowhere.connections();
            if (creation) {
                const JSON input = JSON::object(
                    {{"prompt", "一只猫"}, {"modelId", "m1"}, {"options", JSON::object({{"size", "1:1"}})}});
                inspiration.submit(QStringLiteral("image"), input, nullptr, {});
                // Asked straight after submit(). A creation held back as uncertain would not make
                // the store busy, and the wait below would then pass without anything having been
                // tried.
                QVERIFY2(inspiration.busy(), "the press was refused");
                QVERIFY(StoreFixture::waitFor([&] { return !inspiration.busy(); }, 60000));
                QVERIFY(!inspiration.uncertain());
                // The doubt would also be stored under this key for workspace 7 and return at the
                // next start, so the preference is checked besides the getter. A missing entry
                // reads as false.
                QCOMPARE(fixture.settings().value(QStringLiteral("inspiration_uncertain:7")).toBool(), false);
                QCOMPARE(inspiration.error(), std::optional<QString>(error));
            } else {
                // Removes the alert of the first press, so the comparison below cannot be
                // satisfied by an old text.
                store.setError(std::nullopt);
                store.action(generateVideo, JSON::object(), materialPage, JSON::object(), this, [](JSON) {});
                QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }, 60000));
                QCOMPARE(store.receipts().value(key).text(u"status"), QStringLiteral("failed"));
                QCOMPARE(store.receipts().value(key).text(u"error"), error);
                QCOMPARE(store.error(), error);
                QCOMPARE(store.notice(), std::nullopt);
            }
            // With a listener present, a growing count proves that the press really tried to
            // connect and was not turned away beforehand. Without one there is nothing to count.
            if (listening)
                QVERIFY(nowhere.connections() > before); // Qt may try the handshake more than once
        }
    }

    // An unconfirmed generation keeps how many reads had left when its outcome became unknown,
    // and loses the count once a later read settles it.
    void unconfirmedGenerationCountsEarlierReads()
    {
        // Status 504 leaves the outcome of a generation unknown, which is the state this test
        // needs.
        Setup setup(FakeReply::httpStatus(504));
        AppStore &store = setup.store;
        // Two reads are started before the submission. They may carry data from before the job
        // existed, so neither can say what became of it; the receipt therefore notes the count 2.
        store.startRead();
        store.startRead();
        store.action(generateVideo, JSON::object(), materialPage, JSON::object(), nullptr, {});
        QVERIFY(setup.idle());
        const QString key = setup.key(generateVideo);
        QCOMPARE(store.receipts().value(key).number(u"readsBefore"), 2.0);

        // The data handed over belongs to read number 2, which is not later than the noted count
        // of 2. The receipt must stay as it is.
        store.reconcileTasks(materialPage, JSON::object(), 2);
        QCOMPARE(store.receipts().value(key).number(u"readsBefore"), 2.0);
        // startRead() supplies the number of a read begun after the outcome became unknown, so its
        // data settles the receipt. The count has then served its purpose and is removed.
        store.reconcileTasks(materialPage, JSON::object(), store.startRead());
        QVERIFY(store.receipts().value(key).flag(u"settled"));
        QVERIFY(!store.receipts().value(key).has(u"readsBefore"));
    }

    // The outcome is written onto this call's own receipt, whatever was stored meanwhile.
    void copyRule()
    {
        Setup setup(FakeReply::held());
        AppStore &store = setup.store;
        const QString key = setup.key(generate);
        store.action(generate, JSON::object(), materialPage, JSON::object(), nullptr, {});
        // The answer must still be outstanding while the stored receipt is changed below.
        QVERIFY(StoreFixture::waitFor([&] { return setup.fixture.service().heldCount() == 1; }));
        // Plays another writer that alters the same receipt during the request. None of these
        // three additions may be found in the result.
        setup.save(key, store.receipts().value(key).merging({{"progress", 50}, {"extra", 1}, {"taskId", "old"}}));

        setup.fixture.service().release(FakeReply::envelope(
            JSON::object({{"versionId", "v2"}, {"progress", JSON()}, {"error", "部分失败"}, {"taskStatus", "pending"}})));
        QVERIFY(setup.idle());
        // The result is the receipt as submitted plus what the answer said. The version id and the
        // error are taken over and the status comes from taskStatus; the null progress adds no
        // key, and the 50, the extra field and the old task id are gone.
        QCOMPARE(store.receipts().value(key),
                 JSON::object({{"label", "素材图片生成"},
                               {"status", "pending"},
                               {"submittedAt", JSON(submitted)},
                               {"versionId", "v2"},
                               {"error", "部分失败"}}));
    }

    void earlierStoryboards_data()
    {
        QTest::addColumn<JSON>("data");
        QTest::addColumn<JSON>("expected"); // null: no key

        // Three entries, of which two ids are expected: "s1" and one empty string. The plain text
        // "x" and the entry without an id thus do not both add one.
        const JSON two = JSON::object({{"list", JSON::array({JSON::object({{"id", "s1"}}), "x",
                                                             JSON::object({{"title", "无编号"}})})}});
        QTest::newRow("listed") << JSON::object({{"storyboards", two}}) << JSON::array({"s1", ""});
        // An empty list is recorded as an empty array. That says there were no storyboards before,
        // which differs from not knowing.
        QTest::newRow("none yet") << JSON::object({{"storyboards", JSON::object({{"list", JSON::array()}})}})
                                  << JSON::array();
        // The list is present but came with an error, so it cannot be relied on and no key is
        // written.
        QTest::newRow("list failed") << JSON::object({{"storyboards", two}, {"storyboardsError", "失败"}}) << JSON();
        QTest::newRow("no list") << JSON::object() << JSON();
    }

    void earlierStoryboards()
    {
        QFETCH(JSON, data);
        QFETCH(JSON, expected);

        // The reply is held so that the receipt can be read as it was at sending time, before any
        // outcome is written onto it.
        Setup setup(FakeReply::held());
        const Route episode(Screen::episode, "p1", "e2");
        setup.store.action(extract, JSON::object(), episode, data, nullptr, {});
        const JSON receipt = setup.store.receipts().value(setup.key(extract, episode));
        QCOMPARE(receipt[u"beforeStoryboardIds"], expected);
        // Reading a missing key gives null too, so has() is needed to show that the key is absent
        // and not stored with a null value.
        QCOMPARE(receipt.has(u"beforeStoryboardIds"), !expected.isNull());
        // The request is answered before the test ends, so the store is not torn down in the
        // middle of an action.
        QVERIFY(StoreFixture::waitFor([&] { return setup.fixture.service().heldCount() == 1; }));
        setup.fixture.service().releaseAll(FakeReply::envelope(JSON::object()));
        QVERIFY(setup.idle());
    }

    // The completion is tied to the object passed as context. Once that object is gone the
    // completion must not run, since what it refers to may be gone with it; the receipt is written
    // regardless.
    void afterNeedsItsContext()
    {
        Setup setup(FakeReply::held());
        AppStore &store = setup.store;
        auto page = std::make_unique<QObject>();
        bool called = false;
        store.action(generate, JSON::object(), materialPage, JSON::object(), page.get(), [&](JSON) { called = true; });
        QVERIFY(StoreFixture::waitFor([&] { return setup.fixture.service().heldCount() == 1; }));
        // Destroyed after the request has arrived and before its answer, as when a page is closed
        // during a submission.
        page.reset();
        setup.fixture.service().release(FakeReply::envelope(JSON::object({{"taskStatus", "pending"}})));
        QVERIFY(setup.idle());
        QVERIFY(!called);
        // The write itself stands.
        QCOMPARE(store.receipts().value(setup.key(generate)).text(u"status"), QStringLiteral("pending"));

        // Without a context the completion always runs, while busy is still set.
        bool busyInside = false;
        // Replaces the held reply, so that the next action is answered at once.
        answerAll(setup.fixture.service(), FakeReply::envelope(JSON::object()));
        store.action(update, JSON::object(), materialPage, JSON::object(), nullptr,
                     [&](JSON) { busyInside = store.busy(); });
        QVERIFY(setup.idle());
        QVERIFY(busyInside);
    }

    // A write that outlives its session or workspace keeps its receipt, but its notice and its
    // completion do not reach whoever came after.
    void lateSuccessStaysWithItsSession_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("status"); // of the receipt afterwards; empty: none stored
        QTest::newRow("generation, signed out") << generate << "signOut" << "pending";
        QTest::newRow("unlabelled, signed out") << update << "signOut" << "";
        QTest::newRow("generation, other workspace") << generate << "switch" << "pending";
    }
    void lateSuccessStaysWithItsSession()
    {
        // The reply is held while the session or the workspace changes, so the success arrives at
        // a store that has moved on.
        QFETCH(QString, path);
        QFETCH(QString, meanwhile);
        QFETCH(QString, status);

        Setup setup(FakeReply::held());
        AppStore &store = setup.store;
        FakeService &service = setup.fixture.service();
        bool called = false;
        store.action(path, JSON::object(), materialPage, JSON::object(), nullptr, [&](JSON) { called = true; });
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        if (meanwhile == u"switch") {
            // Workspace 7 is missing from this list, so reloading the list makes the store move to
            // 8 while the write of 7 is still under way.
            service.enqueue("GET", QStringLiteral("team/list"),
                            FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "8"}})})}})));
            runSync(store.reloadTeams());
            QCOMPARE(store.teamID(), QStringLiteral("8"));
        } else {
            store.reset();
        }
        service.release(FakeReply::envelope(JSON::object({{"taskStatus", "pending"}})));
        QVERIFY(setup.idle());
        // Gives a notice or completion that comes late the chance to show up; checked at once, its
        // absence would prove little.
        QTest::qWait(20);
        QCOMPARE(store.notice(), std::nullopt);
        QVERIFY(!called);
        // The key still names workspace 7. The generation's receipt has to be found there with the
        // answer's status, not under the workspace selected since.
        QCOMPARE(store.receipts().value(setup.key(path)).text(u"status"), status);
    }

    // The screen is not part of the key: the project and global pages share receipts.
    void keyIgnoresScreen()
    {
        // An empty success is enough here, because only the key of the receipt is examined, not
        // its status.
        Setup setup(FakeReply::envelope(JSON::object()));
        const QString analyze = QStringLiteral("workspace/project/analyze");
        setup.store.action(analyze, JSON::object(), Route(Screen::global, "p1"), JSON::object(), nullptr, {});
        QVERIFY(setup.idle());
        // The global page has just a project id, so the places of the two other ids stay empty and
        // the colons stand together: "operation:7:p1:::" and then the path.
        QCOMPARE(setup.store.receipts().keys(), QStringList{QStringLiteral("operation:7:p1:::") + analyze});
        // The receipt was stored from the global page and is looked up with the key of the project
        // page. If the screen entered the key, a job started on one page would be unknown to the
        // other.
        QCOMPARE(setup.key(analyze, Route(Screen::project, "p1")), setup.store.receipts().keys().first());
    }
};

MIRAVEL_TEST_MAIN(TestAppStoreActions, QCoreApplication)
#include "tst_AppStoreActions.moc"
