/*
 * Drives the episode page over a fake service and checks both what it shows and what it asks for.
 * The helpers build the JSON of one episode, and the page helper splits it into the two replies
 * the view reads, opens the route and waits for the first load. A test then swaps replies, presses
 * the view's own buttons or raises the store's refresh tick, and waits for requests and widgets to
 * follow. A new reply has to be in place before the action that triggers the load meant to see it.
 */
#include "ProjectsTestSupport.h"

#include "core/LocalFile.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/projects/BatchDownloadCard.h"
#include "ui/projects/EpisodeView.h"
#include "ui/kit/controls/SegmentedPicker.h"
#include "ui/projects/StoryboardCard.h"
#include "ui/projects/StoryboardSaver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// `index` is JSON rather than a number so that a test can leave it null, as
// storyboardsAndBatchCard does. The video object is present even without an address; its id
// matters to saveAllIntoTheEpisodeFolder, where it becomes part of the saved key.
JSON board(const char *id, JSON index, const char *status, QString video = {}, const char *videoID = "v1")
{
    return JSON::object({{"id", id},
                         {"index", index},
                         {"content", "镜头内容"},
                         {"video", JSON::object({{"id", videoID}, {"status", status}, {"videoUrl", video}})}});
}

// The storyboards sit inside the episode so that one value describes a whole state of the service;
// EpisodePage::answer takes them apart again.
JSON episode(QList<JSON> boards, const QList<JSON::Member> &changes = {})
{
    // The changes are merged last, so they win over the defaults: {{"title", ""}} turns 第一集 into
    // an empty title and leaves the other members alone.
    return JSON::object({{"id", "e1"}, {"title", "第一集"}, {"content", "剧本正文"}, {"videoUrl", ""},
                         {"storyboards", JSON::object({{"list", JSON::list(std::move(boards))}})}})
        .merging(changes);
}

// The episode page over a signed-in store whose service answers episode "e1" of project "p1".
// A finished video the user picked: its private copy.
LocalFile pickedVideo()
{
    // The name on disk is non-ASCII on purpose of the data: the upload tests still expect the
    // object key f.mp4, which comes from the signing reply and not from this name.
    const QString path = QDir(LocalFile::temporaryDirectory()).filePath(QStringLiteral("成片.mp4"));
    // Opening for writing alone truncates, so a second call in the same run starts from an empty
    // file again.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("mp4") != 3)
        qFatal("cannot write %s", qPrintable(path));
    return LocalFile(QUrl::fromLocalFile(path), QStringLiteral("成片.mp4"), QStringLiteral("video/mp4"));
}

// Order of work: replies, then the store's path, then the view. Once the constructor returns, the
// first load has been waited for and the layout has settled, so tests can read widgets straight
// away.
struct EpisodePage {
    // Declared before the view and therefore destroyed after it, since the view is built over this
    // session's context.
    SignedIn session;
    std::unique_ptr<EpisodeView> view;

