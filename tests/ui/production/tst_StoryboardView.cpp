/*
 * Drives the storyboard page against a fake service and checks what the user sees and which
 * requests go out. Apart from the version row test, which fills a row directly, each test builds a
 * StoryboardSetup, whose detail and materials are the server's answers, and opens the view on it.
 * Changing these answers later shows only when the page reads again, through polling, a reload or
 * a refresh tick. Requests finish asynchronously, so a press is followed by waitFor before its
 * outcome is compared. The _data slots supply rows that the slot of the matching name fetches by
 * column name.
 */
#include "StoryboardFixture.h"

#include "support/TestEnvironment.h"
#include "support/TextFit.h"
#include "support/WidgetOverlaps.h"

#include "store/AppStore.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/MaterialCard.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/sheets/MaterialPickerSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/production/GenerationSheet.h"
#include "ui/production/PanelButton.h"
#include "ui/production/StoryboardDraft.h"
#include "ui/production/StoryboardVersionRow.h"
#include "ui/production/StoryboardVersions.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace ProductionFixtures;

namespace {

// Answers that the desktop states no preference, neither light nor dark, so a Theme built on it
// gets no hint from the machine running the tests. The tests pick the look themselves with
// apply(), which keeps pictures and layout checks the same on a dark desktop.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// Searches all descendants of root by object name and type; a widget with the right name but
// another type counts as missing too. qFatal aborts the whole run instead of failing one test, and
// in return callers use the result without a null check.
template <typename T>
T *find(QWidget *root, const QString &name)
{
    T *widget = root->findChild<T *>(name);
    if (!widget)
        qFatal("no widget named %s", qPrintable(name));
    return widget;
}

// Keeps the order and any duplicates of the list, so comparing the result checks the order of the
// references as well as which ones are there.
QStringList referenceNames(const QList<JSON> &references)
{
    QStringList names;
    for (const JSON &reference : references)
        names << reference.text(u"name");
    return names;
}

// Gives one entry per receipt, so comparing with a list of one status also proves that the store
// holds exactly one receipt.
QStringList receiptStatuses(const AppStore &store)
{
    QStringList statuses;
    for (const JSON &receipt : store.receipts())
        statuses << receipt.text(u"status");
    return statuses;
}

// These paths serve both to register a reply with the fake service and to count the requests that
// reached it, so the two uses must stay the same string.
const QString generate = QStringLiteral("workspace/storyboards/generate-video");
const QString detailPath = QStringLiteral("workspace/storyboards/detail");

// The blank columns between a button's label and the symbol that ends it, in a picture of the
// button: the symbol is the last run of ink between the capsule's rounded ends.
int spaceBeforeTrailingSymbol(const QImage &shot)
{
    // The scan leaves out half the height at either side: a picture of 200x40 is read from column
    // 20 to column 179.
    const int end = shot.height() / 2; // the rounded ends hold no label
    // The background colour is sampled near the top edge at the middle, above the text. If ink
    // reached that pixel, the comparison below would turn round and take the background for ink.
    const QRgb back = shot.pixel(shot.width() / 2, 3);
    QList<bool> ink;
    for (int x = end; x < shot.width() - end; ++x) {
        // A column counts as ink as soon as one of its pixels differs from the background by more
        // than 60 grey levels, so faint smoothing at the edge of a stroke is ignored. The top and
        // bottom six rows are skipped to keep the capsule's outline out.
        bool any = false;
        for (int y = 6; y < shot.height() - 6 && !any; ++y)
            any = qAbs(qGray(shot.pixel(x, y)) - qGray(back)) > 60;
        ink << any;
    }
    // Walks back from the right: over the symbol first, then over the gap. With ink 0 1 1 0 0 0 1
    // 1 0 the last ink is at 7, the first loop stops at 5, and the second counts 5, 4 and 3,
    // giving 3. Without ink the index is -1, both loops are skipped and the result is 0. The
    // symbol must be one unbroken run of columns, or a gap inside it would be counted instead.
    qsizetype x = ink.lastIndexOf(true);
    while (x >= 0 && ink[x])
        --x;
    int space = 0;
    while (x >= 0 && !ink[x]) {
        ++space;
        --x;
    }
    return space;
}

} // namespace

// Lets FakeReply travel in a QVariant, which is how Qt Test keeps the values of a data column. The
// macro has to stand outside any namespace and before the class that uses the type in addColumn
// and QFETCH.
Q_DECLARE_METATYPE(FakeReply)

