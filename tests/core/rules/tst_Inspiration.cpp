/*
 * Checks the rules that turn creation input into request bodies and server answers into what a
 * conversation shows. Most tests are table-driven, each _data() slot filling the rows for the slot
 * of the same name. The payload tests belong together: refusals() holds inputs just past a limit,
 * agentBody() the ones that just pass, and generationBody() what differs for direct images and
 * videos. The merge and cursor tests cover paging through turns, where a refresh and an older page
 * follow different rules. The action tests follow a reply from its request to the local update of
 * the turns.
 */
#include "core/rules/Inspiration.h"

#include "core/Errors.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <optional>

// The expected cursor is a table column, so the meta-type system has to know this type for
// addColumn() and QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestInspiration final : public QObject {
    Q_OBJECT

private slots:
    void statuses_data();
    void statuses();
    void refusals_data();
    void refusals();
    void agentBody_data();
    void agentBody();
    void generationBody();
    void conversationId();
    void artifactRecordIDs();
    void media();
    void mergeTurns_data();
    void mergeTurns();
    void cursorAfterPage_data();
    void cursorAfterPage();
    void agentActionRequest_data();
    void agentActionRequest();
    void turnsAfterAction();
};

namespace {

JSON parsed(const char *text)
{
    return JSON::parse(QByteArray(text));
}

// The input is taken by value, so the shared objects in the tables stay unchanged and can serve
// several rows.
JSON withPrompt(JSON input, const QString &prompt)
{
    input.set(QStringLiteral("prompt"), prompt);
    return input;
}

// Objects come first, with the urls "u0", "u1" and so on, then plain texts: references(19, 2) is a
// list of 21 entries of which 19 are objects. The split matters because the agent's limit counts
// objects.
JSON references(int objects, int texts = 0)
{
    QList<JSON> list;
    for (int i = 0; i < objects; ++i)
        list.append(JSON::object({{QStringLiteral("url"), QStringLiteral("u%1").arg(i)}}));
    for (int i = 0; i < texts; ++i)
        list.append(JSON("text"));
    return JSON(list);
}

QString repeated(const QString &unit, int times)
{
    return unit.repeated(times);
}

} // namespace

void TestInspiration::statuses_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("active");

    QTest::newRow("queued") << "queued" << "已排队" << true;
    QTest::newRow("pending") << "pending" << "已排队" << true;
    QTest::newRow("running") << "running" << "生成中" << true;
    QTest::newRow("processing") << "processing" << "生成中" << true;
    QTest::newRow("waiting_tool") << "waiting_tool" << "生成素材中" << true;
    QTest::newRow("waiting_user") << "waiting_user" << "等待你的回复" << true;
    // Waiting for the user still counts as active: the run is not finished and goes on after the
    // reply.
    QTest::newRow("completed") << "completed" << "已完成" << false;
    QTest::newRow("failed") << "failed" << "生成失败" << false;
    QTest::newRow("cancelled") << "cancelled" << "已停止" << false;
    // Matching is exact. A different case or a leading blank makes the status unknown; it is then
    // shown as it stands and counts as inactive.
    QTest::newRow("Running") << "Running" << "Running" << false;
    QTest::newRow("padded") << " running" << " running" << false;
    // An empty status would leave an empty label, so it has a text of its own.
    QTest::newRow("empty") << "" << "状态待确认" << false;
}

void TestInspiration::statuses()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(bool, active);
    QCOMPARE(Inspiration::statusLabel(status), label);
    QCOMPARE(Inspiration::isActive(status), active);
    // Equals the number of rows marked active above; a new active status needs a row there and a
    // new count here.
    QCOMPARE(Inspiration::activeStatuses().size(), 6);
}