    // `interval`: the pause between status refreshes while work runs.
    explicit EpisodePage(const JSON &data, std::chrono::milliseconds interval = 40ms)
    {
        // The replies come before the view exists, because its first load asks for them.
        answer(data);
        // The store gets the same route as the view, below its project. Buttons that open a
        // further page are checked through the last entry of this path.
        session.store().setProjectPath({Route(Screen::project, QStringLiteral("p1")),
                                        Route(Screen::episode, QStringLiteral("p1"), QStringLiteral("e1"))});
        view = std::make_unique<EpisodeView>(session.context(),
                                             Route(Screen::episode, QStringLiteral("p1"), QStringLiteral("e1")), interval);
        view->resize(900, 900);
        view->show();
        StoreFixture::waitFor([this] { return view->page()->loaded(); });
        TestEnvironment::settleLayouts();
    }
    // Can be called again at any time; the next load then sees the new state. Both replies are
    // replaced together, so the detail and the list stay in step.
    void answer(const JSON &data)
    {
        session.service().on("GET", QStringLiteral("workspace/episodes/detail"),
                             FakeReply::envelope(data.removing({"storyboards"})));
        session.service().on("GET", QStringLiteral("workspace/storyboards"), FakeReply::envelope(data.obj(u"storyboards")));
    }
    // Counts the detail requests since the start. The first load makes it 1, so a test that wants
    // a reload compares with an earlier count or expects 2.
    int loads() { return int(session.service().requestsTo(QStringLiteral("workspace/episodes/detail")).size()); }
    void confirm(const QString &title)
    {
        // The box is expected to be open already, so call this right after the click that asks. A
        // failed check returns from this helper alone; the calling test runs on and fails at its
        // next step.
        QMessageBox *box = view->confirmation()->current();
        QVERIFY(box);
        QCOMPARE(box->text(), title);
        // The button is found by its text. Returning right after the click keeps the failure below
        // for a box without such a button.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == u"确认")
                return button->click();
        QFAIL("no confirm button");
    }
    // Signs the finished video's upload, answers its transfer with `storage` and takes its
    // registration.
    void answerVideoUpload(const FakeReply &storage)
    {
        FakeService &service = session.service();
        service.on("GET", QStringLiteral("upload/public-token"),
                   FakeReply::envelope(JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/f.mp4?sig=1"))},
                                                     {"host", "https://cdn.example.com/"},
                                                     {"objectKey", "f.mp4"}})));
        // Registered without the query: the signed address ends in ?sig=1, yet the request is
        // looked up by its path alone.
        service.on("PUT", QStringLiteral("/bucket/f.mp4"), storage);
        service.on("POST", QStringLiteral("workspace/episodes/upload-video"), FakeReply::envelope(JSON::object()));
    }
    RecordedRequest only(const QString &path)
    {
        // QTRY_COMPARE leaves the enclosing function with a plain return, which a function with a
        // result cannot do; the lambda takes that return.
        [&] { QTRY_COMPARE(session.service().requestsTo(path).size(), 1); }();
        // If the request did not come, value(0) yields an empty request instead of reading past
        // the end of the list, and the caller's comparisons fail.
        return session.service().requestsTo(path).value(0);
    }
};

} // namespace

// Lets a reply be a column of test data, which Qt Test stores by meta type.
Q_DECLARE_METATYPE(FakeReply)

class EpisodeViewTest final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as test functions and uses a slot ending in _data to fill the
    // table of the function it is named after.
    void batchButton_data();
    void batchButton();
    void headerAndTabs();
    void contentKeepsItsEdgeAcrossTabs();
    void editSavesAndReloads();
    void extractionsSendTheirBodies_data();
    void extractionsSendTheirBodies();
    void unconfirmedExtractionHoldsItsButton_data();
    void unconfirmedExtractionHoldsItsButton();
    void uploadRegistersTheVideo();
    void uploadRegistersTheVideoAfterThePageWent();
    void storyboardsAndBatchCard();
    void storyboardFailureOffersRetry();
    void processingVideoIsPolled();
    void saveAllIntoTheEpisodeFolder();
    void screenshots();
};

// The columns are the inputs of the two button rules, followed by the title and the enabled state
// they should give.
void EpisodeViewTest::batchButton_data()
{
    QTest::addColumn<bool>("downloadable");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("failed");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("fresh") << true << 5 << 0 << 0 << false << false << "下载全部分镜" << true;
    // Storyboards that are not all finished disable the button without changing its title.
    QTest::newRow("not all finished") << false << 0 << 0 << 0 << false << false << "下载全部分镜" << false;
    QTest::newRow("all saved") << true << 5 << 5 << 0 << false << false << "全部分镜已保存" << false;
    // While a run is active the title counts, here 2 of 5, and the button is held.
    QTest::newRow("running") << true << 5 << 2 << 0 << true << false << "正在保存 2/5" << false;
    // The run is over with 3 saved and 2 failed: the title turns into a retry and the button is
    // free again.
    QTest::newRow("failed before") << true << 5 << 3 << 2 << false << false << "重试未完成的保存" << true;
    QTest::newRow("busy") << true << 5 << 0 << 0 << false << true << "下载全部分镜" << false;
    // 0 of 0 must not pass for "all saved", although the completed count equals the total.
    QTest::newRow("empty total") << true << 0 << 0 << 0 << false << false << "下载全部分镜" << true;
}

