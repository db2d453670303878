/*
 * Drives submit(), acknowledgeUncertain() and agentAction() of an InspirationStore against a fake
 * HTTP service, then checks the requests that arrived, the store's state and one persisted
 * setting. That setting marks a creation whose outcome is unknown: it turns true when a submission
 * starts and goes back to false once the service gives a definite answer or the user acknowledges
 * it. Tests first bind workspace 7 and clear the request log, so that the counts and paths
 * compared later belong to the action alone. Held replies freeze the store between two requests,
 * which makes the state in between observable. The data functions supply rows to the test slot of
 * the same name.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/APIClient.h"
#include "store/InspirationStore.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The suffix is the workspace id, so it has to match the "7" that bindLoaded binds. Tests read and
// write this setting directly to see what survives outside the store.
const QString uncertainKey = QStringLiteral("inspiration_uncertain:7");
// The whole text is compared with store.error(), so a wording change in the store needs the same
// change here.
const QString unconfirmed = QStringLiteral("提交结果尚未确认，请先刷新历史记录核对，避免重复生成和扣费。");


// Binds workspace 7 with empty lists and forgets the binding's requests.
void bindLoaded(StoreFixture &fixture, InspirationStore &store)
{
    // The replies have to be in place before bind, because binding starts the loads that they
    // answer. Clearing the log comes last, once loading has ended; any earlier and a late load
    // request would be counted against the test.
    fixture.answerWorkspaceLoads();
    store.bind(QStringLiteral("7"));
    QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
    fixture.service().clearRequests();
}

// Carries no "type": the store adds that from the mode given to submit, which is why the same
// input also serves the video and audio cases.
JSON imageInput(const QString &prompt = QStringLiteral("一只猫"))
{
    return JSON::object({{"prompt", prompt}, {"modelId", "m1"}, {"options", JSON::object({{"size", "1:1"}})}});
}

// Separates the charged calls from the GETs that re-read turns and conversations after a creation.
// Arrival order is kept, so sent[0] is the first POST.
QList<RecordedRequest> posts(FakeService &service)
{
    QList<RecordedRequest> found;
    const auto requests = service.requests();
    for (const RecordedRequest &request : requests) {
        if (request.method == "POST")
            found.append(request);
    }
    return found;
}

QStringList pathsOf(const QList<RecordedRequest> &requests)
{
    QStringList paths;
    for (const RecordedRequest &request : requests)
        paths.append(request.apiPath());
    return paths;
}

// The toolCallId "tc1" in pendingAction is what the answer, confirm and decline bodies must carry
// back. A run in this state also blocks new submissions.
JSON waitingRun()
{
    return JSON::object({{"id", "r1"},
                         {"status", "waiting_user"},
                         {"events", JSON::array()},
                         {"pendingAction", JSON::object({{"toolCallId", "tc1"}, {"question", "颜色？"}})}});
}

// Opens conversation c1 holding one agent turn whose run waits for the user.
void openWaitingAgent(StoreFixture &fixture, InspirationStore &store)
{
    // The turn names its run by id only. The status and the pending action come from the second
    // GET below, so both replies must be registered before open.
    fixture.service().on(
        "GET", QStringLiteral("workspace/open-gen/conversations/c1/turns"),
        FakeReply::envelope(JSON::object({{"list", JSON::list({JSON::object({{"id", "t1"},
                                                                             {"kind", "agent"},
                                                                             {"createdAt", "2024-01-01T10:00:00Z"},
                                                                             {"run", JSON::object({{"id", "r1"}})}})})}})));
    fixture.service().on("GET", QStringLiteral("workspace/open-gen/agent-runs/r1"), FakeReply::envelope(waitingRun()));
    store.open(QStringLiteral("c1"));
    QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
    // Confirms that the fetched run counts as active; without it, a test expecting a block or an
    // action would start from the wrong state.
    QVERIFY(store.activeAgent());
    fixture.service().clearRequests();
}

} // namespace

// Makes FakeReply usable as a test data column, which QTest stores by meta-type. The macro
// specializes a Qt template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeReply)

class TestInspirationStoreSubmit final : public QObject {
    Q_OBJECT

private slots:
    // Sorts replies by what they prove. A business code 400 with a message proves that nothing was
    // created, so the message is shown and no flag stays. A server failure, a lost connection or
    // an unusable answer proves nothing, so the flag stays with the fixed warning. A 401 ends the
    // session instead and leaves the store's own error empty.
    void outcome_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedOut");
        const JSON answer = JSON::object({{"conversationId", "c9"}, {"id", "g1"}, {"status", "pending"}});
        QTest::newRow("accepted") << FakeReply::envelope(answer) << true << false << "" << false;
        QTest::newRow("refused with a message")
            << FakeReply::envelope(JSON(), 400, QStringLiteral("余额不足")) << false << false << "余额不足" << false;
        // A success status whose answer cannot be read: the creation may well have been made.
        QTest::newRow("unreadable answer") << FakeReply::raw("<html>", 200, "text/html") << false << true << unconfirmed
                                           << false;
        QTest::newRow("cut answer") << FakeReply::raw("{\"code\":0,\"data\":{\"conversationId\":\"c") << false << true
                                    << unconfirmed << false;
        // The byte 0xFE cannot occur in UTF-8, so the body has the right JSON shape and still
        // cannot be decoded. It counts as unknown, like the cut answer.
        QTest::newRow("invalid UTF-8") << FakeReply::raw("{\"code\":0,\"data\":{\"id\":\"\xfe\"}}") << false
                                       << true << unconfirmed << false;
        QTest::newRow("no business code") << FakeReply::json(JSON::object({{"data", JSON::object()}})) << false << true
                                          << unconfirmed << false;
        QTest::newRow("success without data") << FakeReply::json(JSON::object({{"code", 0}})) << false << true
                                              << unconfirmed << false;
        QTest::newRow("HTTP 503") << FakeReply::httpStatus(503) << false << true << unconfirmed << false;
        // Unlike code 400, the service's own message is not shown here: the row expects the
        // unconfirmed warning in place of "内部错误".
        QTest::newRow("service code 500")
            << FakeReply::envelope(JSON(), 500, QStringLiteral("内部错误")) << false << true << unconfirmed << false;
        // The reply is never released in this test, so the request ends only when the client's own
        // time limit runs out.
        QTest::newRow("time-out") << FakeReply::held() << false << true << unconfirmed << false;
        QTest::newRow("connection dropped") << FakeReply::drop() << false << true << unconfirmed << false;
        QTest::newRow("expired session") << FakeReply::httpStatus(401) << false << false << "" << true;
    }

    // Follows one submission from the synchronous state right after the call, through the answer,
    // to a second store that reads the setting the first one left.
    void outcome()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, accepted);
        QFETCH(bool, uncertain);
        QFETCH(QString, error);
        QFETCH(bool, signedOut);
        StoreFixture fixture;
        // Only the time-out row waits for the client to give up; the idle time still leaves a slow
        // machine room for the handshake.
        const auto app = fixture.quickStore(reply.mode == FakeReply::Mode::hold ? 1500ms : 5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        // Answers the re-reads that follow an accepted creation with empty lists. The POST keeps
        // its own reply, so any turn seen afterwards was made locally by the store.
        fixture.service().onAny(
            [](const RecordedRequest &) { return FakeReply::envelope(JSON::object({{"list", JSON::array()}})); });
        // A drop stays the answer for every copy, so a resend by the network layer would show below.
        if (reply.mode == FakeReply::Mode::drop)
            fixture.service().on("POST", QStringLiteral("workspace/open-gen/generate"), reply);
        else
            fixture.service().enqueue("POST", QStringLiteral("workspace/open-gen/generate"), reply);
        int succeeded = 0;
        QObject context;

        store.submit(QStringLiteral("image"), imageInput(), &context, [&] { ++succeeded; });
        // No event loop has run since submit, so these three checks see what it does
        // synchronously. The setting is already true before any answer, which keeps the doubt on
        // record if the program ends now, while uncertain() stays false as long as the request is
        // still under way.
        QVERIFY(store.busy());
        QVERIFY(!store.uncertain());
        QCOMPARE(fixture.settings().value(uncertainKey), QVariant(true));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // Gives a repeated request time to arrive before the POSTs are counted; counting at once
        // could miss it.
        QTest::qWait(20);

        const auto sent = posts(fixture.service());
        // A creation is charged: it must reach the service once, even when the connection closed
        // before any answer.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].apiPath(), QStringLiteral("workspace/open-gen/generate"));
        QCOMPARE(sent[0].header("i-team-id"), QByteArray("7"));
        // The body is the input plus "type", taken from the mode. No conversationId is sent,
        // because no conversation is open.
        QCOMPARE(sent[0].json(), JSON::object({{"prompt", "一只猫"},
                                               {"modelId", "m1"},
                                               {"options", JSON::object({{"size", "1:1"}})},
                                               {"type", "image"}}));
        QCOMPARE(store.uncertain(), uncertain);
        // toBool() reads a missing value as false too, so this checks the meaning of the setting
        // and not whether it was written.
        QCOMPARE(fixture.settings().value(uncertainKey).toBool(), uncertain);
        QCOMPARE(store.error().value_or(QString()), error);
        QCOMPARE(app->token().isEmpty(), signedOut);
        QCOMPARE(succeeded, accepted ? 1 : 0);
        // The re-read returned an empty list, so the single turn of an accepted creation is the
        // local one, and it survived the merge.
        QCOMPARE(store.turns().size(), accepted ? 1 : 0);
        // The session's end is reported on the application object; the store's error was compared
        // with an empty string above.
        if (signedOut)
            QCOMPARE(app->error(), std::optional<QString>(QStringLiteral("登录已失效，请重新登录")));
        // An accepted creation is followed by two reads in a fixed order: the turns of the
        // conversation named by the answer, then the conversation list. Every other outcome sends
        // nothing after the POST, which the else branch checks.
        if (accepted) {
            QCOMPARE(store.conversationID(), QStringLiteral("c9"));
            QCOMPARE(pathsOf(fixture.service().requests()),
                     (QStringList{"workspace/open-gen/generate", "workspace/open-gen/conversations/c9/turns",
                                  "workspace/open-gen/conversations"}));
        } else {
            QCOMPARE(fixture.service().requests().size(), sent.size());
        }

        // The flag outlives the store: a new one shows it for the workspace before any answer.
        fixture.service().enqueue("GET", QStringLiteral("models"), FakeReply::held());
        // This store shares the fixture's settings but has no memory of the submission.
        // uncertain() is read straight after bind, without waiting, so its value can only come
        // from the setting.
        const auto restarted = fixture.quickStore(300ms);
        restarted->inspiration()->bind(QStringLiteral("7"));
        QCOMPARE(restarted->inspiration()->uncertain(), uncertain);
    }

    // Refused before anything is sent: the flag is not written and busy never set.
    void refusal_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<JSON>("input");
        QTest::addColumn<bool>("agentWaiting");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("error");
        const QString prompt = QStringLiteral("请输入 1–5000 字的创作描述");
        QList<JSON> references;
        // Runs from 0 to 20 and so builds 21 references, one above the limit of 20 named in the
        // expected message.
        for (int i = 0; i < 21; ++i)
            references.append(JSON::object({{"url", QStringLiteral("https://x/%1.png").arg(i)}, {"mediaType", "image"}}));
        // Whitespace alone counts as empty, so a prompt four characters long still fails the lower
        // limit of 1. The next row tests the other end: 5001 characters against 5000.
        QTest::newRow("blank prompt") << "image" << imageInput(" \n\t ") << false << false << prompt;
        QTest::newRow("5001 characters") << "image" << imageInput(QString(5001, u'字')) << false << false << prompt;
        QTest::newRow("21 agent references")
            << "agent" << JSON::object({{"prompt", "拍一部短剧"}, {"references", JSON::list(references)}}) << false
            << false << "Agent 最多支持 20 项参考素材";
        QTest::newRow("image without model")
            << "image" << JSON::object({{"prompt", "一只猫"}}) << false << false << "请选择生成模型";
        QTest::newRow("audio") << "audio" << imageInput() << false << false << "不支持的创作类型";
        // The last two rows expect a refusal without an error text. The first also shows that a
        // waiting agent run blocks an image creation and not just another agent run.
        QTest::newRow("agent waiting for the user") << "image" << imageInput() << true << false << "";
        QTest::newRow("outcome not yet reviewed") << "image" << imageInput() << false << true << "";
    }

    void refusal()
    {
        QFETCH(QString, mode);
        QFETCH(JSON, input);
        QFETCH(bool, agentWaiting);
        QFETCH(bool, flagged);
        QFETCH(QString, error);
        StoreFixture fixture;
        // Written before the store exists, as if an earlier session had left it; the store then
        // has to pick it up by the time the binding is done.
        if (flagged)
            fixture.settings().setValue(uncertainKey, true);
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        if (agentWaiting)
            openWaitingAgent(fixture, store);
        QCOMPARE(store.uncertain(), flagged);
        // The spy starts after binding and opening, so busy changes from the setup are not
        // recorded. It would also catch busy going on and off again within the call, which a later
        // look at busy() would miss.
        QSignalSpy busy(&store, &InspirationStore::busyChanged);
        int succeeded = 0;

        store.submit(mode, input, nullptr, [&] { ++succeeded; });
        // A refused call gives no signal to wait for, so a short fixed pause lets a wrongly sent
        // request reach the service.
        QTest::qWait(30);
        QVERIFY(posts(fixture.service()).isEmpty());
        QVERIFY(busy.isEmpty());
        QCOMPARE(store.error().value_or(QString()), error);
        QCOMPARE(fixture.settings().value(uncertainKey).toBool(), flagged);
        QCOMPARE(succeeded, 0);
    }

    void acknowledgingReopensSubmissions()
    {
        StoreFixture fixture;
        fixture.settings().setValue(uncertainKey, true);
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        fixture.service().on("POST", QStringLiteral("workspace/open-gen/generate"),
                             FakeReply::envelope(JSON::object({{"id", "g1"}})));
        // Ignored, because the flag is still set. The request log checked after the
        // acknowledgement proves that this call sent nothing, and that acknowledging is purely
        // local.
        store.submit(QStringLiteral("image"), imageInput());
        QVERIFY(!store.busy());

        store.acknowledgeUncertain();
        QVERIFY(!store.uncertain());
        // The exact comparison requires a stored false. A removed key would give an invalid
        // QVariant and fail here.
        QCOMPARE(fixture.settings().value(uncertainKey), QVariant(false));
        QVERIFY(fixture.service().requests().isEmpty());
        store.submit(QStringLiteral("image"), imageInput());
        QVERIFY(store.busy());
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(posts(fixture.service()).size(), 1);
    }

    // The first creation of a new conversation: sent without a conversation, shown at once as
    // the answer's conversation with its local turn, then re-read.
    void firstAgentRunOfANewConversation()
    {
        StoreFixture fixture;
        // 1,700,000,000,789 ms since the epoch is 2023-11-14T22:13:20.789Z. The expected createdAt
        // ends in :20Z, so the store drops the 789 ms.
        fixture.setClock(1'700'000'000'789);
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        // Raw text makes the explicit null for "prompt" visible. The run expected below has no
        // prompt at all, although one was sent.
        fixture.service().on("POST", QStringLiteral("workspace/open-gen/agent-runs"),
                             FakeReply::raw(R"({"code":0,"message":"ok","data":{"conversationId":"c9","runId":"r1",)"
                                            R"("status":"queued","prompt":null}})"));
        // Holding the first re-read stops the store after the creation was accepted and before the
        // turns are known, the only moment when the local turn stands alone.
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/conversations/c9/turns"), FakeReply::held());
        fixture.service().on("GET", QStringLiteral("workspace/open-gen/conversations"),
                             FakeReply::envelope(JSON::object({{"list", JSON::list({JSON::object({{"id", "c9"}})})}})));
        int succeeded = 0;
        store.submit(QStringLiteral("agent"), JSON::object({{"prompt", "拍一部短剧"}, {"skillId", "s1"}}), this,
                     [&] { ++succeeded; });
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));

        const auto sent = posts(fixture.service());
        QCOMPARE(sent.size(), 1);
        // The store fills in "auto" for both modes when the input leaves them out. Agent runs have
        // their own path, and their body carries no "type".
        QCOMPARE(sent[0].json(),
                 JSON::object({{"prompt", "拍一部短剧"}, {"skillId", "s1"}, {"skillMode", "auto"}, {"modelMode", "auto"}}));
        // The success callback has already run while busy is still set: it reports the accepted
        // creation, and busy lasts until the re-reads are done.
        QVERIFY(store.busy());
        QCOMPARE(succeeded, 1);
        QCOMPARE(store.conversationID(), QStringLiteral("c9"));
        // The local run combines the sent fields with the answer, then gains an "id" copied from
        // runId and a createdAt from the clock. The turn around it uses the same id and time.
        const JSON run = JSON::object({{"skillId", "s1"},
                                       {"skillMode", "auto"},
                                       {"modelMode", "auto"},
                                       {"conversationId", "c9"},
                                       {"runId", "r1"},
                                       {"status", "queued"},
                                       {"id", "r1"},
                                       {"createdAt", "2023-11-14T22:13:20Z"}});
        const JSON local = JSON::object(
            {{"id", "r1"}, {"kind", "agent"}, {"createdAt", "2023-11-14T22:13:20Z"}, {"run", run}});
        QCOMPARE(store.turns(), QList<JSON>{local});
        QCOMPARE(store.activeAgent(), std::optional<JSON>(run));

        fixture.service().release(FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(pathsOf(fixture.service().requests()),
                 (QStringList{"workspace/open-gen/agent-runs", "workspace/open-gen/conversations/c9/turns",
                              "workspace/open-gen/conversations"}));
        // The released page was empty, and merging it leaves the local turn in place. Replacing
        // the list would have made the new run vanish from view.
        QCOMPARE(store.turns(), QList<JSON>{local});
        QCOMPARE(store.conversations().size(), 1);
        QVERIFY(!store.uncertain());
    }

    // Which conversation an accepted creation opens, and whether its turns are re-read.
    void conversationOfTheCreation_data()
    {
        // Three ids per row: the conversation open at submit, the one in the answer, and the one
        // open afterwards. The answer's id wins if it is not empty; otherwise the open one stays,
        // so "c1" with "" gives "c1".
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named by the answer") << "" << "c9" << "c9";
        QTest::newRow("moved by the answer") << "c1" << "c9" << "c9";
        QTest::newRow("answer without one keeps the sent one") << "c1" << "" << "c1";
        QTest::newRow("neither") << "" << "" << "";
    }

    void conversationOfTheCreation()
    {
        QFETCH(QString, open);
        QFETCH(QString, answered);
        QFETCH(QString, expected);
        StoreFixture fixture;
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        fixture.service().onAny(
            [](const RecordedRequest &) { return FakeReply::envelope(JSON::object({{"list", JSON::array()}})); });
        if (!open.isEmpty()) {
            store.open(open);
            QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
            fixture.service().clearRequests();
        }
        fixture.service().on("POST", QStringLiteral("workspace/open-gen/generate"),
                             FakeReply::envelope(JSON::object({{"conversationId", answered}, {"id", "g1"}})));
        store.submit(QStringLiteral("video"), imageInput());
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        // The request must carry the conversation that was open when submit was called, even where
        // the answer then moves the store to another.
        QCOMPARE(posts(fixture.service()).first().json().text(u"conversationId"), open);
        QCOMPARE(store.conversationID(), expected);
        // Turns can be re-read only when a conversation is known, so with both ids empty just the
        // creation and the conversation list remain.
        QStringList paths{"workspace/open-gen/generate"};
        if (!expected.isEmpty())
            paths.append(QStringLiteral("workspace/open-gen/conversations/%1/turns").arg(expected));
        paths.append(QStringLiteral("workspace/open-gen/conversations"));
        QCOMPARE(pathsOf(fixture.service().requests()), paths);
        QCOMPARE(store.turns().size(), 1);
        // An image or video creation becomes a "normal" turn whose record holds the type, whereas
        // an agent creation becomes an "agent" turn with a run.
        QCOMPARE(store.turns()[0].text(u"kind"), QStringLiteral("normal"));
        QCOMPARE(store.turns()[0].obj(u"record").text(u"type"), QStringLiteral("video"));
        QVERIFY(!store.error());
    }

    // Keeps two failures apart: the creation was answered, so its flag is cleared, and only the
    // re-read failed. The gateway message is shown, but it must not turn a known creation into an
    // uncertain one.
    void failedReloadKeepsTheLocalTurn()
    {
        StoreFixture fixture;
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        fixture.service().on("POST", QStringLiteral("workspace/open-gen/generate"),
                             FakeReply::envelope(JSON::object({{"conversationId", "c9"}, {"id", "g1"}})));
        fixture.service().on("GET", QStringLiteral("workspace/open-gen/conversations/c9/turns"),
                             FakeReply::envelope(JSON(), 502, QStringLiteral("网关错误")));
        store.submit(QStringLiteral("image"), imageInput());
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.turns().size(), 1);
        QCOMPARE(store.turns()[0].id(), QStringLiteral("g1"));
        QVERIFY(!store.uncertain());
        QCOMPARE(fixture.settings().value(uncertainKey), QVariant(false));
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("网关错误")));
    }

    // Each row maps an action word to a path suffix, a body and the status shown afterwards.
    // Confirm and decline share one path and differ only in the boolean. A word without special
    // handling becomes its own suffix with an empty body.
    void agentAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<JSON>("body");
        QTest::addColumn<QString>("status");
        QTest::newRow("answer") << "answer" << "answer" << JSON::object({{"toolCallId", "tc1"}, {"answer", "蓝色"}})
                                << "running";
        QTest::newRow("confirm") << "confirm" << "video-confirmation"
                                 << JSON::object({{"toolCallId", "tc1"}, {"confirmed", true}}) << "running";
        QTest::newRow("decline") << "decline" << "video-confirmation"
                                 << JSON::object({{"toolCallId", "tc1"}, {"confirmed", false}}) << "running";
        QTest::newRow("cancel") << "cancel" << "cancel" << JSON::object() << "cancelled";
        QTest::newRow("another word") << "retry" << "retry" << JSON::object() << "running";
    }

    void agentAction()
    {
        QFETCH(QString, action);
        QFETCH(QString, suffix);
        QFETCH(JSON, body);
        QFETCH(QString, status);
        StoreFixture fixture;
        // The flag of an earlier creation does not hold actions back.
        fixture.settings().setValue(uncertainKey, true);
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        QVERIFY(store.uncertain());
        openWaitingAgent(fixture, store);
        // The queued reply is used before the standing one that openWaitingAgent registered for
        // this path. It holds the re-read, so the checks below see the store's own edit of the run
        // and not a fresh copy from the service.
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/conversations/c1/turns"),
                                  FakeReply::held());
        fixture.service().on("POST", QStringLiteral("workspace/open-gen/agent-runs/r1/") + suffix,
                             FakeReply::envelope(JSON::object()));
        int succeeded = 0;
        const JSON run = store.turns()[0].obj(u"run");

        // The text is passed for each action, but only the "answer" row expects it in the body.
        store.agentAction(run, action, QStringLiteral("蓝色"), this, [&] { ++succeeded; });
        QVERIFY(store.busy());
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        const auto sent = posts(fixture.service());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].apiPath(), QStringLiteral("workspace/open-gen/agent-runs/r1/") + suffix);
        QCOMPARE(sent[0].header("i-team-id"), QByteArray("7"));
        QCOMPARE(sent[0].json(), body);
        QCOMPARE(succeeded, 1);
        // The service answered with an empty object, so the new status comes from the action
        // alone: "cancelled" for cancel, "running" otherwise. pendingAction goes, so the question
        // is not offered again, and the other fields must be unchanged.
        const JSON shown = store.turns()[0].obj(u"run");
        QCOMPARE(shown.text(u"status"), status);
        QVERIFY(!shown.has(u"pendingAction"));
        QCOMPARE(shown.removing({"status"}), run.removing({"status", "pendingAction"}));

        fixture.service().release(FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QVERIFY(!store.error());
    }

    void failedOrImpossibleActionLeavesTheRun_data()
    {
        QTest::addColumn<bool>("withoutID");
        QTest::newRow("service error") << false;
        QTest::newRow("run without id") << true;
    }

    // Covers an action the service refuses and one that cannot be sent because the run has no id
    // to build the path from. Neither may change the turns or call the success callback.
    void failedOrImpossibleActionLeavesTheRun()
    {
        QFETCH(bool, withoutID);
        StoreFixture fixture;
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        openWaitingAgent(fixture, store);
        fixture.service().on("POST", QStringLiteral("workspace/open-gen/agent-runs/r1/cancel"),
                             FakeReply::envelope(JSON(), 500, QStringLiteral("服务器错误")));
        const QList<JSON> before = store.turns();
        JSON run = before[0].obj(u"run");
        if (withoutID)
            run.set(QStringLiteral("id"), QString());
        int succeeded = 0;

        store.agentAction(run, QStringLiteral("cancel"), {}, nullptr, [&] { ++succeeded; });
        // Read before the event loop runs: a run without an id returns at once and busy is never
        // raised.
        QCOMPARE(store.busy(), !withoutID);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QTest::qWait(20);
        QCOMPARE(store.turns(), before);
        QCOMPARE(succeeded, 0);
        // A failed action is not followed by a re-read, so the cancel call is the only request.
        // The run without an id sends nothing and shows no error.
        QCOMPARE(pathsOf(fixture.service().requests()),
                 withoutID ? QStringList{} : QStringList{"workspace/open-gen/agent-runs/r1/cancel"});
        QCOMPARE(store.error().value_or(QString()), withoutID ? QString() : QStringLiteral("服务器错误"));
    }

    // A workspace switch while a creation is on its way: the answer changes nothing of the new
    // workspace, and the old workspace's flag follows the outcome.
    void switchDuringSubmission_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("flagLeft");
        QTest::newRow("accepted") << FakeReply::envelope(JSON::object({{"conversationId", "c9"}, {"id", "g1"}})) << false;
        QTest::newRow("failed") << FakeReply::httpStatus(503) << true;
    }

    void switchDuringSubmission()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, flagLeft);
        StoreFixture fixture;
        const auto app = fixture.quickStore(5s);
        InspirationStore &store = *app->inspiration();
        bindLoaded(fixture, store);
        // The held POST keeps the creation under way while the workspace changes, and the row's
        // reply is released only after the switch.
        fixture.service().enqueue("POST", QStringLiteral("workspace/open-gen/generate"), FakeReply::held());
        int succeeded = 0;
        store.submit(QStringLiteral("image"), imageInput(), nullptr, [&] { ++succeeded; });
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        store.bind(QStringLiteral("8"));
        // Checked directly after bind: busy belongs to the bound workspace, so the pending
        // creation of 7 no longer shows.
        QVERIFY(!store.busy());
        // The loads of workspace 8 must finish before the log is cleared. After that, any request
        // recorded could only have been caused by the late answer.
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        fixture.service().clearRequests();

        fixture.service().release(reply);
        // Nothing visible is expected to change in workspace 8, so there is no condition to wait
        // for and the pause is fixed.
        QTest::qWait(100);
        // The setting read here is workspace 7's: acceptance clears it, a 503 leaves it true. The
        // uncertain() check after it is about workspace 8, which has no doubtful creation in
        // either row.
        QCOMPARE(fixture.settings().value(uncertainKey).toBool(), flagLeft);
        QVERIFY(!store.uncertain());
        QVERIFY(store.turns().isEmpty());
        QVERIFY(store.conversationID().isEmpty());
        QVERIFY(!store.error());
        QCOMPARE(succeeded, 0);
        QVERIFY(fixture.service().requests().isEmpty());
    }
};

// The test class is declared in a .cpp file, so the .moc file has to be included after it to
// supply the meta-object through which QTest finds the slots.
MIRAVEL_TEST_MAIN(TestInspirationStoreSubmit, QCoreApplication)
#include "tst_InspirationStoreSubmit.moc"
