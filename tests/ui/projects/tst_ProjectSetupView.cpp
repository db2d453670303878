/*
 * Drives the project setup page against a fake service: script upload, analysis with polling, and
 * the model, visual and basic settings. Table tests compare the analysis state, the script card
 * and the visual text with plain JSON projects, without a page. Page tests go through SetupPage,
 * which scripts the answers, shows the view and returns after its first load. They then script the
 * next answer, trigger an action and wait for the reload to show it. That order matters: an answer
 * set after the action could miss the read it is meant for.
 */
#include "ProjectsTestSupport.h"

#include "core/LocalFile.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/projects/ProjectHeader.h"
#include "ui/projects/ProjectModelSummary.h"
#include "ui/projects/ProjectModelsSheet.h"
#include "ui/projects/ProjectSettings.h"
#include "ui/projects/ProjectSetupView.h"
#include "ui/projects/ScriptAnalysis.h"
#include "ui/projects/ScriptSection.h"
#include "ui/projects/SettingSection.h"
#include "ui/projects/SettingsPanel.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

using namespace std::chrono_literals;


namespace {

// Ids and indexes count from 1, so {"completed", "failed"} gives e1 completed and e2 failed.
JSON episodes(QStringList statuses)
{
    QList<JSON> rows;
    for (qsizetype i = 0; i < statuses.size(); ++i)
        rows.append(JSON::object({{"id", QStringLiteral("e%1").arg(i + 1)}, {"index", i + 1}, {"status", statuses[i]}}));
    return JSON::object({{"list", JSON::list(rows)}});
}

// The list has numeric ids and the preset below has text ids, so the default project is ready only
// if the two forms match.
const JSON models = JSON::object({{"list", JSON::array({JSON::object({{"id", 1}, {"type", "llm"}, {"name", "文本A"}}),
                                                        JSON::object({{"id", 2}, {"type", "image"}, {"name", "图片A"}}),
                                                        JSON::object({{"id", 3}, {"type", "video"}, {"name", "视频A"}})})}});
const JSON readyPreset = JSON::object({{"llmModelId", "1"}, {"imageModelId", "2"}, {"videoModelId", "3"}});

// A project with a script, ready models and a style, then the given changes.
JSON project(const QList<JSON::Member> &changes = {})
{
    // A change replaces the whole member of that name: an empty "script" object also drops the
    // file name. A change to JSON() empties the member.
    return JSON::object({{"id", "p1"},
                         {"name", "春日物语"},
                         {"ratio", "9:16"},
                         {"scriptId", "s1"},
                         {"script", JSON::object({{"id", "s1"}, {"fileName", "剧本.docx"}})},
                         {"styleId", "3"},
                         {"projectModels", models},
                         {"modelPreset", readyPreset},
                         {"episodeList", episodes({})}})
        .merging(changes);
}

// One style is known by its numeric id, the other by a text value and no id. A project's styleId
// may refer to either kind.
const JSON options = JSON::object(
    {{"styles", JSON::array({JSON::object({{"id", 3}, {"label", "写实"}}), JSON::object({{"value", "ink"}, {"label", "水墨"}})})},
     {"ratio", JSON::array({JSON::object({{"value", "9:16"}, {"label", "竖屏"}})})}});

// The detail the fake service answers is split the way the service keeps it.
struct SetupPage {
    // Declared before the view so that it is destroyed after it; the view works with the session's
    // context until its own end.
    SignedIn session;
    std::unique_ptr<ProjectSetupView> view;