void EpisodeViewTest::batchButton()
{
    QFETCH(bool, downloadable);
    QFETCH(int, total);
    QFETCH(int, completed);
    QFETCH(int, failed);
    QFETCH(bool, active);
    QFETCH(bool, busy);
    QFETCH(QString, title);
    QFETCH(bool, enabled);
    QCOMPARE(BatchDownloadCard::buttonTitle(total, completed, failed, active), title);
    // The failed count is left out here: it shapes the title, while pressing depends on the other
    // values.
    QCOMPARE(BatchDownloadCard::buttonEnabled(downloadable, total, completed, active, busy), enabled);
}

void EpisodeViewTest::headerAndTabs()
{
    EpisodePage page(episode({}, {{"title", ""}, {"videoUrl", ""}}));
    // With an empty episode title the window falls back to a fixed one.
    QCOMPARE(page.view->windowTitle(), QStringLiteral("剧集制作"));
    // No video address means the episode is still in production; uploadRegistersTheVideo sees the
    // other value once there is one.
    QCOMPARE(page.view->badge()->value(), QStringLiteral("production"));
    QCOMPARE(page.view->tab(), QStringLiteral("script"));
    QCOMPARE(page.view->scriptText()->text(), QStringLiteral("剧本正文"));
    page.view->tabs()->segment(QStringLiteral("boards"))->click();
    QCOMPARE(page.view->boardCount()->text(), QStringLiteral("分镜 0 个"));
    // isVisible() also needs visible parents, so this proves that the tab is showing as well as
    // the empty state.
    QVERIFY(page.view->boardsEmpty()->isVisible());
    QVERIFY(!page.view->batchCard()->isVisible());
    // A screen reader's default action on a segment switches the tab as a click does.
    QAccessibleInterface *video = QAccessible::queryAccessibleInterface(page.view->tabs()->segment(QStringLiteral("video")));
    QVERIFY(video && video->actionInterface());
    QCOMPARE(video->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    video->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(video->state().selected);
    QVERIFY(page.view->videoEmpty()->isVisible());
    // Without a video no player has been built.
    QVERIFY(!page.view->player());
    // The tab survives reloads.
    page.session.store().setRefreshTick(page.session.store().refreshTick() + 1);
    // One load from opening the page and one from the raised tick make 2.
    QTRY_COMPARE(page.loads(), 2);
    QCOMPARE(page.view->tab(), QStringLiteral("video"));

    page.view->tabs()->segment(QStringLiteral("script"))->click();
    page.view->materialsButton()->click();
    QCOMPARE(page.session.store().projectPath().last(),
             Route(Screen::materials, QStringLiteral("p1"), QStringLiteral("e1")));
}

// Wider than the readable width, the column is centred: a tab tall enough to scroll must not
// move it sideways by the room of the scroll bar.
void EpisodeViewTest::contentKeepsItsEdgeAcrossTabs()
{
    // Twelve cards overflow a page 600 high, while the one-line script fits; the test needs one
    // tab of either kind.
    QList<JSON> boards;
    for (int i = 1; i <= 12; ++i)
        boards << board(QByteArray("s" + QByteArray::number(i)).constData(), i, "completed");
    EpisodePage page(episode(boards));
    page.view->resize(1200, 600);
    TestEnvironment::settleLayouts();
    // The tab bar's left edge, measured in the view's coordinates, stands for the edge of the
    // column.
    const auto edge = [&] { return page.view->tabs()->mapTo(page.view.get(), QPoint(0, 0)).x(); };
    auto *scroll = page.view->findChild<QScrollArea *>(QStringLiteral("episodeScroll"));
    QVERIFY(scroll);
    // This and the opposite check on the storyboard tab guard the test itself: if both tabs
    // scrolled, or neither did, equal edges would prove nothing.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    const int scriptEdge = edge();
    page.view->tabs()->segment(QStringLiteral("boards"))->click();
    TestEnvironment::settleLayouts();
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(edge(), scriptEdge);
    // Going back covers the other direction, where the scroll bar disappears.
    page.view->tabs()->segment(QStringLiteral("script"))->click();
    TestEnvironment::settleLayouts();
    QCOMPARE(edge(), scriptEdge);
}

void EpisodeViewTest::editSavesAndReloads()
{
    EpisodePage page(episode({}));
    page.session.service().on("POST", QStringLiteral("workspace/episodes/update"), FakeReply::envelope(JSON::object()));
    page.view->editButton()->click();
    auto *sheet = qobject_cast<FormSheet *>(page.view->sheets()->current());
    QVERIFY(sheet);
    QCOMPARE(sheet->form().title, QStringLiteral("编辑剧本"));
    QCOMPARE(sheet->value(QStringLiteral("title")), QStringLiteral("第一集"));
    // The spaces around the text are part of the check: they have to reach the service and come
    // back untrimmed.
    sheet->setValue(QStringLiteral("content"), QStringLiteral(" 新剧本 "));
    // Saving makes the page load again, so the changed episode must be ready before the sheet is
    // submitted.
    page.answer(episode({}, {{"content", " 新剧本 "}}));
    sheet->submit();
    const RecordedRequest sent = page.only(QStringLiteral("workspace/episodes/update"));
    // The title goes along although it was not edited. The project is named in a header, not in
    // the body.
    QCOMPARE(sent.json(), JSON::object({{"episodeId", "e1"}, {"title", "第一集"}, {"content", " 新剧本 "}}));
    QCOMPARE(sent.header("i-project-id"), QByteArray("p1"));
    QTRY_COMPARE(page.view->scriptText()->text(), QStringLiteral(" 新剧本 "));
}

void EpisodeViewTest::extractionsSendTheirBodies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    // A row holds the request's path, the text of the confirmation and the label that the banner's
    // task carries afterwards.
    QTest::newRow("materials") << "workspace/materials/extract-episode" << "提取素材" << "剧集素材提取";
    QTest::newRow("storyboards") << "workspace/storyboards/extract" << "提取分镜" << "分镜提取";
}