class TestStoryboardView final : public QObject {
    Q_OBJECT

private slots:
    // Follows one generation from the first load to the finished video. The detail answer is
    // changed twice on the way, to a pending version and then to a completed one, and the page has
    // to pick up both by reading the storyboard again.
    void loadsAndGenerates()
    {
        StoryboardSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        // The ids v9 and t9 come back in the versions set further down, so the accepted submission
        // and the version that the page reads describe the same task.
        service.on("POST", generate,
                   FakeReply::envelope(JSON::object({{"taskStatus", "pending"}, {"versionId", "v9"}, {"taskId", "t9"}})));
        StoryboardView &view = setup.open();

        // The full load: detail, the reference pages, the video models.
        QCOMPARE(service.requestsTo(detailPath).first().query, QStringLiteral("episodeId=e1&storyboardId=s1"));
        QVERIFY(!service.requestsTo(QStringLiteral("workspace/materials")).isEmpty());
        // Other areas warm their own model lists meanwhile, in no fixed order.
        QStringList modelQueries;
        for (const RecordedRequest &request : service.requestsTo(QStringLiteral("models")))
            modelQueries << request.query;
        QVERIFY2(modelQueries.contains(QStringLiteral("sceneKey=workspace&type=video")), qPrintable(modelQueries.join(u' ')));
        QCOMPARE(find<QLabel>(&view, "storyboardHeading")->text(), QStringLiteral("分镜 05"));
        auto *primary = find<QPushButton>(&view, "generateVideo");
        QCOMPARE(primary->text(), QStringLiteral("生成分镜视频"));
        QVERIFY(primary->isEnabled());
        QCOMPARE(view.draft()->prompt(), QStringLiteral("雨夜追逐"));
        QCOMPARE(referenceNames(view.draft()->references()), QStringList{"素材m1"});

        // Records the statuses at every change of the receipts. "submitting" can be over before a
        // polling check looks at the store, so it would be missed without this list, and the
        // connection has to exist before the first press.
        QStringList statuses;
        connect(&store, &AppStore::receiptsChanged, &view, [&] { statuses << receiptStatuses(store); });
        QTest::mouseClick(primary, Qt::LeftButton);
        GenerationSheet *sheet = view.generationSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->form()->prompt(), QStringLiteral("雨夜追逐"));
        // Set before the confirm is pressed, because the page may read the storyboard as soon as
        // the submission is answered. An answer still without a running version would make the
        // generation look absent.
        setup.detail.set(QStringLiteral("versions"),
                         JSON::array({version("v9", "video", "pending", {{"taskId", "t9"}})}));
        QTest::mouseClick(find<QPushButton>(sheet, "generationConfirm"), Qt::LeftButton);