void TestInspiration::refusals_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<JSON>("input");
    QTest::addColumn<QString>("message");

    const QString promptMessage = QStringLiteral("请输入 1–5000 字的创作描述");
    const JSON agent = parsed(R"({"prompt": "go"})");
    const JSON image = parsed(R"({"prompt": "go", "modelId": "m"})");
    // Each emoji is one perceived character of two UTF-16 code units.
    const QString emoji = QStringLiteral("😀");
    // The ideographic space U+3000 counts as blank along with the ASCII ones, so this prompt is
    // refused as if it were empty.
    QTest::newRow("blank prompt") << "agent" << withPrompt(agent, QStringLiteral(" \n\t\u3000")) << promptMessage;
    QTest::newRow("no prompt") << "image" << JSON::object() << promptMessage;
    // One character over the limit; the 5000 emoji accepted in agentBody_data() show that the
    // limit is not counted in code units, of which they have 10000.
    QTest::newRow("5001 characters") << "agent" << withPrompt(agent, repeated(emoji, 5001)) << promptMessage;
    // Blanks at the ends count towards the length: 4999 + 2 = 5001 is refused, though the trimmed
    // text would fit.
    QTest::newRow("4999 and two blanks") << "image" << withPrompt(image, repeated(QStringLiteral("x"), 4999) + QStringLiteral("  "))
                                         << promptMessage;
    // Both the prompt and the mode are wrong here; the message shows which is checked first.
    QTest::newRow("prompt checked before mode") << "story" << JSON::object() << promptMessage;
    // One more than the 20 that agentBody_data() accepts.
    QTest::newRow("21 agent references")
        << "agent" << agent.merging(JSON::object({{QStringLiteral("references"), references(21)}}))
        << QStringLiteral("Agent 最多支持 20 项参考素材");
    // The agent input has a prompt but no modelId, which is enough for an agent and too little for
    // an image. An empty modelId, in the next row, counts as none.
    QTest::newRow("image without model") << "image" << agent << QStringLiteral("请选择生成模型");
    QTest::newRow("video with empty model") << "video" << parsed(R"({"prompt": "go", "modelId": ""})")
                                            << QStringLiteral("请选择生成模型");
    // The mode is case-sensitive. The image input has both a prompt and a model, so nothing but
    // the mode can be the reason for the refusal.
    QTest::newRow("Agent") << "Agent" << image << QStringLiteral("不支持的创作类型");
    QTest::newRow("empty mode") << "" << image << QStringLiteral("不支持的创作类型");
}