    explicit SetupPage(const JSON &data, const JSON &workspaceOptions = options)
    {
        // The answers have to be in place before the view exists, since its first load uses them.
        answer(data);
        session.service().on("GET", QStringLiteral("workspace/options"), FakeReply::envelope(workspaceOptions));
        session.service().on("GET", QStringLiteral("models"), FakeReply::envelope(models));
        // The short interval lets a test see several polls within its waiting time, where the text
        // on the card speaks of 8 seconds.
        view = std::make_unique<ProjectSetupView>(session.context(), Route(Screen::global, QStringLiteral("p1")), 40ms);
        view->resize(900, 900);
        view->show();
        StoreFixture::waitFor([this] { return view->page()->loaded(); });
        TestEnvironment::settleLayouts(); // the layout settles, so clicks land on real sizes
    }
    void answer(const JSON &data)
    {
        // The detail goes out without the two lists. Episodes have their own answer, while models
        // keep the one given in the constructor, so a changed "projectModels" in the data does not
        // reach the page.
        session.service().on("GET", QStringLiteral("workspace/project/detail"),
                             FakeReply::envelope(data.removing({"episodeList", "projectModels"})));
        session.service().on("GET", QStringLiteral("workspace/episodes"), FakeReply::envelope(data.obj(u"episodeList")));
    }
    // Counts the reads of the detail so far. Tests take this number before an action and compare
    // it afterwards to tell a reload from old data.
    int detailLoads() { return int(session.service().requestsTo(QStringLiteral("workspace/project/detail")).size()); }
    ScriptSection *script() const { return view->scriptSection(); }
    // Answers the confirmation shown by the page with its confirming button.
    void confirm()
    {
        // Looks for the box without waiting, so the click that calls for it has to have opened it
        // already.
        QMessageBox *box = view->confirmation()->current();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("解析剧本"));
        QCOMPARE(box->informativeText(), QStringLiteral("将调用项目文本模型解析剧本并消耗积分，确认执行？"));
        // The button is found by its label, so neither the order nor the role of the buttons
        // matters.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == u"确认") {
                button->click();
                return;
            }
        }
        QFAIL("no confirm button");
    }
};

LocalFile pickedScript()
{
    const QString path = QDir(LocalFile::temporaryDirectory()).filePath(QStringLiteral("剧本.txt"));
    QFile file(path);
    // QVERIFY ends with a plain return, which does not fit a function that returns a value, so a
    // failure aborts the program instead.
    if (!file.open(QIODevice::WriteOnly) || file.write("第一集") <= 0)
        qFatal("cannot write the test file");
    return LocalFile(QUrl::fromLocalFile(path), QStringLiteral("剧本.txt"), QStringLiteral("text/plain"));
}

} // namespace

class ProjectSetupViewTest final : public QObject {
    Q_OBJECT
private slots:
    void analysisCard_data();
    void analysisCard();
    void scriptCard_data();
    void scriptCard();
    void sectionChosenOnce_data();
    void sectionChosenOnce();
    void uploadThenReload();
    void analysisRunsAndPollsUntilDone();
    void unconfirmedAnalysisHoldsItsButton_data();
    void unconfirmedAnalysisHoldsItsButton();
    void modelSaveSendsTheBody();
    void visualBody_data();
    void visualBody();
    void visualWithoutOptionsAlerts();
    void styleHintOpensTheVisualForm();
    void expandThreshold_data();
    void expandThreshold();
    void settingsSaveUntrimmedThenReload();
    void screenshots();
};