void EpisodeViewTest::extractionsSendTheirBodies()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, label);
    EpisodePage page(episode({board("s1", 1, "completed", QStringLiteral("https://cdn.example/1.mp4"))}));
    page.session.service().on("POST", path, FakeReply::envelope(JSON::object()));
    // Taken before the click, so that the reload after a successful extraction shows as a higher
    // count.
    const int loads = page.loads();
    // The materials button is on the script tab, where the page opens; the other extraction needs
    // the storyboard tab first.
    if (path.contains(u"materials")) {
        page.view->extractMaterialsButton()->click();
    } else {
        page.view->setTab(QStringLiteral("boards"));
        page.view->extractBoardsButton()->click();
    }
    page.confirm(title);
    const RecordedRequest sent = page.only(path);
    QCOMPARE(sent.json(), JSON::object({{"episodeId", "e1"}}));
    QCOMPARE(sent.header("i-project-id"), QByteArray("p1"));
    QTRY_VERIFY(page.loads() > loads);
    QTRY_VERIFY(page.view->banner()->isVisible());
    QCOMPARE(page.view->banner()->task().text(u"label"), label);
}

void EpisodeViewTest::unconfirmedExtractionHoldsItsButton_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("cause");
    // A gateway status does not tell whether the service behind it took the request, so the
    // outcome counts as unknown and not as failed.
    QTest::newRow("materials, 504") << "workspace/materials/extract-episode" << "提取素材" << "剧集素材提取"
                                    << FakeReply::httpStatus(504) << "请求失败（HTTP 504）";
    QTest::newRow("storyboards, 502") << "workspace/storyboards/extract" << "提取分镜" << "分镜提取"
                                      << FakeReply::httpStatus(502) << "请求失败（HTTP 502）";
    // Status 200 with an HTML body is the same case: something answered, but the reply cannot be
    // read as a result.
    QTest::newRow("storyboards, unreadable") << "workspace/storyboards/extract" << "提取分镜" << "分镜提取"
                                             << FakeReply::raw("<html>网关</html>", 200, "text/html")
                                             << "服务器返回格式不正确，请检查接口地址";
}

