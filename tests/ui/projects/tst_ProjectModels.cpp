/*
 * Checks the rule that decides whether a project's text, image and video models are usable, and
 * the two widgets built on it, the summary and the sheet that edits the choice. The tests build a
 * project as JSON from a model list and a preset of ids, then read back texts, enabled states or
 * the body handed to the save callback. A save ends at that callback, so no request has to be
 * scripted for it; the busy test alone uses the fake service, to keep the store occupied while it
 * looks at both widgets.
 */
#include "ProjectsTestSupport.h"

#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/projects/ProjectModelSummary.h"
#include "ui/projects/ProjectModels.h"
#include "ui/projects/ProjectModelsSheet.h"

#include <QPushButton>
#include <QTest>


namespace {

// The id is JSON rather than text so that one list can mix numeric and text ids.
JSON model(JSON id, const char *type, const char *name)
{
    return JSON::object({{"id", id}, {"type", type}, {"name", name}});
}

// Three ids are numbers and the fourth is text. "11" also starts with "1", so a lookup by prefix
// would confuse the two llm models.
const JSON allModels = JSON::array({model(1, "llm", "文本A"), model(2, "image", "图片A"), model(3, "video", "视频A"),
                                    model("11", "llm", "文本B")});

JSON projectWith(const JSON &models, const JSON &preset)
{
    return JSON::object({{"projectModels", JSON::object({{"list", models}})}, {"modelPreset", preset}});
}

// Preset ids are text here even where the list holds numbers, so a match has to work across both
// forms: "1" must find 1.
JSON preset(const char *llm, const char *image, const char *video)
{
    return JSON::object({{"llmModelId", llm}, {"imageModelId", image}, {"videoModelId", video}});
}

} // namespace

class ProjectModelsTest final : public QObject {
    Q_OBJECT
private slots:
    void readiness_data();
    void readiness();
    void summaryTexts_data();
    void summaryTexts();
    void sheetStartsFromThePresetAndSavesAllThree();
    void sheetWithoutPresetNeedsEveryType();
    void cancelSendsNothing();
    void busyDisablesTheSheetAndSummary();
};

void ProjectModelsTest::readiness_data()
{
    QTest::addColumn<JSON>("project");
    QTest::addColumn<bool>("ready");
    QTest::newRow("all listed, numeric ids against text preset")
        << projectWith(allModels, preset("1", "2", "3")) << true;
    QTest::newRow("other text model") << projectWith(allModels, preset("11", "2", "3")) << true;
    // Id "2" is in the list, but as an image model. The llm slot must stay unfilled, so a lookup
    // needs the type as well as the id.
    QTest::newRow("preset names a model of another type") << projectWith(allModels, preset("2", "2", "3")) << false;
    QTest::newRow("model no longer listed") << projectWith(allModels, preset("1", "2", "99")) << false;
    QTest::newRow("no models") << projectWith(JSON::array(), preset("1", "2", "3")) << false;
    QTest::newRow("no preset") << projectWith(allModels, JSON()) << false;
    // The preset is the plain string "1". Looking for ids in it has to end in "not ready", the
    // same as having no preset.
    QTest::newRow("preset not an object") << projectWith(allModels, "1") << false;
    QTest::newRow("missing list") << JSON::object({{"modelPreset", preset("1", "2", "3")}}) << false;
}

void ProjectModelsTest::readiness()
{
    QFETCH(JSON, project);
    QFETCH(bool, ready);
    QCOMPARE(projectModelsReady(project), ready);
}

void ProjectModelsTest::summaryTexts_data()
{
    QTest::addColumn<JSON>("project");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("editable");
    QTest::newRow("ready") << projectWith(allModels, preset("1", "2", "3")) << "已配置"
                           << QStringList{"文本A", "图片A", "视频A"} << QString() << true;
    // An empty id and an id missing from the list get different texts: image is "" and reads as
    // unset, while video is "3" with no such model listed and reads as unavailable. Editing stays
    // open because there are models to choose from.
    QTest::newRow("unset and unavailable")
        << projectWith(JSON::array({model(1, "llm", "文本A"), model(2, "image", "图片A")}), preset("1", "", "3"))
        << "解析前需配置模型" << QStringList{"文本A", "未设置", "模型不可用，请重新选择"} << QString() << true;
    QTest::newRow("no models") << JSON::object() << "解析前需配置模型" << QStringList{"未设置", "未设置", "未设置"}
                               << "暂无可用模型，请刷新后重试" << false;
    // The project's own error text takes the place of the general "no models" text. The saved id
    // "1" cannot be found without a list, so it reads as unavailable, not as unset.
    QTest::newRow("list failed")
        << JSON::object({{"projectModelsError", "模型列表加载失败，请刷新后重试"}, {"modelPreset", preset("1", "", "")}})
        << "解析前需配置模型" << QStringList{"模型不可用，请重新选择", "未设置", "未设置"}
        << "模型列表加载失败，请刷新后重试" << false;
}

void ProjectModelsTest::summaryTexts()
{
    QFETCH(JSON, project);
    QFETCH(QString, state);
    QFETCH(QStringList, values);
    QFETCH(QString, problem);
    QFETCH(bool, editable);
    SignedIn session;
    ProjectModelSummary summary(&session.store(), project);
    QCOMPARE(summary.stateText(), state);
    QCOMPARE(summary.valueTexts(), values);
    QCOMPARE(summary.problemText(), problem);
    QCOMPARE(summary.editButton()->isEnabled(), editable);
}

