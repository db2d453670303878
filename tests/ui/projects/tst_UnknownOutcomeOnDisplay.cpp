// labels: display binary
// session bus: own
// The built binary, signed in against the loopback service, driven from outside as a screen
// reader's user drives it. The service takes a storyboard extraction, which is charged, and a
// gateway answers 504 in its place: the outcome is unknown. The episode page tells it with its
// cause, and a second press before any read of the episode sends nothing.
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace SignedInBinary;

namespace {

const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString extractPath = QStringLiteral("workspace/storyboards/extract");

} // namespace

class TestUnknownOutcomeOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_run.prepare(); }

    void init()
    {
        const auto taken = std::make_shared<bool>(false);
        m_run.start([taken](FakeService &service) { answer(service, taken); });
    }

    void cleanup() { m_run.finish(); }

    void extractionTakenBehindAGatewayIsNotSentAgain()
    {
        const Reader &reader = *m_run.reader;
        const auto find = [&](const std::function<bool(const QString &, const QString &)> &match) {
            return reader.findWhere(m_run.app, match);
        };
        const auto button = [](const QString &name) {
            return [name](const QString &role, const QString &named) { return named == name && role.contains(u"button"); };
        };
        // A button is pressed once it is enabled, as a reader's user would.
        const auto press = [&](const std::function<bool(const QString &, const QString &)> &match) {
            std::optional<Node> node;
            if (!within(60000, [&] { return (node = find(match)).has_value() && reader.has(*node, Reader::enabled); }))
                return false;
            reader.call(*node, actionInterface, QStringLiteral("DoAction"), {0});
            return true;
        };

        QVERIFY2(press([](const QString &, const QString &name) { return name == u"短剧创作"; }), "the sidebar never showed");
        std::optional<Node> projects;
        QVERIFY2(within(30000, [&] { return (projects = reader.find(m_run.app, {QStringLiteral("table")}, QStringLiteral("项目"))).has_value()
                                           && !reader.children(*projects).isEmpty(); }),
                 "the project grid never showed");
        reader.call(reader.children(*projects).value(0), actionInterface, QStringLiteral("DoAction"), {0});
        QVERIFY2(press([](const QString &, const QString &name) { return name.startsWith(QStringLiteral("第 1 集")); }),
                 "the project's episodes never showed");
        QVERIFY2(press(button(QStringLiteral("分镜"))), "the episode never opened");

        // The extraction asks first: it spends points.
        QVERIFY2(press(button(QStringLiteral("提取分镜"))), "the extraction button never showed enabled");
        QVERIFY2(press(button(QStringLiteral("确认"))), "the extraction was never asked to be confirmed");
        QVERIFY2(within(30000, [&] { return m_run.service->requestsTo(extractPath).size() == 1; }),
                 "the extraction never reached the service");

        // Once the page shows what became of it, the second press, before any read of the episode:
        // nothing asks to confirm, nothing is sent.
        QVERIFY2(within(30000, [&] {
                     return find([](const QString &, const QString &name) {
                                return name.startsWith(QStringLiteral("分镜提取 · ")) && !name.endsWith(QStringLiteral("正在提交"));
                            }).has_value();
                 }),
                 "the banner never told the extraction's outcome");
        std::optional<Node> extract = find(button(QStringLiteral("提取分镜")));
        QVERIFY(extract);
        reader.call(*extract, actionInterface, QStringLiteral("DoAction"), {0});
        if (within(3000, [&] { return find(button(QStringLiteral("确认"))).has_value(); }))
            press(button(QStringLiteral("确认")));
        QTest::qWait(2000); // time for a request to reach the service, were one sent
        QCOMPARE(m_run.service->requestsTo(extractPath).size(), 1);

        // Unknown, not failed: the button is held, and the banner keeps the cause under its sentence.
        QVERIFY(within(10000, [&] {
            return (extract = find(button(QStringLiteral("提取分镜")))).has_value() && !reader.has(*extract, Reader::enabled);
        }));
        QVERIFY2(find([](const QString &, const QString &name) {
                     return name.startsWith(QStringLiteral("请求结果尚未确认")) && name.endsWith(QStringLiteral("\n请求失败（HTTP 504）"));
                 }).has_value(),
                 "the banner does not tell the unknown outcome with its cause");
        QVERIFY(m_run.running());
    }

private:
    // One project with one episode of one storyboard. The extraction is taken and answered by a
    // gateway's 504; from then on the episode is never read again (its reads are held), so every
    // press below comes before any read.
    static void answer(FakeService &service, const std::shared_ptr<bool> &taken)
    {
        answerAccount(service);
        const JSON project = JSON::object({{"id", "p1"}, {"name", "雾城"}, {"episodes", JSON::array()},
                                           {"status", "pending"}, {"cover", ""}});
        service.on("GET", QStringLiteral("workspace/projects"), FakeReply::envelope(list({project})));
        service.on("GET", QStringLiteral("workspace/project/detail"), FakeReply::envelope(project));
        service.on("GET", QStringLiteral("workspace/episodes"),
                   FakeReply::envelope(list({JSON::object({{"id", "e1"}, {"index", 1}, {"title", "开端"}})})));
        const JSON episode = JSON::object({{"id", "e1"}, {"title", "开端"}, {"content", "剧本正文"}});
        service.on("GET", QStringLiteral("workspace/episodes/detail"), [taken, episode](const RecordedRequest &) {
            return *taken ? FakeReply::held() : FakeReply::envelope(episode);
        });
        service.on("GET", QStringLiteral("workspace/storyboards"),
                   FakeReply::envelope(list({JSON::object({{"id", "s1"}, {"index", 1}, {"content", "镜头内容"}})})));
        service.on("POST", extractPath, [taken](const RecordedRequest &) {
            *taken = true;
            return FakeReply::httpStatus(504, "<html>Gateway Time-out</html>");
        });
        service.onAny([](const RecordedRequest &) { return FakeReply::envelope(list({})); });
    }

    Run m_run;
};

MIRAVEL_TEST_MAIN(TestUnknownOutcomeOnDisplay, QCoreApplication)

#include "tst_UnknownOutcomeOnDisplay.moc"