// An extraction the service may have taken and charged holds its button until the page has read
// the episode again; the banner tells why, under its sentence, and a notice, not an alert, says
// that the outcome is unknown. The other extraction stays free.
void EpisodeViewTest::unconfirmedExtractionHoldsItsButton()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(FakeReply, reply);
    QFETCH(QString, cause);
    const JSON data = episode({board("s1", 1, "completed", QStringLiteral("https://cdn.example/1.mp4"))});
    // No status refresh meanwhile: only the user's own refresh reads the episode again.
    EpisodePage page(data, 60s);
    AppStore &store = page.session.store();
    page.session.service().on("POST", path, reply);
    const bool materials = path.contains(u"materials");
    page.view->setTab(materials ? QStringLiteral("script") : QStringLiteral("boards"));
    // `button` is the one under test and must be held; `other` must stay usable, which shows that
    // the hold belongs to one extraction and not to the page.
    QPushButton *button = materials ? page.view->extractMaterialsButton() : page.view->extractBoardsButton();
    QPushButton *other = materials ? page.view->extractBoardsButton() : page.view->extractMaterialsButton();

    button->click();
    page.confirm(title);
    QTRY_VERIFY(page.view->banner()->isVisible() && page.view->banner()->task().text(u"status") == u"unknown");
    // A running action disables controls too. Waiting for the store to be idle makes sure that the
    // disabled button below is due to the unknown outcome.
    QTRY_VERIFY(!store.busy());
    QCOMPARE(page.view->banner()->task().text(u"label"), label);
    // The detail has two lines: the fixed sentence and, after the line break, the cause from the
    // table.
    QCOMPARE(page.view->banner()->findChild<QLabel *>(QStringLiteral("taskDetail"))->text(),
             QStringLiteral("请求结果尚未确认，请刷新查看结果后再决定是否重试。\n") + cause);
    QCOMPARE(store.notice(), std::optional<QString>(label + QStringLiteral(" 结果尚未确认，请刷新查看")));
    QCOMPARE(store.error(), std::nullopt);
    QVERIFY(!button->isEnabled());
    QVERIFY(other->isEnabled());
    // One row is enough for the picture; the other rows would write the same file names again.
    if (QTest::currentDataTag() == QByteArray("storyboards, 502"))
        QVERIFY(saveScreenshots(page.view.get(), QStringLiteral("episode-unknown-extraction")));
    // click() does nothing on a disabled button. The short wait gives a stray request time to show
    // up before the count is checked.
    button->click();
    QTest::qWait(50);
    QCOMPARE(page.session.service().requestsTo(path).size(), 1);

    // The banner's refresh reads the episode: no new storyboard, so the user may press again.
    const int loads = page.loads();
    // From here on the hold must end through a fresh reading of the episode, not through time
    // passing.
    page.view->banner()->findChild<QPushButton *>(QStringLiteral("taskRefresh"))->click();
    QTRY_VERIFY(page.loads() > loads);
    QTRY_VERIFY(button->isEnabled());
    // The second press asks for confirmation again and sends a second request, so the total is 2.
    button->click();
    page.confirm(title);
    QTRY_COMPARE(page.session.service().requestsTo(path).size(), 2);
}

void EpisodeViewTest::uploadRegistersTheVideo()
{
    EpisodePage page(episode({}));
    page.answerVideoUpload(FakeReply::raw(QByteArray(), 200));
    // The detail already carries the new address when the upload starts, because the page reads
    // the episode again after registering it. The badge then changes from production to completed.
    page.answer(episode({}, {{"videoUrl", "https://cdn.example.com/f.mp4"}}));
    page.view->uploadVideo(pickedVideo());
    const RecordedRequest sign = page.only(QStringLiteral("upload/public-token"));
    // The signing request has to name the kind of file in its query.
    QVERIFY(sign.query.contains(QStringLiteral("type=episodes-video")));
    const RecordedRequest registered = page.only(QStringLiteral("workspace/episodes/upload-video"));
    QCOMPARE(registered.json(), JSON::object({{"episodeId", "e1"}, {"videoUrl", "https://cdn.example.com/f.mp4"}}));
    QTRY_COMPARE(page.view->badge()->value(), QStringLiteral("completed"));
}

// The user's upload stands even when the page is left while it runs.
void EpisodeViewTest::uploadRegistersTheVideoAfterThePageWent()
{
    EpisodePage page(episode({}));
    FakeService &service = page.session.service();
    // A held reply leaves the transfer open until release() answers it, which gives the test time
    // to close the page in between.
    page.answerVideoUpload(FakeReply::held());
    page.view->uploadVideo(pickedVideo());
    // The transfer must have reached the service before the view goes; otherwise the test would
    // cover leaving before the upload, and release() would have nothing to answer.
    QTRY_COMPARE(service.requestsTo(QStringLiteral("/bucket/f.mp4")).size(), 1);
    // Just the view is destroyed; the session lives on. After this the helpers that use `view`,
    // such as confirm(), must not be called.
    page.view.reset();
    service.release(FakeReply::raw(QByteArray(), 200));
    const RecordedRequest registered = page.only(QStringLiteral("workspace/episodes/upload-video"));
    QCOMPARE(registered.json(), JSON::object({{"episodeId", "e1"}, {"videoUrl", "https://cdn.example.com/f.mp4"}}));
    // The project header has to be right even though no page is left to supply it.
    QCOMPARE(registered.header("i-project-id"), QByteArray("p1"));
}