void ProjectSetupViewTest::analysisCard_data()
{
    QTest::addColumn<JSON>("data");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("buttonVisible");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<QString>("buttonTitle");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("countDanger");
    QTest::addColumn<int>("progress"); // -1: no bar
    QTest::addColumn<bool>("waiting");
    // One text for a phase, its name and its status joined by "|".
    QTest::addColumn<QStringList>("phases");
    QTest::addColumn<QString>("message");

    const QString pendingMessage = QStringLiteral("解析完成后，可在「剧集」中查看结果并继续制作。");
    const QString runningMessage = QStringLiteral("后台正在解析，状态每 8 秒自动更新。可离开此页，稍后回来查看。");
    QTest::newRow("ready") << project() << false << true << true << "解析剧本" << "" << "" << false << -1 << false
                           << QStringList() << pendingMessage;
    // Busy disables the button without hiding it and without giving a hint, since nothing is
    // missing from the project.
    QTest::newRow("ready but busy") << project() << true << true << false << "解析剧本" << "" << "" << false << -1
                                    << false << QStringList() << pendingMessage;
    QTest::newRow("no script") << project({{"scriptId", JSON()}, {"script", JSON()}}) << false << true << false
                               << "解析剧本" << "请先上传剧本文件" << "" << false << -1 << false << QStringList()
                               << pendingMessage;
    // Models and style are both missing. One hint is shown at a time, and the models come first.
    QTest::newRow("models before style") << project({{"modelPreset", JSON()}, {"styleId", JSON()}}) << false << true
                                         << false << "解析剧本" << "请先配置并保存项目模型" << "" << false << -1
                                         << false << QStringList() << pendingMessage;
    QTest::newRow("no style") << project({{"styleId", ""}}) << false << true << false << "解析剧本"
                              << "请先设置画面风格" << "" << false << -1 << false << QStringList() << pendingMessage;
    // With no episodes yet there is nothing to count, so the card shows the waiting sign in place
    // of the count line and the bar.
    QTest::newRow("running without episodes")
        << project({{"stage", "analyzing"}}) << false << true << false << "正在解析" << "" << "" << false << -1 << true
        << QStringList() << runningMessage;
    // Failed episodes count as finished work: 3 completed and 1 failed put the bar at 4 of 10. One
    // failure is enough to turn the count line to the danger tone, even while the analysis is
    // still running.
    QTest::newRow("running 4 of 10")
        << project({{"stage", "analyzing"},
                    {"episodeList", episodes({"completed", "completed", "completed", "failed", "processing",
                                              "processing", "processing", "processing", "processing", "processing"})},
                    {"globalStatus", JSON::object({{"scenes", "queued"}})}})
        << false << true << false << "正在解析" << "" << "共 10 集 · 已完成 3 集 · 失败 1 集" << true << 4 << false
        << QStringList{"场景提取|待处理"} << runningMessage;
    // Once all episodes are completed the button goes away, though the hint about the models is
    // still worked out and shown. The failed phase leaves the count line in its normal tone, which
    // depends on the episodes. The phases come in the order roles, scenes, props.
    QTest::newRow("completed, models gone")
        << project({{"episodeList", episodes({"completed", "completed"})},
                    {"modelPreset", JSON::object({{"llmModelId", "99"}})},
                    {"globalStatus", JSON::object({{"roles", "completed"}, {"scenes", "processing"}, {"props", "failed"}})}})
        << false << false << false << "解析剧本" << "请先配置并保存项目模型" << "共 2 集 · 已完成 2 集 · 失败 0 集"
        << false << -1 << false << QStringList{"角色提取|已完成", "场景提取|处理中", "道具提取|失败"}
        << "剧集解析完成，可以进入制作。";
    // All episodes have ended but one failed, so the button returns and is enabled for another
    // run. There is no bar, because nothing is running.
    QTest::newRow("failed") << project({{"episodeList", episodes({"completed", "failed"})}}) << false << false << true
                            << "解析剧本" << "" << "共 2 集 · 已完成 1 集 · 失败 1 集" << true << -1 << false
                            << QStringList() << "解析任务已结束，部分剧集解析失败，请查看剧集结果。";
}

