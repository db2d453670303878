#include "core/rules/Inspiration.h"

#include "core/Errors.h"
#include "support/TestEnvironment.h"

#include <QTest>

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
};

namespace {

JSON parsed(const char *text)
{
    return JSON::parse(QByteArray(text));
}

JSON withPrompt(JSON input, const QString &prompt)
{
    input.set(QStringLiteral("prompt"), prompt);
    return input;
}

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
    QTest::newRow("completed") << "completed" << "已完成" << false;
    QTest::newRow("failed") << "failed" << "生成失败" << false;
    QTest::newRow("cancelled") << "cancelled" << "已停止" << false;
    QTest::newRow("Running") << "Running" << "Running" << false;
    QTest::newRow("padded") << " running" << " running" << false;
    QTest::newRow("empty") << "" << "状态待确认" << false;
}

void TestInspiration::statuses()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(bool, active);
    QCOMPARE(Inspiration::statusLabel(status), label);
    QCOMPARE(Inspiration::isActive(status), active);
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
    QTest::newRow("blank prompt") << "agent" << withPrompt(agent, QStringLiteral(" \n\t\u3000")) << promptMessage;
    QTest::newRow("no prompt") << "image" << JSON::object() << promptMessage;
    QTest::newRow("5001 characters") << "agent" << withPrompt(agent, repeated(emoji, 5001)) << promptMessage;
    QTest::newRow("4999 and two blanks") << "image" << withPrompt(image, repeated(QStringLiteral("x"), 4999) + QStringLiteral("  "))
                                         << promptMessage;
    QTest::newRow("prompt checked before mode") << "story" << JSON::object() << promptMessage;
    QTest::newRow("21 agent references")
        << "agent" << agent.merging(JSON::object({{QStringLiteral("references"), references(21)}}))
        << QStringLiteral("Agent 最多支持 20 项参考素材");
    QTest::newRow("image without model") << "image" << agent << QStringLiteral("请选择生成模型");
    QTest::newRow("video with empty model") << "video" << parsed(R"({"prompt": "go", "modelId": ""})")
                                            << QStringLiteral("请选择生成模型");
    QTest::newRow("Agent") << "Agent" << image << QStringLiteral("不支持的创作类型");
    QTest::newRow("empty mode") << "" << image << QStringLiteral("不支持的创作类型");
}

void TestInspiration::refusals()
{
    QFETCH(QString, mode);
    QFETCH(JSON, input);
    QFETCH(QString, message);
    try {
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

    QTest::newRow("defaults") << parsed(R"({"prompt": "go"})")
                              << parsed(R"({"prompt": "go", "skillMode": "auto", "modelMode": "auto"})");
    QTest::newRow("null skill mode") << parsed(R"({"prompt": "go", "skillMode": null, "skillId": null})")
                                     << parsed(R"({"prompt": "go", "skillMode": "auto", "modelMode": "auto"})");
    QTest::newRow("empty skill mode stays") << parsed(R"({"prompt": "go", "skillMode": ""})")
                                            << parsed(R"({"prompt": "go", "skillMode": "", "modelMode": "auto"})");
    QTest::newRow("manual skill, stale model mode")
        << parsed(R"({"prompt": "go", "skillMode": "manual", "skillId": "s", "modelMode": "manual"})")
        << parsed(R"({"prompt": "go", "skillMode": "manual", "skillId": "s", "modelMode": "auto"})");
    QTest::newRow("image model makes it manual")
        << parsed(R"({"prompt": "go", "imageModelId": "i", "imageOptions": {"r": 1}, "modelMode": "auto"})")
        << parsed(R"({"prompt": "go", "imageModelId": "i", "imageOptions": {"r": 1}, "skillMode": "auto",
                     "modelMode": "manual"})");
    QTest::newRow("video model makes it manual")
        << parsed(R"({"prompt": "go", "videoModelId": "v", "imageModelId": ""})")
        << parsed(R"({"prompt": "go", "videoModelId": "v", "imageModelId": "", "skillMode": "auto",
                     "modelMode": "manual"})");
    QTest::newRow("other keys dropped")
        << parsed(R"({"prompt": "go", "modelId": "m", "options": {}, "type": "x", "agentModelId": "a"})")
        << parsed(R"({"prompt": "go", "agentModelId": "a", "skillMode": "auto", "modelMode": "auto"})");
    QTest::newRow("20 references") << withPrompt(JSON::object({{QStringLiteral("references"), references(20)}}), "go")
                                   << withPrompt(JSON::object({{QStringLiteral("references"), references(20)},
                                                               {QStringLiteral("skillMode"), "auto"},
                                                               {QStringLiteral("modelMode"), "auto"}}),
                                                 "go");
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
    QCOMPARE(Inspiration::payload(QStringLiteral("agent"), input, QString()), expected);
}