void EpisodeViewTest::storyboardsAndBatchCard()
{
    // The list starts with number 2, and s1 has no index and is still processing.
    EpisodePage page(episode({board("s2", 2, "completed", QStringLiteral("https://cdn.example/2.mp4")),
                              board("s1", JSON(), "processing")}));
    page.view->setTab(QStringLiteral("boards"));
    QCOMPARE(page.view->boardCount()->text(), QStringLiteral("分镜 2 个"));
    // Cards keep the order of the reply, so cards[0] is s2 and cards[1] is s1.
    const QList<QWidget *> cards = page.view->storyboardCards();
    QCOMPARE(cards.size(), 2);
    auto *second = static_cast<StoryboardCard *>(cards[1]);
    // A null index leaves the number out, and the space before it stays.
    QCOMPARE(second->title(), QStringLiteral("分镜 "));
    // isVisibleTo() asks about the button within its card, so the answer does not depend on
    // whether the card itself is on screen.
    QVERIFY(!second->playButton()->isVisibleTo(second));
    QVERIFY(static_cast<StoryboardCard *>(cards[0])->playButton()->isVisibleTo(cards[0]));
    // One unfinished storyboard is enough to hold the batch button, and the footnote gives the
    // reason.
    QVERIFY(!page.view->batchCard()->button()->isEnabled());
    QCOMPARE(page.view->batchCard()->footnote()->text(), QStringLiteral("所有分镜生成完成后可一键保存"));
    second->openButton()->click();
    QCOMPARE(page.session.store().projectPath().last(),
             Route(Screen::storyboard, QStringLiteral("p1"), QStringLiteral("e1"), QStringLiteral("s1")));
}

void EpisodeViewTest::storyboardFailureOffersRetry()
{
    EpisodePage page(episode({}));
    // Just the list fails; the detail still answers, so the page stays up and shows the error
    // within the tab. The first load succeeded, hence the raised tick.
    page.session.service().on("GET", QStringLiteral("workspace/storyboards"), FakeReply::envelope(JSON(), 500, QStringLiteral("分镜加载失败")));
    page.session.store().setRefreshTick(page.session.store().refreshTick() + 1);
    page.view->setTab(QStringLiteral("boards"));
    QTRY_VERIFY(page.view->boardsError()->isVisible());
    // A failed list must not look like an empty one.
    QVERIFY(!page.view->boardsEmpty()->isVisible());
    QVERIFY(!page.view->batchCard()->isVisible());
    const int loads = page.loads();
    page.answer(episode({}));
    page.view->findChild<QPushButton *>(QStringLiteral("retryStoryboards"))->click();
    // The retry loads the whole episode, which is why the detail count rises.
    QTRY_VERIFY(page.loads() > loads);
    QTRY_VERIFY(!page.view->boardsError()->isVisible());
}

void EpisodeViewTest::processingVideoIsPolled()
{
    EpisodePage page(episode({board("s1", 1, "processing")}));
    page.view->setTab(QStringLiteral("boards"));
    auto *card = static_cast<StoryboardCard *>(page.view->storyboardCards().value(0));
    QCOMPARE(card->badge()->value(), QStringLiteral("processing"));
    FakeService &service = page.session.service();
    const auto boardLoads = [&service] { return int(service.requestsTo(QStringLiteral("workspace/storyboards")).size()); };
    const int before = boardLoads();
    // Two more loads prove that the refresh repeats; a single one could be a late first load.
    QTRY_VERIFY(boardLoads() >= before + 2);
    page.answer(episode({board("s1", 1, "completed", QStringLiteral("https://cdn.example/1.mp4"))}));
    // The card fetched before the refresh is asked again, so the page has to update it in place
    // rather than replace it.
    QTRY_COMPARE(card->badge()->value(), QStringLiteral("completed"));
    QVERIFY(page.view->batchCard()->button()->isEnabled());
    // Longer than the 40 ms interval, so a refresh already due can still finish before the count
    // is taken. The 200 ms that follow span five intervals without a load.
    QTest::qWait(60);
    const int settled = boardLoads();
    QTest::qWait(200);
    QCOMPARE(boardLoads(), settled);
}