void TestInspiration::refusals()
{
    QFETCH(QString, mode);
    QFETCH(JSON, input);
    QFETCH(QString, message);
    try {
        // The conversation id plays no part in a refusal. When payload() returns, QFAIL ends the
        // row as failed; an exception other than InputError is not caught here and fails it too.
        Inspiration::payload(mode, input, QStringLiteral("c1"));
        QFAIL("accepted");
    } catch (const InputError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestInspiration::agentBody_data()
{
    QTest::addColumn<JSON>("input");
    QTest::addColumn<JSON>("expected");

    // Both modes are filled in when the input names neither.
    QTest::newRow("defaults") << parsed(R"({"prompt": "go"})")
                              << parsed(R"({"prompt": "go", "skillMode": "auto", "modelMode": "auto"})");
    // Null counts as absent: skillMode falls back to "auto", and skillId is left out of the body
    // instead of being sent as null.
    QTest::newRow("null skill mode") << parsed(R"({"prompt": "go", "skillMode": null, "skillId": null})")
                                     << parsed(R"({"prompt": "go", "skillMode": "auto", "modelMode": "auto"})");
    // An empty text, unlike null, is a value: it is passed on and not replaced by the default.
    QTest::newRow("empty skill mode stays") << parsed(R"({"prompt": "go", "skillMode": ""})")
                                            << parsed(R"({"prompt": "go", "skillMode": "", "modelMode": "auto"})");
    // The model mode of the input is ignored and derived anew: neither an image nor a video model
    // is named here, so "manual" becomes "auto". The skill mode, in contrast, is kept as given.
    QTest::newRow("manual skill, stale model mode")
        << parsed(R"({"prompt": "go", "skillMode": "manual", "skillId": "s", "modelMode": "manual"})")
        << parsed(R"({"prompt": "go", "skillMode": "manual", "skillId": "s", "modelMode": "auto"})");
    // The reverse case: the input says "auto", but a named image model makes the mode "manual".
    QTest::newRow("image model makes it manual")
        << parsed(R"({"prompt": "go", "imageModelId": "i", "imageOptions": {"r": 1}, "modelMode": "auto"})")
        << parsed(R"({"prompt": "go", "imageModelId": "i", "imageOptions": {"r": 1}, "skillMode": "auto",
                     "modelMode": "manual"})");
    // One named model is enough. The empty imageModelId is still copied into the body, as it is a
    // value and not null.
    QTest::newRow("video model makes it manual")
        << parsed(R"({"prompt": "go", "videoModelId": "v", "imageModelId": ""})")
        << parsed(R"({"prompt": "go", "videoModelId": "v", "imageModelId": "", "skillMode": "auto",
                     "modelMode": "manual"})");
    // The body takes over known keys alone: modelId, options and type belong to direct generation
    // and are dropped. agentModelId is kept but does not make the model mode "manual".
    QTest::newRow("other keys dropped")
        << parsed(R"({"prompt": "go", "modelId": "m", "options": {}, "type": "x", "agentModelId": "a"})")
        << parsed(R"({"prompt": "go", "agentModelId": "a", "skillMode": "auto", "modelMode": "auto"})");
    QTest::newRow("20 references") << withPrompt(JSON::object({{QStringLiteral("references"), references(20)}}), "go")
                                   << withPrompt(JSON::object({{QStringLiteral("references"), references(20)},
                                                               {QStringLiteral("skillMode"), "auto"},
                                                               {QStringLiteral("modelMode"), "auto"}}),
                                                 "go");
    // The list has 21 entries, but the 19 objects are what counts against the limit of 20; the two
    // texts are sent along all the same.
    QTest::newRow("19 objects and 2 texts")
        << withPrompt(JSON::object({{QStringLiteral("references"), references(19, 2)}}), "go")
        << withPrompt(JSON::object({{QStringLiteral("references"), references(19, 2)},
                                    {QStringLiteral("skillMode"), "auto"}, {QStringLiteral("modelMode"), "auto"}}),
                      "go");
    // 5000 perceived characters in 10000 code units.
    const QString emoji = QStringLiteral("😀").repeated(5000);
    QTest::newRow("5000 emoji") << withPrompt(JSON::object(), emoji)
                                << withPrompt(parsed(R"({"skillMode": "auto", "modelMode": "auto"})"), emoji);
}

void TestInspiration::agentBody()
{
    QFETCH(JSON, input);
    QFETCH(JSON, expected);
    // With an empty conversation id the body has no conversationId key at all, which is why no
    // expected object lists one.
    QCOMPARE(Inspiration::payload(QStringLiteral("agent"), input, QString()), expected);
}

void TestInspiration::generationBody()
{
    // The input mixes in keys that a direct generation does not send: skillId and imageModelId are
    // dropped, and the old conversationId gives way to the empty argument. The blanks around the
    // prompt are checked but not trimmed away, and the mode becomes "type".
    const JSON input = parsed(R"({"prompt": "  draw  ", "modelId": "m", "options": {"r": "1080p"},
        "references": [{"url": "a"}], "skillId": "s", "imageModelId": "i", "conversationId": "old"})");
    QCOMPARE(Inspiration::payload(QStringLiteral("image"), input, QString()),
             parsed(R"({"prompt": "  draw  ", "modelId": "m", "options": {"r": "1080p"},
                        "references": [{"url": "a"}], "type": "image"})"));
    // Direct generations do not limit the references.
    const JSON many = input.merging(JSON::object({{QStringLiteral("references"), references(30)}}));
    // 30 references would be refused for an agent, whose limit is 20.
    QCOMPARE(Inspiration::payload(QStringLiteral("video"), many, QString()).rows(u"references").size(), 30);
    QCOMPARE(Inspiration::payload(QStringLiteral("video"), many, QString()).text(u"type"), QStringLiteral("video"));
}