void TestInspiration::generationBody()
{
    const JSON input = parsed(R"({"prompt": "  draw  ", "modelId": "m", "options": {"r": "1080p"},
        "references": [{"url": "a"}], "skillId": "s", "imageModelId": "i", "conversationId": "old"})");
    QCOMPARE(Inspiration::payload(QStringLiteral("image"), input, QString()),
             parsed(R"({"prompt": "  draw  ", "modelId": "m", "options": {"r": "1080p"},
                        "references": [{"url": "a"}], "type": "image"})"));
    // Direct generations do not limit the references.
    const JSON many = input.merging(JSON::object({{QStringLiteral("references"), references(30)}}));
    QCOMPARE(Inspiration::payload(QStringLiteral("video"), many, QString()).rows(u"references").size(), 30);
    QCOMPARE(Inspiration::payload(QStringLiteral("video"), many, QString()).text(u"type"), QStringLiteral("video"));
}

void TestInspiration::conversationId()
{
    const JSON input = parsed(R"({"prompt": "go", "modelId": "m", "conversationId": "stale"})");
    QVERIFY(!Inspiration::payload(QStringLiteral("image"), input, QString()).has(u"conversationId"));
    QCOMPARE(Inspiration::payload(QStringLiteral("image"), input, QStringLiteral("c9")).text(u"conversationId"),
             QStringLiteral("c9"));
    QCOMPARE(Inspiration::payload(QStringLiteral("agent"), input, QStringLiteral("c9")).text(u"conversationId"),
             QStringLiteral("c9"));
}

void TestInspiration::artifactRecordIDs()
{
    const JSON run = parsed(R"({"finalOutput": {"recordIds": ["r1", "r2"]}, "events": [
        {"payload": {"recordId": "r2"}}, {"payload": "none"}, "not an event",
        {"payload": {"recordIds": ["r3", "", "r1"], "recordId": ""}}, {"payload": {"recordId": 4}}]})");
    QCOMPARE(Inspiration::artifactRecordIDs(run), (QStringList{"r1", "r2", "r3", "4"}));
    QVERIFY(Inspiration::artifactRecordIDs(JSON("x")).isEmpty());
}

void TestInspiration::media()
{
    const auto item = [](const char *url, bool video) {
        return JSON::object({{QStringLiteral("url"), url},
                             {QStringLiteral("mediaType"), video ? "video" : "image"},
                             {QStringLiteral("name"), video ? "生成视频" : "生成图片"}});
    };
    const JSON record = parsed(R"({"images": [{"url": "a"}, "b", {"name": "no url"}, "", 5, "c"], "videoUrl": "v"})");
    QCOMPARE(Inspiration::media(record),
             (QList<JSON>{item("a", false), item("", false), item("b", false), item("c", false), item("v", true)}));
    QCOMPARE(Inspiration::media(parsed(R"({"images": "a", "videoUrl": ""})")), QList<JSON>{});
}

MIRAVEL_TEST_MAIN(TestInspiration, QCoreApplication)
#include "tst_Inspiration.moc"