void ProjectSetupViewTest::analysisCard()
{
    QFETCH(JSON, data);
    QFETCH(bool, busy);
    QFETCH(bool, buttonVisible);
    QFETCH(bool, buttonEnabled);
    QFETCH(QString, buttonTitle);
    QFETCH(QString, hint);
    QFETCH(QString, count);
    QFETCH(bool, countDanger);
    QFETCH(int, progress);
    QFETCH(bool, waiting);
    QFETCH(QStringList, phases);
    QFETCH(QString, message);

    const ScriptAnalysis state = ScriptAnalysis::from(data);
    QCOMPARE(state.buttonVisible(), buttonVisible);
    QCOMPARE(state.buttonEnabled(busy, false), buttonEnabled);
    QCOMPARE(state.buttonTitle(), buttonTitle);
    QCOMPARE(ScriptAnalysis::hintText(state.hint()), hint);
    QCOMPARE(state.countLine(), count);
    // The tone has a meaning only where there is a count to colour, so rows without one skip this
    // check.
    if (!count.isEmpty())
        QCOMPARE(state.countIsDanger(), countDanger);
    // An absent progress becomes -1, which keeps it apart from a real value of 0.
    QCOMPARE(state.progress().value_or(-1), progress);
    QCOMPARE(state.waitingForEpisodes(), waiting);
    QCOMPARE(state.message(), message);

    // The card shows the same.
    SignedIn session;
    // The store of this session is idle, so the card can't show the busy row's state. Enabled
    // states are therefore compared for the other rows alone, below.
    ScriptSection section(&session.store());
    section.setProject(data);
    section.show();
    // isVisibleTo asks whether the widget would show inside the section, so the answer does not
    // depend on the window being on screen.
    QCOMPARE(section.analyzeButton()->isVisibleTo(&section), buttonVisible);
    QCOMPARE(section.analyzeButton()->text(), buttonTitle);
    if (!busy) {
        QCOMPARE(section.analyzeButton()->isEnabled(), buttonEnabled);
        // A script can't be replaced while its analysis is running.
        QCOMPARE(section.replaceButton()->isEnabled(), !state.running);
    }
    // A hint appears either as plain text or as the style button, which also leads to the form.
    // One of the two has to show when there is a hint, and neither when there is none.
    QCOMPARE(section.hintLabel()->isVisibleTo(&section) || section.styleButton()->isVisibleTo(&section), !hint.isEmpty());
    QCOMPARE(section.countLine()->isVisibleTo(&section), !count.isEmpty());
    // A hidden count line must be back at the muted tone, so that an earlier danger tone can't
    // show up with the next count.
    QCOMPARE(section.countLine()->property("tone").toString(),
             countDanger && !count.isEmpty() ? QStringLiteral("danger") : QStringLiteral("muted"));
    QCOMPARE(section.progress()->isVisibleTo(&section), progress >= 0);
    if (progress >= 0)
        QCOMPARE(section.progress()->value(), progress);
    QCOMPARE(section.waiting()->isVisibleTo(&section), waiting);
    QCOMPARE(section.phaseTexts(), phases);
    QCOMPARE(section.message()->text(), message);
}

void ProjectSetupViewTest::scriptCard_data()
{
    QTest::addColumn<JSON>("data");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("replace");
    QTest::newRow("named script") << project() << "剧本.docx" << "文件已就绪" << true;
    // The script id is enough to count as uploaded. With no file name to show, the title falls
    // back to a general text.
    QTest::newRow("scriptId, empty script") << project({{"script", JSON::object()}}) << "已上传剧本" << "文件已就绪"
                                            << true;
    // The id inside the script object is also enough for this card, even with no scriptId on the
    // project.
    QTest::newRow("only script id") << project({{"scriptId", JSON()}, {"script", JSON::object({{"id", 5}})}})
                                    << "已上传剧本" << "文件已就绪" << true;
    QTest::newRow("none") << project({{"scriptId", JSON()}, {"script", JSON()}}) << "01 · 上传剧本"
                          << "支持 TXT、PDF、Word（DOCX）" << false;
}

void ProjectSetupViewTest::scriptCard()
{
    QFETCH(JSON, data);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(bool, replace);
    SignedIn session;
    ScriptSection section(&session.store());
    section.setProject(data);
    QCOMPARE(section.scriptTitle()->text(), title);
    QCOMPARE(section.scriptDetail()->text(), detail);
    // Exactly one of the two buttons is offered: replace when there is a script, choose when there
    // is none.
    QCOMPARE(section.replaceButton()->isVisibleTo(&section), replace);
    QCOMPARE(section.chooseButton()->isVisibleTo(&section), !replace);
}

void ProjectSetupViewTest::sectionChosenOnce_data()
{
    QTest::addColumn<JSON>("first");
    QTest::addColumn<QString>("section");
    QTest::newRow("script id") << project() << "settings";
    QTest::newRow("no script") << project({{"scriptId", JSON()}, {"script", JSON()}}) << "script";
    // The opening section goes by scriptId alone. The script card would call this same project
    // uploaded, yet the page still opens on the script section.
    QTest::newRow("only the script object") << project({{"scriptId", JSON()}}) << "script";
}