        // Submitted with the two ids and the headers; the receipt goes submitting → pending.
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(generate).size() == 1; }));
        const RecordedRequest sent = service.requestsTo(generate).first();
        // The whole key list is compared, so a field added to the request fails here just as a
        // missing one does.
        QCOMPARE(sent.json().keys(), (QStringList{"episodeId", "materialIds", "modelId", "options", "prompt",
                                                  "references", "storyboardId"}));
        QCOMPARE(sent.json()[u"storyboardId"], JSON("s1"));
        QCOMPARE(sent.json()[u"episodeId"], JSON("e1"));
        QCOMPARE(sent.json()[u"materialIds"], JSON::array({"m1"}));
        QCOMPARE(sent.header("i-team-id"), QByteArray("t1"));
        QCOMPARE(sent.header("i-project-id"), QByteArray("p1"));
        QVERIFY(StoreFixture::waitFor([&] { return primary->text() == u"视频生成中"; }));
        QCOMPARE(statuses.first(), QStringLiteral("submitting"));
        // The title already says that a video is being generated while the submission is
        // unanswered, as the "submitting receipt" row of bottomBar shows. It therefore proves
        // nothing about the reply, and the pending receipt is awaited separately.
        QVERIFY(StoreFixture::waitFor([&] { return statuses.contains(QStringLiteral("pending")); }));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // The store is no longer busy at this point, so what keeps the button off is the running
        // generation and not the request.
        QVERIFY(!primary->isEnabled());
        QVERIFY(find<TaskBanner>(&view, "taskBanner")->isVisible());
        QVERIFY(view.lifecycle()->isPolling());
        QCOMPARE(find<QPushButton>(&view, "nextStoryboard")->isVisible(), true);

        // Polling follows the storyboard until its version is done.
        setup.detail.set(QStringLiteral("versions"), JSON::array({version("v9", "video", "completed",
                                                                          {{"taskId", "t9"}, {"videoUrl", "clip-9"}})}));
        QVERIFY(StoreFixture::waitFor([&] { return primary->text() == u"生成新版本"; }));
        QVERIFY(primary->isEnabled());
        // Polling has to end by itself once no version is running; otherwise the page would go on
        // asking for a finished storyboard.
        QVERIFY(StoreFixture::waitFor([&] { return !view.lifecycle()->isPolling(); }));
        QVERIFY(find<PanelButton>(&view, "previewCard")->isEnabled());
    }

    // An HTTP 500 counts as a definite failure: the receipt becomes "failed" and the store carries
    // an error. A 502, a 504 or a dropped connection is treated differently, as
    // unconfirmedSubmission shows.
    void failedSubmission()
    {
        StoryboardSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        service.on("POST", generate, FakeReply::httpStatus(500));
        StoryboardView &view = setup.open();
        // Counted after the page has opened, so that the comparison at the end sees only reads
        // caused by the submission.
        const qsizetype loads = service.requestsTo(detailPath).size();

        view.openGeneration();
        QTest::mouseClick(find<QPushButton>(view.generationSheet(), "generationConfirm"), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return receiptStatuses(store) == QStringList{"failed"}; }));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("请求失败（HTTP 500）")));
        // The absence of a request cannot be waited for, so the test gives an unwanted reload 150
        // ms to show up before it counts.
        QTest::qWait(150);
        QCOMPARE(service.requestsTo(detailPath).size(), loads); // no reload after a failure
    }

    // The rule behind the rows: a reload seeds the draft afresh as long as the user has not edited
    // it, and leaves an edited draft alone. With m2 newly on offer, an untouched draft goes from
    // m1 to m1 and m2, while an edited one stays at m1. Opening and closing the sheet is not an
    // edit.
    void draftSeeding_data()
    {
        QTest::addColumn<QString>("act"); // between the first load and the reload
        QTest::addColumn<bool>("materialsChange");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("edited");

        // The video draft names m1 and m2; at first only m1 is on offer.
        QTest::newRow("untouched, materials changed") << "" << true << QStringList{"素材m1", "素材m2"} << "雨夜追逐" << false;
        QTest::newRow("untouched, same materials") << "" << false << QStringList{"素材m1"} << "雨夜追逐" << false;
        QTest::newRow("sheet opened and closed") << "open" << true << QStringList{"素材m1", "素材m2"} << "雨夜追逐" << false;
        QTest::newRow("prompt edited in the sheet") << "type" << true << QStringList{"素材m1"} << "雨夜追逐!" << true;
        // Confirming the picker counts as an edit even when the choice is the same as before: m1
        // was chosen and stays chosen, yet the m2 that appears later is not added.
        QTest::newRow("picker confirmed") << "pick" << true << QStringList{"素材m1"} << "雨夜追逐" << true;
    }

    void draftSeeding()
    {
        QFETCH(QString, act);
        QFETCH(bool, materialsChange);
        QFETCH(QStringList, references);
        QFETCH(QString, prompt);
        QFETCH(bool, edited);

        StoryboardSetup setup;
        setup.detail.set(QStringLiteral("videoDraft"),
                         JSON::object({{"prompt", "雨夜追逐"}, {"materialIds", JSON::array({"m1", "m2"})}}));
        setup.materials = JSON::object({{"list", JSON::array({storyboardMaterial("m1")})}});
        StoryboardView &view = setup.open();
        QCOMPARE(referenceNames(view.draft()->references()), QStringList{"素材m1"});

        if (act == u"open" || act == u"type") {
            view.openGeneration();
            GenerationSheet *sheet = view.generationSheet();
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            if (act == u"type") {
                auto *editor = find<QPlainTextEdit>(sheet, "promptEditor");
                // The cursor goes to the end so that the typed "!" is appended and gives "雨夜追逐!".
                // Elsewhere in the text it would give a different prompt from the one the row
                // expects.
                editor->moveCursor(QTextCursor::End);
                QTest::keyClicks(editor, "!");
            }
            QTest::mouseClick(find<QPushButton>(sheet, "generationClose"), Qt::LeftButton);
            // The sheet goes away some time after the press, and generationSheet() is null from
            // then on. Waiting for that makes the reload below happen on a page without an open
            // sheet.
            QVERIFY(StoreFixture::waitFor([&] { return !view.generationSheet(); }));
        } else if (act == u"pick") {
            view.chooseReferences();
            // The cast gives null when no sheet is up or another kind of sheet is, so the check
            // below also proves that the picker is the one shown.
            auto *picker = qobject_cast<MaterialPickerSheet *>(view.presenter()->current());
            QVERIFY(picker);
            QCOMPARE(picker->chosenIds(), QStringList{"m1"});
            QTest::mouseClick(find<QPushButton>(picker, "materialConfirm"), Qt::LeftButton);
        }
        // Checked before the reload, so the flag is known to come from the user's act and not from
        // seeding the draft again.
        QCOMPARE(view.draft()->edited, edited);

        // This changes only what the server will answer. The draft knows nothing of m2 until the
        // reload reads the materials again.
        if (materialsChange)
            setup.materials = JSON::object({{"list", JSON::array({storyboardMaterial("m1"), storyboardMaterial("m2")})}});
        // The comparisons below do not wait, so they rely on reload() returning after the page has
        // taken in the new answers.
        setup.reload();
        QCOMPARE(referenceNames(view.draft()->references()), references);
        QCOMPARE(view.draft()->prompt(), prompt);
    }

    // An empty prompt in the video draft counts as no prompt at all, and the storyboard's own
    // videoPrompt is used in its place. Testing merely whether the field exists would leave the
    // user with an empty editor.
    void draftPromptFallsBack()
    {
        StoryboardSetup setup;
        setup.detail.set(QStringLiteral("videoDraft"), JSON::object({{"prompt", ""}}));
        setup.detail.set(QStringLiteral("videoPrompt"), JSON("旧提示词"));
        StoryboardView &view = setup.open();
        QCOMPARE(view.draft()->prompt(), QStringLiteral("旧提示词"));
    }

    // Confirming the picker builds the references in a set order, whatever the order of the
    // clicks: references that are not materials come first, then the chosen materials as the list
    // has them. Clicking m2, m1, m3 gives the upload, m1, m2.
    void pickerOrder()
    {
        StoryboardSetup setup;
        // This reference has no card in the picker. Confirming must carry it over, since a list
        // rebuilt from the cards alone would lose the user's upload.
        JSON upload = JSON::object({{"url", "up-1"}, {"mediaType", "image"}, {"name", "上传的图片 1"}});
        setup.detail.set(QStringLiteral("videoDraft"),
                         JSON::object({{"prompt", "p"}, {"references", JSON::array({upload})}}));
        // With an empty versions list this material has no picture to refer to, so clicking its
        // card must add nothing to the draft.
        JSON noPicture = JSON::object({{"id", "m3"}, {"name", "无图"}, {"versions", JSON::array()}});
        setup.materials = JSON::object({{"list", JSON::array({storyboardMaterial("m1"), noPicture, storyboardMaterial("m2")})}});
        StoryboardView &view = setup.open();
        view.chooseReferences();
        auto *picker = qobject_cast<MaterialPickerSheet *>(view.presenter()->current());
        QVERIFY(picker);
        // Clicked m2 first, then m1 and the material without a picture.
        for (const char *id : {"m2", "m1", "m3"})
            QTest::mouseClick(picker->card(id), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(picker, "materialConfirm"), Qt::LeftButton);
        QCOMPARE(referenceNames(view.draft()->references()), (QStringList{"上传的图片 1", "素材m1", "素材m2"}));
        QVERIFY(view.draft()->edited);
    }

    // In these three cases nobody can tell whether the generation was started. A dropped
    // connection brings no answer, and 502 and 504 come from a gateway that may have passed the
    // request on before it gave up.
    void unconfirmedSubmission_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("dropped") << FakeReply::drop();
        QTest::newRow("gateway 502") << FakeReply::httpStatus(502);
        QTest::newRow("gateway 504") << FakeReply::httpStatus(504);
    }

    // A submission whose outcome was lost holds back the next one until the page has read the
    // storyboard again; with no generation running there, a new one may be sent. The banner says
    // the outcome is unconfirmed, with its cause under it, a notice says so too, and no alert says
    // that it failed.
    void unconfirmedSubmission()
    {
        QFETCH(FakeReply, reply);
        StoryboardSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        service.on("POST", generate, reply);
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        view.openGeneration();
        QTest::mouseClick(find<QPushButton>(view.generationSheet(), "generationConfirm"), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return receiptStatuses(store) == QStringList{"unknown"}; }));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        auto *banner = find<TaskBanner>(&view, "taskBanner");
        QVERIFY(StoreFixture::waitFor([&] { return banner->isVisible(); }));
        // The cause differs from row to row, so it is read from the banner's own task. It must not
        // be empty, or the comparison below would accept a banner that names no cause.
        const QString cause = banner->task().text(u"error");
        QVERIFY(!cause.isEmpty());
        QCOMPARE(find<QLabel>(banner, "taskDetail")->text(),
                 QStringLiteral("请求结果尚未确认，请刷新查看结果后再决定是否重试。\n") + cause);
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("分镜视频生成 结果尚未确认，请刷新查看")));
        QCOMPARE(store.error(), std::nullopt);
        auto *primary = find<QPushButton>(&view, "generateVideo");
        // The title is the ordinary one because the storyboard has no version running. Only the
        // disabled state shows that the next submission is held back.
        QCOMPARE(primary->text(), QStringLiteral("生成分镜视频"));
        QVERIFY(!primary->isEnabled());
        // Exactly one request shows that a lost submission is not sent again automatically, which
        // could start a second generation.
        QCOMPARE(service.requestsTo(generate).size(), 1);

        // Raising the tick makes the page read the storyboard again. That read is what frees the
        // button: the receipt still says "unknown" afterwards, so the hold must not depend on the
        // status alone.
        store.setRefreshTick(store.refreshTick() + 1);
        QVERIFY(StoreFixture::waitFor([&] { return primary->isEnabled(); }));
        QCOMPARE(receiptStatuses(store), QStringList{"unknown"});
    }

    // The cause is the second line of the banner's detail. It is spelled out for each row here, so
    // the wording for a gateway error and for a lost connection is checked as well.
    void unconfirmedReferenceExtraction_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("cause");
        QTest::newRow("gateway 504") << FakeReply::httpStatus(504) << "请求失败（HTTP 504）";
        QTest::newRow("dropped") << FakeReply::drop() << "网络连接已断开，请检查网络";
    }

    // The automatic extraction spends points: an outcome lost behind a gateway or a dropped
    // connection holds the sheet's "自动提取" until the page has read the storyboard again. The
    // generation is not held by it. The page's banner tells it with its cause, and a notice, not
    // an alert, says so.
    void unconfirmedReferenceExtraction()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, cause);
        const QString related = QStringLiteral("workspace/storyboards/related-materials");
        StoryboardSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        // The extraction is a GET, a method that is commonly repeated without a second thought.
        // Here a repeat would cost points again, which is why the requests on this path are
        // counted below.
        service.on("GET", related, reply);
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        view.openGeneration();
        // The sheet stays open through the whole test, so this pointer is used for all three
        // presses.
        auto *extract = find<QPushButton>(view.generationSheet(), "extractReferences");
        QVERIFY(extract->isEnabled());
        extract->click();
        QVERIFY(StoreFixture::waitFor([&] { return receiptStatuses(store) == QStringList{"unknown"}; }));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("参考素材提取 结果尚未确认，请刷新查看")));
        QCOMPARE(store.error(), std::nullopt);
        QVERIFY(!extract->isEnabled());
        // A press on a disabled button does nothing. The short wait gives a request that slipped
        // through time to arrive before the count.
        extract->click();
        QTest::qWait(50);
        QCOMPARE(service.requestsTo(related).size(), 1);

        auto *banner = find<TaskBanner>(&view, "taskBanner");
        QVERIFY(StoreFixture::waitFor([&] { return banner->isVisible(); }));
        QCOMPARE(banner->task().text(u"label"), QStringLiteral("参考素材提取"));
        QCOMPARE(find<QLabel>(banner, "taskDetail")->text(),
                 QStringLiteral("请求结果尚未确认，请刷新查看结果后再决定是否重试。\n") + cause);
        auto *primary = find<QPushButton>(&view, "generateVideo");
        QCOMPARE(primary->text(), QStringLiteral("生成分镜视频"));
        QVERIFY(primary->isEnabled());

        // A read of the storyboard cannot show references: once it is sent, the press is the user's.
        setup.reload();
        // The enabled look alone would not show that the hold is over, so the button is pressed
        // again and a second request has to reach the service.
        QVERIFY(StoreFixture::waitFor([&] { return extract->isEnabled(); }));
        extract->click();
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(related).size() == 2; }));
    }

    void layoutAtTextSizes_data()
    {
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // The page in the main window at its first size and at its smallest.
        const std::pair<const char *, QSize> sizes[] = {{"first window", QSize(1020, 780)},
                                                        {"smallest window", QSize(700, 600)}};
        // Four text sizes, two window sizes and two colour schemes make 16 rows. %g prints a
        // factor without trailing zeros, so the names read like "1x, first window, dark" or
        // "1.25x, smallest window, light".
        for (const qreal factor : {1.0, 1.25, 1.5, 2.0}) {
            for (const auto &[name, size] : sizes) {
                for (const bool dark : {false, true})
                    QTest::addRow("%gx, %s, %s", factor, name, dark ? "dark" : "light") << factor << size << dark;
            }
        }
    }

    // At every text size the desktop offers, with the banner of an unconfirmed generation over
    // it, nothing on the page is drawn over something else: the preview card keeps its shape and
    // the page scrolls instead of squeezing its rows.
    void layoutAtTextSizes()
    {
        QFETCH(qreal, factor);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Kept in a named variable so that it lives as long as the test does; a temporary would be
        // gone before the view is built. It comes before the theme and the setup, which are then
        // created under this text size and destroyed before it.
        ApplicationFont text(factor);
        Theme theme(std::make_unique<NoPreference>());
        theme.apply(dark ? Appearance::dark : Appearance::light);
        StoryboardSetup setup;
        // A completed version with a video turns the preview card into a player, which the
        // accessible name below confirms. The dropped reply that follows is what brings up the
        // banner.
        setup.detail.set(QStringLiteral("versions"),
                         JSON::array({version("a", "video", "completed", {{"videoUrl", "c"}})}));
        setup.fixture.service().on("POST", generate, FakeReply::drop());
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        view.resize(size);
        view.openGeneration();
        QTest::mouseClick(find<QPushButton>(view.generationSheet(), "generationConfirm"), Qt::LeftButton);
        auto *banner = find<TaskBanner>(&view, "taskBanner");
        QVERIFY2(StoreFixture::waitFor([&] { return banner->isVisible() && !setup.fixture.store().busy(); }),
                 "the banner of the unconfirmed generation did not show");
        // The sheet closes after the lost submission, too. The overlaps and the picture are meant
        // to show the page alone, so the test waits until it has gone.
        QVERIFY(StoreFixture::waitFor([&] { return !view.generationSheet(); }));
        TestEnvironment::settleLayouts();

        auto *card = find<PanelButton>(&view, "previewCard");
        QCOMPARE(card->accessibleName(), QStringLiteral("播放分镜"));
        const QStringList overlaps = WidgetOverlaps::found(&view);
        // The picture is saved before the overlaps are checked, so a failing row at 1.5x still
        // leaves an image to look at. The exact comparison works because 1.5 has an exact binary
        // form. A height of 780 gives the name "first", one of 600 "smallest".
        if (factor == 1.5) {
            const QString path = QStringLiteral("%1/storyboard-banner-1.5x-%2-%3.png")
                                     .arg(TestEnvironment::outputDir(), size.height() > 700 ? "first" : "smallest",
                                          dark ? "dark" : "light");
            QVERIFY(view.grab().save(path));
            qInfo("saved %s", qPrintable(path));
        }
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u'\n')));
        // The card may be at most 1.8 times as wide as it is high, with one pixel allowed for
        // rounding. A width of 640 gives 355.6, rounded to 356, so a height of 355 still passes.
        QVERIFY2(card->height() >= qRound(card->width() / 1.8) - 1,
                 qPrintable(QStringLiteral("the preview card is %1x%2").arg(card->width()).arg(card->height())));
        const QStringList clipped = TextFit::clippedTexts(card);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));

        // The column has the height it needs at its width; what the view cannot show scrolls.
        auto *scroll = find<QScrollArea>(&view, "storyboardScroll");
        QWidget *column = scroll->widget();
        // Text that wraps needs more height in a narrower column, so the need is asked for at the
        // column's present width. A column whose height does not depend on its width answers with
        // its minimum hint instead.
        const int needed = column->hasHeightForWidth() ? column->heightForWidth(column->width())
                                                       : column->minimumSizeHint().height();
        const QString figures = QStringLiteral("column %1x%2 needs %3, view %4 high")
                                    .arg(column->width()).arg(column->height()).arg(needed)
                                    .arg(scroll->viewport()->height());
        QVERIFY2(column->height() >= needed, qPrintable(figures));
        // The scroll bar has a range exactly when the content is higher than the view: a need of
        // 900 in a view of 600 must scroll, a need of 500 must not.
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, needed > scroll->viewport()->height());
    }

    // In these rows the title depends on the versions: without one it offers a first video, with a
    // failed or completed one a new version, and with a running one it says so and the button is
    // off. The next button goes with a video that is running or done, so a failed version or a
    // finished image does not bring it up.
    void bottomBar_data()
    {
        QTest::addColumn<JSON>("versions");
        QTest::addColumn<QString>("situation"); // "", "submitting" (a held submission), "last"
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("lastLine");

        // Turns the braces into a JSON array, so that list({}) is an empty array and the column
        // receives a JSON value.
        const auto list = [](std::initializer_list<JSON> rows) { return JSON::array(rows); };
        QTest::newRow("no versions") << list({}) << "" << "生成分镜视频" << true << false << false;
        QTest::newRow("failed version") << list({version("a", "video", "failed")}) << "" << "生成新版本" << true << false << false;
        QTest::newRow("pending with a task id") << list({version("a", "video", "pending", {{"taskId", "t"}})}) << ""
                                                << "视频生成中" << false << true << false;
        QTest::newRow("processing") << list({version("a", "video", "processing")}) << "" << "视频生成中" << false << true << false;
        // No version exists yet, so the receipt of the held submission alone has to turn the title
        // and disable the button. The next button stays hidden, unlike in the rows with a running
        // version.
        QTest::newRow("submitting receipt") << list({}) << "submitting" << "视频生成中" << false << false << false;
        QTest::newRow("completed video") << list({version("a", "video", "completed", {{"videoUrl", "c"}})}) << ""
                                         << "生成新版本" << true << true << false;
        QTest::newRow("completed image") << list({version("a", "image", "completed")}) << "" << "生成新版本" << true << false << false;
        QTest::newRow("last storyboard") << list({version("a", "video", "completed", {{"videoUrl", "c"}})}) << "last"
                                         << "生成新版本" << true << false << true;
    }

    void bottomBar()
    {
        QFETCH(JSON, versions);
        QFETCH(QString, situation);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        QFETCH(bool, next);
        QFETCH(bool, lastLine);

        StoryboardSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        setup.detail.set(QStringLiteral("versions"), versions);
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        if (situation == u"submitting") {
            // A held reply leaves the request unanswered until releaseAll, so the page stays in
            // the submitting state while it is examined.
            service.on("POST", generate, FakeReply::held());
            view.openGeneration();
            QTest::mouseClick(find<QPushButton>(view.generationSheet(), "generationConfirm"), Qt::LeftButton);
            QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        } else if (situation == u"last") {
            // s1, the open storyboard, has the highest index in this list, so looking for the next
            // one finds nothing. The store then remembers s1 as the last, and the line about it
            // takes the place of the button.
            service.on("GET", QStringLiteral("workspace/storyboards"),
                       FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "s0"}, {"index", 1}}),
                                                                               JSON::object({{"id", "s1"}, {"index", 2}})})}})));
            QTest::mouseClick(find<QPushButton>(&view, "nextStoryboard"), Qt::LeftButton);
            QVERIFY(StoreFixture::waitFor([&] { return store.lastStoryboardID() == u"s1"; }));
            QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("已经是本集最后一个分镜")));
        }
        // Busy while the submission is held; the title and the next controls do not depend on it.
        auto *primary = find<QPushButton>(&view, "generateVideo");
        QCOMPARE(primary->text(), title);
        QCOMPARE(primary->isEnabled(), enabled);
        QCOMPARE(find<QPushButton>(&view, "nextStoryboard")->isVisible(), next);
        QCOMPARE(find<QLabel>(&view, "lastStoryboard")->isVisible(), lastLine);
        // Answers the held submission, without which the store would stay busy and the wait below
        // would fail. In the other rows nothing is held and this has no effect.
        service.releaseAll(FakeReply::httpStatus(500));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
    }

    // "制作下一个分镜" and its arrow are two things side by side: a clear space lies between the
    // label's last stroke and the arrow, and it grows with the text as the label and the arrow do.
    void nextLabelAndArrowApart()
    {
        QList<int> spaces;
        for (const qreal factor : {1.0, 1.5}) {
            // The font, the theme and the page are built anew in each pass and torn down at its
            // end, so the second measurement starts from nothing left over by the first.
            ApplicationFont text(factor);
            Theme theme(std::make_unique<NoPreference>());
            theme.apply(Appearance::light);
            StoryboardSetup setup;
            setup.detail.set(QStringLiteral("versions"),
                             JSON::array({version("a", "video", "completed", {{"videoUrl", "c"}})}));
            StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
            auto *next = find<QPushButton>(&view, "nextStoryboard");
            QVERIFY(next->isVisible());
            // The button's geometry, given in its parent's coordinates, selects the piece of the
            // bar to grab. With a layout still pending it could cut out the wrong area.
            TestEnvironment::settleLayouts();
            // The capsule has no fill of its own: it is seen over the bar.
            spaces << spaceBeforeTrailingSymbol(next->parentWidget()->grab(next->geometry()).toImage());
            // The measurement is already taken in the light scheme. These pictures of the whole
            // bar are only for looking at, and just the saving is checked.
            for (const bool dark : {false, true}) {
                theme.apply(dark ? Appearance::dark : Appearance::light);
                TestEnvironment::settleLayouts();
                const QString path = QStringLiteral("%1/storyboard-next-%2x-%3.png")
                                         .arg(TestEnvironment::outputDir(), factor > 1 ? "1.5" : "1",
                                              dark ? "dark" : "light");
                QVERIFY(next->parentWidget()->grab().save(path));
                qInfo("saved %s", qPrintable(path));
            }
        }
        const QString figures = QStringLiteral("%1 px, then %2 px").arg(spaces[0]).arg(spaces[1]);
        qInfo("space before the arrow at 1x and 1.5x: %s", qPrintable(figures));
        // With 8 px at normal size, 12 are expected at 1.5x and anything from 10 to 14 passes,
        // which leaves room for rounding in fonts and icons. Under 6 px at normal size fails
        // whatever the larger one measures.
        QVERIFY2(spaces[0] >= 6 && qAbs(spaces[1] - spaces[0] * 1.5) <= 2, qPrintable(figures));
    }

    // The error column only says whether an error is expected; "*" is never compared with the
    // message. The id zz is absent from the list that the test serves.
    void nextStoryboard_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("pushed"); // empty: nothing
        QTest::addColumn<QString>("error");

        QTest::newRow("middle") << "s1" << "s2" << "";
        QTest::newRow("unknown") << "zz" << "" << "*";
    }

    void nextStoryboard()
    {
        QFETCH(QString, item);
        QFETCH(QString, pushed);
        QFETCH(QString, error);

        StoryboardSetup setup(item);
        AppStore &store = setup.fixture.store();
        setup.detail.set(QStringLiteral("versions"),
                         JSON::array({version("a", "video", "completed", {{"videoUrl", "c"}})}));
        // The list is deliberately out of order: s2 with index 2 comes before s1 with index 1. The
        // next storyboard therefore has to be found by index, for by position s1 would be the last
        // and nothing would follow it.
        setup.fixture.service().on(
            "GET", QStringLiteral("workspace/storyboards"),
            FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "s2"}, {"index", 2}}),
                                                                   JSON::object({{"id", "s1"}, {"index", 1}})})}})));
        // The page is the last on the path, as when the user opened it; the next one goes on top.
        store.setProjectPath({setup.route});
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        QTest::mouseClick(find<QPushButton>(&view, "nextStoryboard"), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        if (pushed.isEmpty()) {
            // For an id that is not in the list nothing may be pushed: the path keeps its single
            // page and an error tells the user why.
            QCOMPARE(store.projectPath(), QList<Route>{setup.route});
        } else {
            // Two entries prove that the new page was put on top and did not replace the open one,
            // so going back leads to where the user was.
            QCOMPARE(store.projectPath().size(), 2);
            QCOMPARE(store.projectPath().last(), Route(Screen::storyboard, "p1", "e1", pushed));
        }
        QCOMPARE(store.error().has_value(), !error.isEmpty());
    }

    // A version without a number is named by counting from the bottom: the total less its
    // position, so that with three versions position 0 is 3 and position 2 is 1. The menu is
    // enabled for completed versions, while play depends on there being a video URL.
    void versionRows_data()
    {
        QTest::addColumn<JSON>("version");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("progress"); // empty: hidden
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("play");
        QTest::addColumn<QString>("mainItem");

        // Three versions; "main" is the main variant.
        QTest::newRow("unnumbered top") << version("x", "video", "failed", {{"error", "超时"}}) << 0 << "视频版本 3"
                                        << "失败" << "" << false << false << "设为主版本";
        // An empty type reads as a video. This id is also listed among the variants with isMain
        // false, so being listed must not be enough to count as the main version.
        QTest::newRow("unnumbered bottom") << version("y", "", "completed", {{"videoUrl", "c"}}) << 2 << "视频版本 1"
                                           << "已完成" << "" << true << true << "设为主版本";
        // The version's own number wins over the counted one: at position 1 of three it would be
        // 2, but 7 is shown. Its menu is enabled although there is nothing to play.
        QTest::newRow("numbered image") << version("z", "image", "completed", {{"versionNumber", 7}}) << 1
                                        << "图片版本 7" << "已完成" << "" << true << false << "设为主版本";
        QTest::newRow("main") << version("main", "video", "completed", {{"videoUrl", "c"}}) << 1 << "视频版本 2"
                              << "当前主版本 · 已完成" << "" << true << true << "已是主版本";
        // A missing progress shows as 0%, not as an empty line. The video URL makes the row
        // playable while it is still processing, although its menu is off.
        QTest::newRow("processing without progress") << version("p", "video", "processing", {{"videoUrl", "c"}}) << 0
                                                     << "视频版本 3" << "生成中" << "0%" << false << true << "设为主版本";
        QTest::newRow("processing at 42") << version("p", "video", "processing", {{"progress", 42}}) << 0
                                          << "视频版本 3" << "生成中" << "42%" << false << false << "设为主版本";
    }

    void versionRows()
    {
        QFETCH(JSON, version);
        QFETCH(int, position);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(QString, progress);
        QFETCH(bool, menu);
        QFETCH(bool, play);
        QFETCH(QString, mainItem);

        // isMain comes once as the text "true" and once as a boolean, and the row has to
        // understand both forms.
        const JSON data = JSON::object(
            {{"variants", JSON::array({JSON::object({{"isMain", "true"}, {"versionId", "main"}}),
                                       JSON::object({{"isMain", false}, {"versionId", "y"}})})}});
        StoryboardVersionRow row;
        row.display(data, version, position, 3, false);
        // The labels have no names here and are found by their order among the row's children: 1
        // is the title, 2 the status, 3 the progress. Adding or moving a label in the row shifts
        // these numbers.
        QCOMPARE(row.findChildren<QLabel *>().at(1)->text(), title);
        QCOMPARE(row.findChildren<QLabel *>().at(2)->text(), status);
        QCOMPARE(row.menuButton()->isEnabled(), menu);
        QCOMPARE(row.menuButton()->accessibleName(), QStringLiteral("版本操作"));
        QCOMPARE(row.playAction()->isVisible(), play);
        QCOMPARE(row.mainAction()->text(), mainItem);
        QCOMPARE(row.mainAction()->isEnabled(), mainItem == u"设为主版本");
        QStringList played;
        connect(&row, &StoryboardVersionRow::play, &row, [&played](const QString &url) { played << url; });
        row.click();
        // A click plays whatever has a video, finished or not; nothing while busy.
        QCOMPARE(played.size(), version.text(u"videoUrl").isEmpty() ? 0 : 1);
        // Shows the same version again, now with the busy flag set. The click must not add to the
        // list, so the count stays what it was after the first click.
        row.display(data, version, position, 3, true);
        row.click();
        QCOMPARE(played.size(), version.text(u"videoUrl").isEmpty() ? 0 : 1);
        QVERIFY(!row.menuButton()->isEnabled());
        QLabel *progressLine = row.findChildren<QLabel *>().at(3);
        // The row itself is never shown, so isVisible() would be false for any label in it.
        // isVisibleTo asks whether the label would appear if the row did.
        QCOMPARE(progressLine->isVisibleTo(&row), !progress.isEmpty());
        QCOMPARE(progressLine->text(), progress);
    }

    void setVariant()
    {
        StoryboardSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        const QString path = QStringLiteral("workspace/storyboards/set-variant");
        service.on("POST", path, FakeReply::envelope(JSON::object()));
        // Both versions are completed, so v1 can be made the main one. At first no variant names
        // it, and the action on its row is still on offer.
        setup.detail.set(QStringLiteral("versions"),
                         JSON::array({version("v2", "video", "completed", {{"videoUrl", "c2"}}),
                                      version("v1", "video", "completed", {{"videoUrl", "c1"}})}));
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        view.setTab(QStringLiteral("versions"));
        auto *versions = view.findChild<StoryboardVersions *>();
        StoryboardVersionRow *row = versions->row("v1");
        QVERIFY(row && row->isVisible());
        const qsizetype loads = service.requestsTo(detailPath).size();
        // Prepared before the action is triggered, since the page reads the storyboard again by
        // itself once the change is accepted. The new text of the action has to come from that
        // read.
        setup.detail.set(QStringLiteral("variants"),
                         JSON::array({JSON::object({{"isMain", true}, {"versionId", "v1"}})}));
        row->mainAction()->trigger();
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(detailPath).size() == loads + 1; }));
        QCOMPARE(service.requestsTo(path).first().json(),
                 JSON::object({{"episodeId", "e1"}, {"storyboardId", "s1"}, {"versionId", "v1"}, {"name", "主版本"},
                               {"isMain", true}}));
        // Choosing the main version leaves no receipt; it is done when the reply arrives, unlike a
        // generation, which goes on as a task.
        QVERIFY(receiptStatuses(store).isEmpty());
        QVERIFY(StoreFixture::waitFor([&] { return row->mainAction()->text() == u"已是主版本"; }));
        // The row was kept through the reload.
        QCOMPARE(versions->row("v1"), row);
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("操作成功")));
    }

    // Two loads fail independently, and the page has to open all the same and report both, the
    // references before the models. Without a model nothing can be generated, so the button is off
    // and the page says that there are none.
    void errorsAndEmptyModels()
    {
        StoryboardSetup setup;
        setup.fixture.service().on("GET", QStringLiteral("models"), FakeReply::httpStatus(500));
        setup.fixture.service().on("GET", QStringLiteral("workspace/materials"), FakeReply::httpStatus(502));
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        QVERIFY(find<QWidget>(&view, "loadErrors")->isVisible());
        QVERIFY(!find<QPushButton>(&view, "generateVideo")->isEnabled());
        QVERIFY(find<QLabel>(&view, "noModels")->isVisible());
        const QList<QLabel *> labels = find<QWidget>(&view, "loadErrors")->findChildren<QLabel *>();
        QStringList texts;
        // findChildren returns hidden labels as well, so these are left out: only what the user
        // can read is compared.
        for (QLabel *label : labels)
            if (label->isVisible())
                texts << label->text();
        QCOMPARE(texts, (QStringList{"参考素材加载失败：请求失败（HTTP 502）", "模型加载失败：请求失败（HTTP 500）"}));
    }

    // Saves four pictures, two tabs in two schemes, and compares them with nothing; the test fails
    // only if one cannot be saved. The versions cover a running, a finished main and a failed one
    // with a long message, so the different looks of a row appear together.
    void screenshots()
    {
        Theme theme(std::make_unique<NoPreference>());
        StoryboardSetup setup;
        setup.detail.set(QStringLiteral("versions"),
                         JSON::array({version("v3", "video", "processing", {{"progress", 42}}),
                                      version("v2", "video", "completed", {{"videoUrl", "c2"}}),
                                      version("v1", "video", "failed", {{"error", "生成失败：内容审核未通过，请调整提示词后重试。"}})}));
        setup.detail.set(QStringLiteral("variants"), JSON::array({JSON::object({{"isMain", true}, {"versionId", "v2"}})}));
        StoryboardView &view = setup.open(std::chrono::milliseconds(60000));
        // The same view is kept while the theme changes under it, so the dark pictures also show
        // whether widgets that already exist take on the new colours.
        for (const auto &[appearance, mode] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            theme.apply(appearance);
            for (const QString tab : {"create", "versions"}) {
                view.setTab(tab);
                QTest::qWait(50);
                TestEnvironment::settleLayouts(); // restyled rows settle their layout before the picture
                const QString path =
                    TestEnvironment::outputDir() + QStringLiteral("/storyboard-%1-%2.png").arg(tab, mode);
                QVERIFY(view.grab().save(path));
                qInfo("saved %s", qPrintable(path));
            }
        }
    }
};

// The test class carries Q_OBJECT inside a source file, so the code that moc generates for it is
// included after the class. Without that include its meta-object would be undefined when linking.
MIRAVEL_TEST_MAIN(TestStoryboardView, QApplication)
#include "tst_StoryboardView.moc"