void ProjectModelsTest::sheetStartsFromThePresetAndSavesAllThree()
{
    SignedIn session;
    std::optional<JSON> saved;
    // The test owns this sheet and deletes it at the end, after it has hidden itself, so closing
    // must not delete it.
    auto *sheet = new ProjectModelsSheet(&session.store(), projectWith(allModels, preset("1", "2", "3")),
                                         [&saved](JSON body) { saved = body; });
    sheet->open();
    QCOMPARE(sheet->navigationTitle(), QStringLiteral("配置项目模型"));
    QCOMPARE(sheet->valueText(QStringLiteral("llm")), QStringLiteral("文本A"));
    QVERIFY(sheet->saveButton()->isEnabled());

    QTest::mouseClick(sheet->row(QStringLiteral("llm")), Qt::LeftButton);
    // The choice sheet is looked up straight after the click, with no wait, so a click on the row
    // has to open it at once.
    auto *choices = qobject_cast<ChoiceSheet *>(sheet->choices()->current());
    QVERIFY(choices);
    QCOMPARE(choices->navigationTitle(), QStringLiteral("选择文本模型 · 剧本解析"));
    // Two of the four models are of type llm. The second row is therefore id "11", the one saved
    // below.
    QCOMPARE(choices->rows().size(), 2);
    QTest::mouseClick(choices->rows()[1], Qt::LeftButton);
    QCOMPARE(sheet->valueText(QStringLiteral("llm")), QStringLiteral("文本B"));

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QVERIFY(saved);
    // Image and video were not touched, yet they are part of the body. The serialized text also
    // pins the form of the ids: the list's numeric 2 goes out as "2".
    QCOMPARE(saved->serialized(), JSON::object({{"llmModelId", "11"}, {"imageModelId", "2"}, {"videoModelId", "3"}}).serialized());
    QTRY_VERIFY(!sheet->isVisible());
    delete sheet;
}

void ProjectModelsTest::sheetWithoutPresetNeedsEveryType()
{
    SignedIn session;
    std::optional<JSON> saved;
    // This sheet is never opened; picking and saving have to work without it being on screen.
    ProjectModelsSheet sheet(&session.store(), projectWith(allModels, JSON()), [&saved](JSON body) { saved = body; });
    for (const char *type : {"llm", "image", "video"})
        QCOMPARE(sheet.valueText(QString::fromLatin1(type)), QStringLiteral("点击选择模型"));
    QVERIFY(!sheet.saveButton()->isEnabled());
    sheet.pick(QStringLiteral("llm"), QStringLiteral("1"));
    sheet.pick(QStringLiteral("image"), QStringLiteral("2"));
    QVERIFY(!sheet.saveButton()->isEnabled());
    // An id of another type never completes a type.
    sheet.pick(QStringLiteral("video"), QStringLiteral("2"));
    QVERIFY(!sheet.saveButton()->isEnabled());
    QCOMPARE(sheet.valueText(QStringLiteral("video")), QStringLiteral("点击选择模型"));
    sheet.pick(QStringLiteral("video"), QStringLiteral("3"));
    QVERIFY(sheet.saveButton()->isEnabled());
    // The callback must run inside save(), because its result is read on the next line.
    sheet.save();
    QCOMPARE(*saved, JSON::object({{"llmModelId", "1"}, {"imageModelId", "2"}, {"videoModelId", "3"}}));
}

void ProjectModelsTest::cancelSendsNothing()
{
    SignedIn session;
    int submitted = 0;
    const JSON project = projectWith(allModels, preset("1", "2", "3"));
    {
        ProjectModelsSheet sheet(&session.store(), project, [&submitted](JSON) { ++submitted; });
        sheet.pick(QStringLiteral("llm"), QStringLiteral("11"));
        // The sheet dies at the end of this block, so the count below also covers a submit from
        // its destructor.
        QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    }
    QCOMPARE(submitted, 0);
    ProjectModelsSheet again(&session.store(), project, [&submitted](JSON) { ++submitted; });
    // The "11" picked in the cancelled sheet must not leak into the project or the store: a new
    // sheet starts from the preset's "1" again.
    QCOMPARE(again.selected().value(QStringLiteral("llm")), QStringLiteral("1"));
}

void ProjectModelsTest::busyDisablesTheSheetAndSummary()
{
    SignedIn session;
    const JSON project = projectWith(allModels, preset("1", "2", "3"));
    // The preset is complete, so the save button would be enabled here if the store were idle.
    ProjectModelsSheet sheet(&session.store(), project, [](JSON) {});
    ProjectModelSummary summary(&session.store(), project);
    // A held reply leaves the request open, and the store busy, until the test releases it.
    session.service().on("POST", QStringLiteral("workspace/project/update"), FakeReply::held());
    session.store().action(QStringLiteral("workspace/project/update"), JSON::object(),
                           Route(Screen::global, QStringLiteral("p1")), JSON::object(), nullptr, {});
    // These checks run before the event loop does, so the store has to count as busy as soon as
    // action() returns.
    QVERIFY(!sheet.saveButton()->isEnabled());
    QVERIFY(!sheet.cancelButton()->isEnabled());
    QVERIFY(!summary.editButton()->isEnabled());
    // Release must wait until the request has arrived, as before that there is no held reply to
    // let go.
    QTRY_COMPARE(session.service().heldCount(), 1);
    session.service().release(FakeReply::envelope(JSON::object()));
    QTRY_VERIFY(sheet.saveButton()->isEnabled());
    QVERIFY(summary.editButton()->isEnabled());
}

MIRAVEL_TEST_MAIN(ProjectModelsTest, QApplication)
#include "tst_ProjectModels.moc"