void ProjectSetupViewTest::sectionChosenOnce()
{
    QFETCH(JSON, first);
    QFETCH(QString, section);
    SetupPage page(first);
    QCOMPARE(page.view->section(), section);
    QCOMPARE(page.view->chips()->selection(), section);
    QCOMPARE(page.script()->isVisible(), section == u"script");
    // A later load with the other answer leaves the choice alone.
    page.answer(first.text(u"scriptId").isEmpty() ? project() : project({{"scriptId", JSON()}}));
    // Read before the tick changes, or the reload could already be part of the number.
    const int loads = page.detailLoads();
    // A new tick makes the page read its data again.
    page.session.store().setRefreshTick(page.session.store().refreshTick() + 1);
    // Both conditions are needed: loading() may still be false before the reload starts, and the
    // count alone may rise before the answer has been taken in.
    QTRY_VERIFY(page.detailLoads() > loads && !page.view->page()->loading());
    // With a script id first, the page opened on "settings". The second answer has no id and would
    // give "script" if the choice were made again.
    QCOMPARE(page.view->section(), section);
    // The chips choose.
    const QString other = section == u"script" ? QStringLiteral("settings") : QStringLiteral("script");
    QTest::mouseClick(page.view->chips()->chip(other), Qt::LeftButton);
    QCOMPARE(page.view->section(), other);
    QCOMPARE(page.view->settingsPanel()->isVisible(), other == u"settings");
}

void ProjectSetupViewTest::uploadThenReload()
{
    SetupPage page(project({{"scriptId", JSON()}, {"script", JSON()}}));
    QCOMPARE(page.script()->scriptTitle()->text(), QStringLiteral("01 · 上传剧本"));
    FakeService &service = page.session.service();
    // The signed address points back at the fake service, so the PUT of the file lands on the
    // route scripted below and can be counted.
    service.on("GET", QStringLiteral("workspace/upload/sign"),
               FakeReply::envelope(JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/s.txt?sig=1"))},
                                                 {"host", "https://cdn.example.com/"},
                                                 {"objectKey", "s.txt"}})));
    service.on("PUT", QStringLiteral("/bucket/s.txt"), FakeReply::raw(QByteArray(), 200));
    // The project with a script is put in place before the upload, ready for the reload that
    // follows it.
    page.answer(project());
    const int loads = page.detailLoads();
    page.view->uploadScript(pickedScript());
    // The picked file is 剧本.txt, while the detail names 剧本.docx. The title can therefore come only
    // from the reload, not from the file chosen here.
    QTRY_COMPARE(page.script()->scriptTitle()->text(), QStringLiteral("剧本.docx"));
    // One upload leads to exactly one reload.
    QCOMPARE(page.detailLoads(), loads + 1);
    const QList<RecordedRequest> signs = service.requestsTo(QStringLiteral("workspace/upload/sign"));
    QCOMPARE(signs.size(), 1);
    // A script is signed for without a type in the query; the project is named in the header
    // instead.
    QVERIFY(!signs[0].query.contains(QStringLiteral("type=")));
    QCOMPARE(signs[0].header("i-project-id"), QByteArray("p1"));
    QCOMPARE(service.requestsTo(QStringLiteral("/bucket/s.txt")).size(), 1);
    QCOMPARE(page.session.store().notice(), std::optional<QString>(QStringLiteral("文件上传成功")));
}

void ProjectSetupViewTest::analysisRunsAndPollsUntilDone()
{
    SetupPage page(project());
    FakeService &service = page.session.service();
    // The project has a script id, so the page opened on the settings and the analysis button must
    // first be brought into view.
    QTest::mouseClick(page.view->chips()->chip(QStringLiteral("script")), Qt::LeftButton);
    QVERIFY(page.script()->analyzeButton()->isVisible());
    QVERIFY(page.script()->analyzeButton()->isEnabled());
    service.on("POST", QStringLiteral("workspace/project/analyze"), FakeReply::envelope(JSON::object({{"taskId", "a1"}})));
    // Set before the click, so that the first read after the request already finds the analysis
    // running.
    page.answer(project({{"stage", "analyzing"}, {"episodeList", episodes({"processing", "completed"})}}));
    page.script()->analyzeButton()->click();
    page.confirm();
    QTRY_VERIFY(page.view->banner()->isVisible());
    QCOMPARE(page.view->banner()->task().text(u"label"), QStringLiteral("剧本解析"));
    QTRY_COMPARE(service.requestsTo(QStringLiteral("workspace/project/analyze")).size(), 1);
    const QList<RecordedRequest> sent = service.requestsTo(QStringLiteral("workspace/project/analyze"));
    // The body is empty, so the header is what tells the service which project to analyze.
    QCOMPARE(sent[0].body, QByteArray("{}"));
    QCOMPARE(sent[0].header("i-project-id"), QByteArray("p1"));
    QTRY_COMPARE(page.script()->analyzeButton()->text(), QStringLiteral("正在解析"));

    // Polling follows the episodes until every one is done, then stops.
    const int polled = page.detailLoads();
    // One more read could be the reload after the request. Two more show that the page keeps
    // asking.
    QTRY_VERIFY(page.detailLoads() >= polled + 2);
    page.answer(project({{"episodeList", episodes({"completed", "completed"})}}));
    QTRY_COMPARE(page.script()->message()->text(), QStringLiteral("剧集解析完成，可以进入制作。"));
    // Gives a read that was already under way time to finish, so that it isn't counted as polling
    // below.
    QTest::qWait(50);
    const int settled = page.detailLoads();
    const int episodeLoads = int(service.requestsTo(QStringLiteral("workspace/episodes")).size());
    // 200 ms is five intervals of 40 ms, long enough for polling that had not stopped to show up
    // in the counts.
    QTest::qWait(200);
    QCOMPARE(page.detailLoads(), settled);
    QCOMPARE(int(service.requestsTo(QStringLiteral("workspace/episodes")).size()), episodeLoads);
    QVERIFY(!page.script()->analyzeButton()->isVisible());
}