void TestInspiration::conversationId()
{
    // The id in the input never reaches the body: an empty argument removes it and "c9" replaces
    // it. Otherwise input kept from an earlier conversation could send a new creation there.
    const JSON input = parsed(R"({"prompt": "go", "modelId": "m", "conversationId": "stale"})");
    QVERIFY(!Inspiration::payload(QStringLiteral("image"), input, QString()).has(u"conversationId"));
    QCOMPARE(Inspiration::payload(QStringLiteral("image"), input, QStringLiteral("c9")).text(u"conversationId"),
             QStringLiteral("c9"));
    QCOMPARE(Inspiration::payload(QStringLiteral("agent"), input, QStringLiteral("c9")).text(u"conversationId"),
             QStringLiteral("c9"));
}

void TestInspiration::artifactRecordIDs()
{
    // Ids are gathered from finalOutput first and then from the events, each once at its first
    // place. Here r1 and r2 come from the output, the first event repeats r2, the two malformed
    // entries are passed over, r3 is new, the empty ids are skipped, and the number 4 becomes "4".
    const JSON run = parsed(R"({"finalOutput": {"recordIds": ["r1", "r2"]}, "events": [
        {"payload": {"recordId": "r2"}}, {"payload": "none"}, "not an event",
        {"payload": {"recordIds": ["r3", "", "r1"], "recordId": ""}}, {"payload": {"recordId": 4}}]})");
    QCOMPARE(Inspiration::artifactRecordIDs(run), (QStringList{"r1", "r2", "r3", "4"}));
    // A run that is not an object has no ids and raises no error.
    QVERIFY(Inspiration::artifactRecordIDs(JSON("x")).isEmpty());
}

void TestInspiration::media()
{
    // The shape expected of a media item; its name is fixed by the type and not taken from the
    // record.
    const auto item = [](const char *url, bool video) {
        return JSON::object({{QStringLiteral("url"), url},
                             {QStringLiteral("mediaType"), video ? "video" : "image"},
                             {QStringLiteral("name"), video ? "生成视频" : "生成图片"}});
    };
    // An image may be an object with a url or a bare text. The object without a url still yields
    // an item, with an empty url, whereas the empty text and the number 5 yield none. The video
    // comes after all images.
    const JSON record = parsed(R"({"images": [{"url": "a"}, "b", {"name": "no url"}, "", 5, "c"], "videoUrl": "v"})");
    QCOMPARE(Inspiration::media(record),
             (QList<JSON>{item("a", false), item("", false), item("b", false), item("c", false), item("v", true)}));
    // Images that are not a list are ignored, even a usable text, and an empty video address gives
    // no item.
    QCOMPARE(Inspiration::media(parsed(R"({"images": "a", "videoUrl": ""})")), QList<JSON>{});
}

namespace {

// A turn "<id>@<createdAt>" with a marker telling copies apart; "-" for no id.
JSON turn(const QString &spec, const QString &copy = QStringLiteral("held"))
{
    // Splits at the first "@": "a@1" has the id "a" and the time "1".
    const QString id = spec.section(u'@', 0, 0);
    JSON value = JSON::object({{"createdAt", spec.section(u'@', 1)}, {"copy", copy}});
    // The key is left out altogether, so the turn has no id rather than an empty one.
    if (id != u"-")
        value.set(QStringLiteral("id"), id);
    return value;
}

// Writes a turn as "id/copy", so the order and the origin of each turn can be compared in one
// list.
QStringList shown(const QList<JSON> &turns)
{
    QStringList result;
    for (const JSON &value : turns)
        result.append((value.has(u"id") ? value.id() : QStringLiteral("-")) + u'/' + value.text(u"copy"));
    return result;
}

} // namespace

