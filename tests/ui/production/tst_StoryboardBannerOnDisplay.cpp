// labels: display binary
// session bus: own
// The built binary, signed in against the loopback service, driven from outside as a screen
// reader's user drives it, on one storyboard's page. A video the service took is answered by a
// gateway's 504; the user goes to the asset centre at once and comes back: the read that comes
// then settles the banner as it releases "生成新版本". And the automatic reference extraction,
// done while a video runs, leaves the banner on the video.
#include "support/GenerationModels.h"
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace SignedInBinary;

namespace {

const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString generatePath = QStringLiteral("workspace/storyboards/generate-video");
const QString relatedPath = QStringLiteral("workspace/storyboards/related-materials");

using Match = std::function<bool(const QString &, const QString &)>;

Match button(const QString &name)
{
    return [name](const QString &role, const QString &named) { return named == name && role.contains(u"button"); };
}

Match named(const std::function<bool(const QString &)> &test)
{
    return [test](const QString &, const QString &name) { return test(name); };
}

// What the storyboard's versions are, as the service tells them.
enum class Versions { one, twoDone, secondRunning };

JSON storyboardDetail(Versions versions)
{
    QList<JSON> list{JSON::object({{"id", "v0"}, {"status", "completed"}, {"type", "video"}, {"videoUrl", ""}})};
    if (versions != Versions::one)
        list << JSON::object({{"id", "v1"},
                              {"status", versions == Versions::twoDone ? "completed" : "processing"},
                              {"type", "video"},
                              {"taskId", "t1"}});
    return JSON::object({{"id", "s1"}, {"index", 1}, {"content", "镜头内容"}, {"videoPrompt", "雨夜，街角的路灯"},
                         {"versions", JSON::list(list)}});
}

} // namespace

class TestStoryboardBannerOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_run.prepare(); }

    void init()
    {
        m_versions = std::make_shared<Versions>(Versions::one);
        m_run.start([versions = m_versions](FakeService &service) { answer(service, versions); });
    }

    void cleanup() { m_run.finish(); }

    void unconfirmedVideoSettledWhileAway()
    {
        // The service takes the video, and a gateway answers 504 in its place.
        m_run.service->on("POST", generatePath, [versions = m_versions](const RecordedRequest &) {
            *versions = Versions::twoDone;
            return FakeReply::httpStatus(504, "<html>Gateway Time-out</html>");
        });
        QVERIFY2(openStoryboard(), "the storyboard page never opened");
        QVERIFY2(press(button(QStringLiteral("生成新版本"))), "the generate button never showed enabled");
        QVERIFY2(press(button(QStringLiteral("确认生成"))), "the generation sheet never offered to confirm");
        QVERIFY2(within(30000, [&] { return m_run.service->requestsTo(generatePath).size() == 1; }),
                 "the video never reached the service");
        QVERIFY2(within(30000, [&] { return find(banner(QStringLiteral("结果待确认"))).has_value(); }),
                 "the banner never told the unknown outcome");

        // Away at once, and back later: the page reads the storyboard again once shown.
        QVERIFY2(press(named([](const QString &name) { return name == u"资产中心"; })), "the asset centre never showed");
        QTest::qWait(3000);
        QVERIFY2(press(named([](const QString &name) { return name == u"短剧创作"; })), "the projects never showed again");
        QVERIFY2(within(60000, [&] { return find(named([](const QString &name) { return name == u"版本记录 · 2"; })).has_value(); }),
                 "the page never read the new version");
        std::optional<Node> generate;
        QVERIFY2(within(30000, [&] {
                     return (generate = find(button(QStringLiteral("生成新版本")))).has_value()
                         && m_run.reader->has(*generate, Reader::enabled);
                 }),
                 "the generate button never came back");
        QVERIFY2(!find(banner(QStringLiteral("结果待确认"))).has_value(), "the banner still says the outcome is unknown");
        QVERIFY(m_run.running());
    }

    void referenceExtractionLeavesTheRunningVideo()
    {
        m_run.service->on("GET", relatedPath, FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        QVERIFY2(openStoryboard(), "the storyboard page never opened");
        // The sheet is open when a video starts elsewhere; the extraction comes after it.
        QVERIFY2(press(button(QStringLiteral("生成新版本"))), "the generate button never showed enabled");
        QVERIFY2(press(named([](const QString &name) { return name.startsWith(QStringLiteral("参考素材 · ")); })),
                 "the generation sheet never showed its references");
        *m_versions = Versions::secondRunning;
        QVERIFY2(press(button(QStringLiteral("自动提取"))), "the extraction button never showed enabled");
        QVERIFY2(within(30000, [&] { return m_run.service->requestsTo(relatedPath).size() == 1; }),
                 "the extraction never reached the service");
        QVERIFY2(press(button(QStringLiteral("关闭"))), "the generation sheet never closed");

        // The page reads the storyboard again (导航 › 刷新) and finds the video running.
        QVERIFY2(press([](const QString &role, const QString &name) { return name == u"导航" && role.contains(u"menu"); }),
                 "the navigation menu never showed");
        QVERIFY2(press([](const QString &role, const QString &name) { return name == u"刷新" && role.contains(u"menu item"); }),
                 "the refresh command never showed");
        QVERIFY2(within(30000, [&] { return m_run.service->requestsTo(QStringLiteral("workspace/storyboards/detail")).size() >= 2; }),
                 "the page never read the storyboard again");
        // The banner tells the video; the extraction's own notice may still be on screen.
        std::optional<Node> running;
        QVERIFY2(within(60000, [&] {
                     return (running = find(named([](const QString &name) { return name.contains(QStringLiteral(" · 处理中")); })))
                         .has_value();
                 }),
                 "the banner never showed the running video");
        QVERIFY2(!m_run.reader->name(*running).startsWith(QStringLiteral("参考素材提取")),
                 qPrintable(QStringLiteral("the extraction took the video's place on the banner: ") + m_run.reader->name(*running)));
        QVERIFY(!find(named([](const QString &name) { return name.startsWith(QStringLiteral("参考素材提取 · ")); })));
        QVERIFY(m_run.running());
    }

private:
    std::optional<Node> find(const Match &match) const { return m_run.reader->findWhere(m_run.app, match); }

    // The storyboard banner's title in that state.
    static Match banner(const QString &state)
    {
        return named([state](const QString &name) {
            return name.startsWith(QStringLiteral("分镜视频生成 · ")) && name.contains(state);
        });
    }

    // A control is pressed once it is shown enabled, as a reader's user would.
    bool press(const Match &match) const
    {
        std::optional<Node> node;
        if (!within(60000, [&] { return (node = find(match)).has_value() && m_run.reader->has(*node, Reader::enabled); }))
            return false;
        m_run.reader->call(*node, actionInterface, QStringLiteral("DoAction"), {0});
        return true;
    }

    bool openStoryboard() const
    {
        if (!press(named([](const QString &name) { return name == u"短剧创作"; })))
            return false;
        std::optional<Node> projects;
        if (!within(30000, [&] {
                return (projects = m_run.reader->find(m_run.app, {QStringLiteral("table")}, QStringLiteral("项目"))).has_value()
                    && !m_run.reader->children(*projects).isEmpty();
            }))
            return false;
        m_run.reader->call(m_run.reader->children(*projects).value(0), actionInterface, QStringLiteral("DoAction"), {0});
        return press(named([](const QString &name) { return name.startsWith(QStringLiteral("第 1 集")); }))
            && press(button(QStringLiteral("分镜")))
            && press(named([](const QString &name) { return name.startsWith(QStringLiteral("进入制作")); }));
    }

    // One project with one episode of one storyboard, whose versions the test changes.
    static void answer(FakeService &service, const std::shared_ptr<Versions> &versions)
    {
        answerAccount(service);
        const JSON project = JSON::object({{"id", "p1"}, {"name", "雾城"}, {"episodes", JSON::array()},
                                           {"status", "pending"}, {"cover", ""}});
        service.on("GET", QStringLiteral("workspace/projects"), FakeReply::envelope(list({project})));
        service.on("GET", QStringLiteral("workspace/project/detail"), FakeReply::envelope(project));
        service.on("GET", QStringLiteral("workspace/episodes"),
                   FakeReply::envelope(list({JSON::object({{"id", "e1"}, {"index", 1}, {"title", "开端"}})})));
        service.on("GET", QStringLiteral("workspace/episodes/detail"),
                   FakeReply::envelope(JSON::object({{"id", "e1"}, {"title", "开端"}, {"content", "剧本正文"}})));
        service.on("GET", QStringLiteral("workspace/storyboards"),
                   FakeReply::envelope(list({JSON::object({{"id", "s1"}, {"index", 1}, {"content", "镜头内容"}})})));
        service.on("GET", QStringLiteral("workspace/storyboards/detail"),
                   [versions](const RecordedRequest &) { return FakeReply::envelope(storyboardDetail(*versions)); });
        service.on("GET", QStringLiteral("models"), FakeReply::envelope(generationModels(QStringLiteral("视频"))));
        service.onAny([](const RecordedRequest &) { return FakeReply::envelope(list({})); });
    }

    Run m_run;
    std::shared_ptr<Versions> m_versions;
};

MIRAVEL_TEST_MAIN(TestStoryboardBannerOnDisplay, QCoreApplication)

#include "tst_StoryboardBannerOnDisplay.moc"