void ProjectSetupViewTest::unconfirmedAnalysisHoldsItsButton_data()
{
    QTest::addColumn<bool>("workShown"); // the project read again shows the analysis running
    QTest::newRow("the read shows no work") << false;
    QTest::newRow("the read shows the work") << true;
}

// An analysis the service may have taken and charged (a gateway's 504) holds its button until the
// project has been read again: a read that shows no analysis frees it, one that shows the analysis
// running keeps it held for that reason. The banner tells the cause; a notice, not an alert, says
// that the outcome is unknown.
void ProjectSetupViewTest::unconfirmedAnalysisHoldsItsButton()
{
    QFETCH(bool, workShown);
    const QString path = QStringLiteral("workspace/project/analyze");
    SetupPage page(project());
    FakeService &service = page.session.service();
    AppStore &store = page.session.store();
    QTest::mouseClick(page.view->chips()->chip(QStringLiteral("script")), Qt::LeftButton);
    // The same button is used before and after the reload, so a reload has to update the card and
    // not rebuild it.
    QPushButton *button = page.script()->analyzeButton();
    service.on("POST", path, FakeReply::httpStatus(504));
    button->click();
    page.confirm();
    QTRY_VERIFY(page.view->banner()->isVisible() && page.view->banner()->task().text(u"status") == u"unknown");
    // The store must be idle first. Otherwise the disabled button below could be due to the open
    // request and not to the unknown outcome.
    QTRY_VERIFY(!store.busy());
    QCOMPARE(page.view->banner()->findChild<QLabel *>(QStringLiteral("taskDetail"))->text(),
             QStringLiteral("请求结果尚未确认，请刷新查看结果后再决定是否重试。\n请求失败（HTTP 504）"));
    QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("剧本解析 结果尚未确认，请刷新查看")));
    // The outcome is unknown rather than failed, so no error is set for an alert.
    QCOMPARE(store.error(), std::nullopt);
    QVERIFY(button->isVisible());
    QVERIFY(!button->isEnabled());
    // A click on the held button must send nothing: after 50 ms there is still the one request, so
    // the analysis can't be charged twice.
    button->click();
    QTest::qWait(50);
    QCOMPARE(service.requestsTo(path).size(), 1);

    // Without this the refresh reads the project from the start of the test, which shows no
    // analysis.
    if (workShown)
        page.answer(project({{"stage", "analyzing"}, {"episodeList", episodes({"processing"})}}));
    const int loads = page.detailLoads();
    page.view->banner()->findChild<QPushButton *>(QStringLiteral("taskRefresh"))->click();
    QTRY_VERIFY(page.detailLoads() > loads);
    if (workShown) {
        // The read settles the open question: the banner goes from "unknown" to "processing", and
        // the button is now disabled because the analysis runs.
        QTRY_COMPARE(page.view->banner()->task().text(u"status"), QStringLiteral("processing"));
        QCOMPARE(button->text(), QStringLiteral("正在解析"));
        QVERIFY(!button->isEnabled());
        return;
    }
    QTRY_VERIFY(button->isEnabled());
    button->click();
    page.confirm();
    // The freed button works in full: it asks for confirmation again and sends a second request.
    QTRY_COMPARE(service.requestsTo(path).size(), 2);
}