// The result is sorted by createdAt and then by id, whichever list a turn came from. In the row on
// text comparison, ".5Z" goes before "Z" because "." precedes "Z" in character order, although
// half a second is later.
void TestInspiration::mergeTurns_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QStringList>("expected");

    // Sorting does not depend on new turns: b@2 and a@1 change places although the page brings
    // nothing.
    QTest::newRow("empty page re-sorts the held turns")
        << QStringList{"b@2", "a@1"} << QStringList{} << QStringList{"a/held", "b/held"};
    // The page lists its newest turn first; merging puts both lists into ascending order.
    QTest::newRow("older page goes first") << QStringList{"c@3", "d@4"} << QStringList{"b@2", "a@1"}
                                           << QStringList{"a/page", "b/page", "c/held", "d/held"};
    // The page is the fresher answer, so its b replaces the held one, while a, absent from the
    // page, is kept.
    QTest::newRow("a repeated turn takes the page's copy")
        << QStringList{"a@1", "b@2"} << QStringList{"b@2"} << QStringList{"a/held", "b/page"};
    QTest::newRow("the same time orders by id") << QStringList{"b@5"} << QStringList{"a@5"}
                                                << QStringList{"a/page", "b/held"};
    // Compared as text: a fractional second sorts by its characters, not as a later time.
    QTest::newRow("times compare as text")
        << QStringList{"x@2024-01-01T09:00:00.5Z"} << QStringList{"y@2024-01-01T09:00:00Z"}
        << QStringList{"x/held", "y/page"};
    // Turns are matched by id, and missing ids match one another, so the page's turn replaces the
    // held one despite the different time.
    QTest::newRow("turns without id share one place")
        << QStringList{"-@1"} << QStringList{"-@2"} << QStringList{"-/page"};
    QTest::newRow("a page repeating a turn keeps its last copy")
        << QStringList{} << QStringList{"a@1", "a@1"} << QStringList{"a/page"};
}

void TestInspiration::mergeTurns()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, page);
    QFETCH(QStringList, expected);
    QList<JSON> heldTurns;
    // Turns built here carry the default marker "held", those of the page the marker "page"; the
    // expected texts tell by it which copy won.
    for (const QString &spec : held)
        heldTurns.append(turn(spec));
    QList<JSON> pageTurns;
    for (const QString &spec : page)
        pageTurns.append(turn(spec, QStringLiteral("page")));
    QCOMPARE(shown(Inspiration::mergeTurns(heldTurns, pageTurns)), expected);
}

// Three results are told apart: no value leaves the held cursor as it is, an empty text means
// there is nothing older to load, and any other text is where the next older page starts.
void TestInspiration::cursorAfterPage_data()
{
    QTest::addColumn<JSON>("page");
    QTest::addColumn<bool>("older");
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<std::optional<QString>>("expected");

    const JSON more = JSON::object({{"hasMore", true}, {"nextCursor", "c2"}});
    // Still carries a cursor, to show that hasMore decides and a leftover nextCursor is ignored.
    const JSON last = JSON::object({{"hasMore", false}, {"nextCursor", "c2"}});
    QTest::newRow("first page with more") << more << false << false << std::optional<QString>("c2");
    QTest::newRow("first page without more ignores its cursor") << last << false << false << std::optional<QString>("");
    QTest::newRow("empty first page") << JSON::object({{"list", JSON::array()}}) << false << false
                                      << std::optional<QString>("");
    // A refresh of the newest turns also has a cursor, but taking it would throw paging back to
    // the first page, so once initialized only an older page may move it.
    QTest::newRow("a poll leaves the cursor") << more << false << true << std::optional<QString>();
    QTest::newRow("an older page moves it") << more << true << true << std::optional<QString>("c2");
    QTest::newRow("the oldest page ends paging") << last << true << true << std::optional<QString>("");
    // Loosely typed answers are accepted: the text "true" counts as true, and the number 7 becomes
    // the cursor "7".
    QTest::newRow("hasMore as text") << JSON::object({{"hasMore", "true"}, {"nextCursor", 7}}) << true << true
                                     << std::optional<QString>("7");
}