void EpisodeViewTest::saveAllIntoTheEpisodeFolder()
{
    // The page opens empty because the video addresses come from its own service; the storyboards
    // follow with a refresh.
    EpisodePage page(episode({}));
    FakeService &service = page.session.service();
    service.on("GET", QStringLiteral("/v/1.mp4"), FakeReply::raw(QByteArray("one"), 200, "video/mp4"));
    // The second video fails the first time; the card offers the retry.
    service.on("GET", QStringLiteral("/v/2.mp4"), FakeReply::raw(QByteArray(), 404));
    // The list runs backwards and the title is empty, so the test can tell order by number from
    // order of arrival and see the fallback folder name.
    page.answer(episode({board("s2", 2, "completed", service.url(QStringLiteral("/v/2.mp4")), "v2"),
                         board("s1", 1, "completed", service.url(QStringLiteral("/v/1.mp4")), "v1")},
                        {{"title", ""}}));
    page.session.store().setRefreshTick(page.session.store().refreshTick() + 1);
    page.view->setTab(QStringLiteral("boards"));
    BatchDownloadCard *card = page.view->batchCard();
    QTRY_VERIFY(card->button()->isEnabled());
    QCOMPARE(card->button()->text(), QStringLiteral("下载全部分镜"));
    QCOMPARE(card->footnote()->text(), QStringLiteral("按分镜编号依次保存到「下载/Miravel/剧集名」，已保存的视频不会重复下载。"));
    QVERIFY(!card->failures()->isVisibleTo(card));
    card->button()->click();
    // The title changes once the run is over: one video is saved and the other has failed.
    QTRY_COMPARE(card->button()->text(), QStringLiteral("重试未完成的保存"));
    QVERIFY(card->button()->isEnabled());
    QVERIFY(card->failures()->isVisibleTo(card));
    QCOMPARE(card->failures()->text(), QStringLiteral("1 个保存失败，可重试。"));
    service.on("GET", QStringLiteral("/v/2.mp4"), FakeReply::raw(QByteArray("two"), 200, "video/mp4"));
    // The retry now finds a good reply for the second video and completes the set.
    card->button()->click();
    QTRY_COMPARE(card->button()->text(), QStringLiteral("全部分镜已保存"));
    QVERIFY(!card->failures()->isVisibleTo(card));
    QVERIFY(!card->button()->isEnabled());
    // The empty title becomes the folder 剧集. File names take the storyboard number padded to three
    // digits, so 1 gives 分镜_001.mp4.
    const QString folder = QDir::homePath() + QStringLiteral("/Downloads/Miravel/剧集");
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/分镜_001.mp4")));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/分镜_002.mp4")));
    // A key joins the ids of episode, storyboard and video. s1 stands first although the reply
    // lists s2 first.
    QCOMPARE(page.view->saver()->savedKeys(), (QStringList{"e1:s1:v1", "e1:s2:v2"}));
}

void EpisodeViewTest::screenshots()
{
    // One card for each of three states, so that a single picture shows them side by side.
    EpisodePage page(episode({board("s1", 1, "completed", QStringLiteral("https://cdn.example/1.mp4")),
                              board("s2", 2, "processing"), board("s3", 3, "failed")}));
    page.view->setTab(QStringLiteral("boards"));
    page.view->resize(900, 1100);
    QVERIFY(QTest::qWaitForWindowExposed(page.view.get()));
    // The result is also false when the page's corner does not have the canvas colour of the mode,
    // so this checks the theme as well as the file.
    QVERIFY(saveScreenshots(page.view.get(), QStringLiteral("episode-boards")));
    page.view->setTab(QStringLiteral("script"));
    QVERIFY(saveScreenshots(page.view.get(), QStringLiteral("episode-script")));
}

// Widgets need a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
MIRAVEL_TEST_MAIN(EpisodeViewTest, QApplication)
#include "tst_EpisodeView.moc"