void ProjectSetupViewTest::modelSaveSendsTheBody()
{
    SetupPage page(project({{"modelPreset", JSON()}}));
    page.view->setSection(QStringLiteral("settings"));
    QTest::mouseClick(page.view->settingsPanel()->models()->editButton(), Qt::LeftButton);
    auto *sheet = qobject_cast<ProjectModelsSheet *>(page.view->sheets()->current());
    QVERIFY(sheet);
    // The project has no preset, so the sheet can't be saved until all three types are picked.
    QVERIFY(!sheet->saveButton()->isEnabled());
    sheet->pick(QStringLiteral("llm"), QStringLiteral("1"));
    sheet->pick(QStringLiteral("image"), QStringLiteral("2"));
    sheet->pick(QStringLiteral("video"), QStringLiteral("3"));
    page.session.service().on("POST", QStringLiteral("workspace/project/model-config"),
                              FakeReply::envelope(JSON::object()));
    // The next detail holds the saved preset. The summary turns to its configured text through the
    // reload that follows the save.
    page.answer(project());
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(page.view->settingsPanel()->models()->stateText(), QStringLiteral("已配置"));
    const QList<RecordedRequest> sent = page.session.service().requestsTo(QStringLiteral("workspace/project/model-config"));
    QCOMPARE(sent.size(), 1);
    // The picked ids are sent as text, the same form the preset has when it is read back.
    QCOMPARE(sent[0].json(), readyPreset);
    QCOMPARE(sent[0].header("i-project-id"), QByteArray("p1"));
}

void ProjectSetupViewTest::visualBody_data()
{
    QTest::addColumn<JSON>("data");
    QTest::addColumn<QString>("body");
    // The project's styleId is the text "3" and the option's id is the number 3. The style is
    // shown by its label, the ratio by its plain value and not by its label 竖屏.
    QTest::newRow("id match") << project() << "画面比例 · 9:16\n画面风格 · 写实";
    // This style has no id, so the match has to go by its value.
    QTest::newRow("value match") << project({{"styleId", "ink"}}) << "画面比例 · 9:16\n画面风格 · 水墨";
    // An unknown style reads the same as none at all; the raw "zz" is not shown.
    QTest::newRow("no match, no ratio") << project({{"styleId", "zz"}, {"ratio", ""}})
                                        << "画面比例 · 未设置\n画面风格 · 未设置";
}

void ProjectSetupViewTest::visualBody()
{
    QFETCH(JSON, data);
    QFETCH(QString, body);
    QCOMPARE(ProjectSettings::visualBody(data, options), body);
}

void ProjectSetupViewTest::visualWithoutOptionsAlerts()
{
    // The options load, but they are empty, so the form would have nothing to offer.
    SetupPage page(project(), JSON::object());
    page.view->edit(QStringLiteral("visual"));
    QCOMPARE(page.session.store().error(), std::optional<QString>(QStringLiteral("画面设定选项尚未加载，请刷新后重试")));
    // The alert takes the place of the form, so no sheet may be left open behind it.
    QVERIFY(!page.view->sheets()->current());
}

void ProjectSetupViewTest::styleHintOpensTheVisualForm()
{
    // Without a scriptId the page opens on the script section, where the hint is. The script
    // object keeps its id, so the script counts as uploaded and the missing style is what the hint
    // names.
    SetupPage page(project({{"styleId", ""}, {"scriptId", JSON()}}));
    QVERIFY(page.script()->styleButton()->isVisible());
    QVERIFY(!page.script()->analyzeButton()->isEnabled());
    QTest::mouseClick(page.script()->styleButton(), Qt::LeftButton);
    auto *sheet = qobject_cast<FormSheet *>(page.view->sheets()->current());
    QVERIFY(sheet);
    QCOMPARE(sheet->form().title, QStringLiteral("画面设定"));
    // The project has no style, so this value comes from the options: the form starts at the first
    // style, whose id is 3. The ratio is the project's own.
    QCOMPARE(sheet->value(QStringLiteral("styleId")), QStringLiteral("3"));
    QCOMPARE(sheet->value(QStringLiteral("ratio")), QStringLiteral("9:16"));
}