void TestInspiration::cursorAfterPage()
{
    QFETCH(JSON, page);
    QFETCH(bool, older);
    QFETCH(bool, initialized);
    QFETCH(std::optional<QString>, expected);
    // Comparing optionals keeps "no value" and "empty text" apart, which a plain QString
    // comparison would treat as equal.
    QCOMPARE(Inspiration::cursorAfterPage(page, older, initialized), expected);
}

void TestInspiration::agentActionRequest_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<JSON>("body");

    // The run's id is part of the path, so these rows depend on the "r1" given to the run in
    // agentActionRequest().
    const QString base = QStringLiteral("workspace/open-gen/agent-runs/r1/");
    QTest::newRow("answer") << "answer" << base + "answer"
                            << JSON::object({{"toolCallId", "call-1"}, {"answer", "十八岁"}});
    // Confirming and declining share one path and differ in the boolean alone.
    QTest::newRow("confirm") << "confirm" << base + "video-confirmation"
                             << JSON::object({{"toolCallId", "call-1"}, {"confirmed", true}});
    QTest::newRow("decline") << "decline" << base + "video-confirmation"
                             << JSON::object({{"toolCallId", "call-1"}, {"confirmed", false}});
    QTest::newRow("cancel") << "cancel" << base + "cancel" << JSON::object();
    // A word without a rule of its own becomes the end of the path, with an empty body.
    QTest::newRow("another word is its own suffix") << "retry" << base + "retry" << JSON::object();
}

void TestInspiration::agentActionRequest()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(JSON, body);
    const JSON run = JSON::object({{"id", "r1"}, {"pendingAction", JSON::object({{"toolCallId", "call-1"}})}});
    // The answer text is passed for every action, but the expected bodies contain it for "answer"
    // alone.
    const Inspiration::AgentActionRequest request = Inspiration::agentActionRequest(run, action, QStringLiteral("十八岁"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.body, body);
    // Without a pending action the tool call id is empty.
    if (action == u"confirm")
        QCOMPARE(Inspiration::agentActionRequest(JSON::object({{"id", "r1"}}), action, {}).body,
                 JSON::object({{"toolCallId", ""}, {"confirmed", true}}));
}

void TestInspiration::turnsAfterAction()
{
    // Carries a pending action and an artifact list, so the test can tell what an action removes
    // from what it leaves.
    const JSON run = JSON::object({{"id", "r1"}, {"status", "waiting_user"}, {"artifacts", JSON::array()},
                                   {"pendingAction", JSON::object({{"type", "video_confirmation"}})}});
    const JSON other = JSON::object({{"id", "t2"}, {"kind", "agent"}, {"run", JSON::object({{"id", "r2"}, {"status", "running"}})}});
    // One turn holds the run acted on, one a different run, and one a record with no run at all.
    const QList<JSON> turns{JSON::object({{"id", "t1"}, {"kind", "agent"}, {"run", run}}), other,
                            JSON::object({{"id", "t3"}, {"record", JSON::object({{"id", "g"}})}})};
    // Cancelling changes the status and removes the pending action, so nothing is left to reply
    // to; the id and the artifacts stay.
    const JSON cancelled = run.removing({QStringLiteral("pendingAction")}).merging({{"status", "cancelled"}});
    const QList<JSON> afterCancel = Inspiration::turnsAfterAction(turns, run, QStringLiteral("cancel"));
    QCOMPARE(afterCancel.at(0)[u"run"], cancelled);
    // Turns are matched by the run's id: the other run stays "running", and the turn without a run
    // passes through unchanged.
    QCOMPARE(afterCancel.at(1), other);
    QCOMPARE(afterCancel.at(2), turns.at(2));
    // Each reply, a refusal included, sets the run going again; declining the video does not end
    // the run as cancelling does.
    for (const QString &action : {QStringLiteral("confirm"), QStringLiteral("decline"), QStringLiteral("answer")})
        QCOMPARE(Inspiration::turnsAfterAction(turns, run, action).at(0)[u"run"][u"status"], JSON("running"));
}

MIRAVEL_TEST_MAIN(TestInspiration, QCoreApplication)
#include "tst_Inspiration.moc"