void ProjectSetupViewTest::expandThreshold_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("offered");
    // The limit lies between these two rows: 100 characters still show in full, and one more
    // brings the button.
    QTest::newRow("100") << 100 << false;
    QTest::newRow("101") << 101 << true;
}

void ProjectSetupViewTest::expandThreshold()
{
    QFETCH(int, length);
    QFETCH(bool, offered);
    SignedIn session;
    // Repeats one character, so the text has exactly the length of the row.
    SettingSection section(&session.store(), QStringLiteral("基本信息"), QString(length, u'简'));
    // isVisible() below is true only for a widget that is really shown, so the section needs this
    // first.
    section.show();
    QCOMPARE(section.expandButton()->isVisible(), offered);
    QCOMPARE(section.editButton()->accessibleName(), QStringLiteral("编辑基本信息"));
    if (offered) {
        QCOMPARE(section.expandButton()->text(), QStringLiteral("展开全文"));
        QTest::mouseClick(section.expandButton(), Qt::LeftButton);
        QVERIFY(section.expanded());
        QCOMPARE(section.expandButton()->text(), QStringLiteral("收起"));
    }
}

void ProjectSetupViewTest::settingsSaveUntrimmedThenReload()
{
    SetupPage page(project());
    // The project has a script id, so the page is already on the settings and the edit button can
    // be clicked without a change of section.
    QTest::mouseClick(page.view->settingsPanel()->section(QStringLiteral("basic"))->editButton(), Qt::LeftButton);
    auto *sheet = qobject_cast<FormSheet *>(page.view->sheets()->current());
    QVERIFY(sheet);
    QCOMPARE(sheet->value(QStringLiteral("name")), QStringLiteral("春日物语"));
    // Spaces around the name and the line break after the description must reach the service as
    // typed.
    sheet->setValue(QStringLiteral("name"), QStringLiteral("  新名字 "));
    sheet->setValue(QStringLiteral("description"), QStringLiteral("简介\n"));
    page.session.service().on("POST", QStringLiteral("workspace/project/update"), FakeReply::envelope(JSON::object()));
    // The reload returns the same untrimmed texts, so the header check also shows that nothing is
    // trimmed on the way back.
    page.answer(project({{"name", "  新名字 "}, {"description", "简介\n"}}));
    sheet->submit();
    QTRY_COMPARE(page.view->header()->title(), QStringLiteral("  新名字 "));
    const QList<RecordedRequest> sent = page.session.service().requestsTo(QStringLiteral("workspace/project/update"));
    QCOMPARE(sent.size(), 1);
    // The form sends its own two fields and no other part of the project.
    QCOMPARE(sent[0].json(), JSON::object({{"name", "  新名字 "}, {"description", "简介\n"}}));
    QCOMPARE(sent[0].header("i-project-id"), QByteArray("p1"));
}

void ProjectSetupViewTest::screenshots()
{
    // The data fills as much of the card as it can: a null scriptId opens the page on the script
    // section while the script object still counts as uploaded, and four episodes with one
    // completed and one failed put the bar at 2. The description has 120 characters, over the
    // limit of 100, so the settings picture includes the expand button.
    SetupPage page(project({{"scriptId", JSON()},
                            {"stage", "analyzing"},
                            {"episodeList", episodes({"completed", "failed", "processing", "processing"})},
                            {"globalStatus", JSON::object({{"roles", "completed"}, {"scenes", "processing"}})},
                            {"description", QString(120, u'故')}}));
    page.view->resize(900, 1250);
    // The window has to be on screen before its picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(page.view.get()));
    QVERIFY(saveScreenshots(page.view.get(), QStringLiteral("project-setup-script")));
    page.view->setSection(QStringLiteral("settings"));
    QVERIFY(saveScreenshots(page.view.get(), QStringLiteral("project-setup-settings")));
}

MIRAVEL_TEST_MAIN(ProjectSetupViewTest, QApplication)
#include "tst_ProjectSetupView.moc"
