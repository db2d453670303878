/*
 * Tests the asset center from single tiles and the detail sheet up to the whole view on a store
 * with a fake service. Most page tests build an AssetScreen, which queues the first list answer,
 * selects the workspace and shows the view; they then act on the widgets and read back the
 * recorded requests and the store. Loading, tile building and sheet closing finish in later event
 * loop turns, so the tests wait on conditions before they look. The last test saves pictures of
 * the grid and the sheet in both appearances.
 */
#include "support/AccessibleTree.h"
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "store/AssetCenterStore.h"
#include "ui/inspiration/AssetCenterView.h"
#include "ui/inspiration/AssetDetailSheet.h"
#include "ui/inspiration/AssetGridCell.h"
#include "ui/inspiration/AssetTile.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/LazyGrid.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include "core/Errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QCoro/QCoroTimer>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString listPath = QStringLiteral("personal/assets/list");

// Reports no system preference, so the appearance in the screenshots comes from theme.apply() and
// not from the machine the test runs on.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// The file address ends in the id, so a test can tell from an address which work was opened or
// reused.
JSON asset(const QString &id, const QString &type = QStringLiteral("image"), const QString &title = QString())
{
    return JSON::object({{"id", id}, {"type", type}, {"title", title}, {"fileUrl", "https://cdn.example/" + id},
                         {"createdAt", "2024-05-01T10:00:00Z"}});
}

// Ids run from `from` to from + count - 1, and those divisible by 3 are videos: page(31, 15, 45)
// holds works 31 to 45, with 33, 36, 39, 42 and 45 as videos. `total` is what the service claims
// to have overall, and can exceed the rows given.
FakeReply page(int from, int count, qint64 total, const JSON &folders = JSON::array())
{
    QList<JSON> rows;
    for (int index = from; index < from + count; ++index)
        rows.append(asset(QString::number(index), index % 3 == 0 ? QStringLiteral("video") : QStringLiteral("image"),
                          QStringLiteral("作品 %1").arg(index)));
    return FakeReply::envelope(JSON::object(
        {{"assets", JSON::list(rows)}, {"folders", folders}, {"pagination", JSON::object({{"total", total}})}}));
}

// A signed-in store on workspace "7" and the shown asset center.
struct AssetScreen {
    // Members are destroyed in reverse order, so the view goes first, then the page context, then
    // the store that both point to. Keep the view last.
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext pages{&fixture.store()};
    std::unique_ptr<AssetCenterView> view;

    // Without a workspace the queued answer stays unused, since no list request is made;
    // emptyStates checks that.
    explicit AssetScreen(const FakeReply &first, bool workspace = true)
    {
        fixture.answerWorkspaceLoads();
        // The answer is queued before the workspace is selected, so it is in place whichever of
        // the later steps sends the first list request.
        fixture.service().enqueue("GET", listPath, first);
        if (workspace)
            fixture.store().selectTeam(JSON::object({{"id", "7"}, {"name", "工作室"}}));
        // The short 20ms delay keeps the search tests quick; searchIsDebounced waits four times as
        // long to show that nothing was sent.
        view = std::make_unique<AssetCenterView>(pages.context(), nullptr, 20ms);
        view->resize(900, 700);
        view->show();
        settle();
    }
    AssetCenterStore &state() const { return *fixture.store().assets(); }
    // The cast is there because service() is reached through a non-const fixture while this reader
    // is const; it only reads the recorded requests.
    QList<RecordedRequest> lists() const { return const_cast<StoreFixture &>(fixture).service().requestsTo(listPath); }
    // Loaded, and the grid has built what its view shows: tiles come over a few frames.
    bool settle() const
    {
        return StoreFixture::waitFor([this] { return !state().loading() && !view->grid()->building(); });
    }
    // Waits on the store rather than a fixed time: a loaded machine can stall past any debounce margin.
    bool searched(const QString &keyword) const
    {
        // Both parts are needed. Right after typing, the store is idle but still has the old
        // keyword, so checking `loading` alone would pass too early. When the keyword is already
        // the wanted one, this only waits for loading to end.
        return StoreFixture::waitFor([this, keyword] { return state().keyword() == keyword && !state().loading(); });
    }
};

} // namespace

class AssetCenterTest final : public QObject {
    Q_OBJECT
private slots:
    void tile_data()
    {
        QTest::addColumn<JSON>("asset");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("video");
        // The missing title gets a placeholder on the tile, but the accessible name keeps only the
        // kind, with nothing after the colon. The date is the first ten characters of the
        // timestamp.
        QTest::newRow("image without title") << JSON::object({{"type", "image"}, {"createdAt", "2024-05-01T10:00:00Z"}})
                                             << "未命名作品" << "2024-05-01" << "图片：" << false;
        QTest::newRow("video") << JSON::object({{"type", "video"}, {"title", "雨夜"}, {"createdAt", "2024-05-01"}})
                               << "雨夜" << "2024-05-01" << "视频：雨夜" << true;
        // "2024" is shorter than the ten characters of a full date and must come through uncut.
        // This row also has no type, which counts as an image.
        QTest::newRow("short date kept whole") << JSON::object({{"title", "t"}, {"createdAt", "2024"}}) << "t" << "2024"
                                               << "图片：t" << false;
        // The type is compared case-sensitively, so only "video" in lower case makes a video. A
        // missing date gives an empty text.
        QTest::newRow("Video capitalised is an image") << JSON::object({{"type", "Video"}, {"title", "x"}}) << "x" << ""
                                                       << "图片：x" << false;
    }

    void tile()
    {
        QFETCH(JSON, asset);
        QFETCH(QString, title);
        QFETCH(QString, date);
        QFETCH(QString, label);
        QFETCH(bool, video);
        AssetTile tile(nullptr);
        tile.setAsset(asset);
        QCOMPARE(AssetTile::displayTitle(asset), title);
        QCOMPARE(AssetTile::displayDate(asset), date);
        QCOMPARE(tile.accessibleName(), label);
        QCOMPARE(AssetTile::isVideo(asset), video);
        // At a width of 200 the tile must ask for more than a square.
        QVERIFY(tile.heightForWidth(200) > 200);
    }

    // One untitled image gets two different fallbacks: one for the sheet's heading and another for
    // the name in the reference. The media type is passed on under "mediaType", not "type".
    void sheetReuseAndTitle()
    {
        const JSON untitled = JSON::object({{"type", "image"}, {"fileUrl", "https://cdn.example/a.png"}});
        std::optional<JSON> reused;
        AssetDetailSheet sheet(untitled, nullptr, [&reused](JSON reference) { reused = reference; });
        QCOMPARE(sheet.navigationTitle(), QStringLiteral("作品详情"));
        QVERIFY(!sheet.playButton());
        QCOMPARE(sheet.phase(), QStringLiteral("failed")); // nothing to load without a loader
        sheet.reuseButton()->click();
        QCOMPARE(reused, JSON::object({{"url", "https://cdn.example/a.png"}, {"mediaType", "image"}, {"name", "资产参考"}}));
    }

    // "播放视频" swaps the player in for good; the button is gone until the sheet is opened again.
    void sheetPlaysAVideo()
    {
        QString played;
        // The last argument builds the player. Here it records the address and returns a plain
        // widget, so no media is needed; the parent it is given owns that widget.
        auto sheet = new AssetDetailSheet(asset("v", QStringLiteral("video"), QStringLiteral("片段")), nullptr, {},
                                          nullptr, {}, [&played](QString url, QWidget *parent) {
                                              played = url;
                                              return new QWidget(parent);
                                          });
        const QPointer<AssetDetailSheet> guard(sheet);
        sheet->show();
        QVERIFY(sheet->playButton());
        sheet->playButton()->click();
        QCOMPARE(played, QStringLiteral("https://cdn.example/v"));
        QVERIFY(sheet->playing());
        QCOMPARE(sheet->phase(), QStringLiteral("playing"));
        QVERIFY(!sheet->playButton());
        delete sheet;
    }

    // One download at a time; the old notice stays until the new outcome; closing mid-download is safe.
    void sheetDownloads()
    {
        int started = 0;
        QString failWith;
        // The gate stands in for the end of a download: changing its object name lets the running
        // one finish. It is shared so that it outlives the sheet in a suspended task.
        auto gate = std::make_shared<QObject>();
        auto save = [&started, &failWith, gate](QString, bool) -> QCoro::Task<QUrl> {
            // The coroutine is an inner lambda without captures, called with arguments. Arguments
            // are copied into the coroutine frame, while captures live in the lambda object and
            // could be gone when the task resumes. `failure` is therefore fixed when a download
            // starts, and setting failWith later affects only the next one.
            return [](int *started, QString failure, std::shared_ptr<QObject> gate) -> QCoro::Task<QUrl> {
                ++*started;
                // Polls rather than awaiting objectNameChanged: a private signal's argument trips UBSan in QCoro.
                const QString before = gate->objectName();
                // The name is compared with the one found at the start, so each release needs a
                // name not used just before: "go", then "go again", then "after close". Setting
                // the same name again would leave the task waiting.
                while (gate->objectName() == before) {
                    QTimer tick;
                    tick.start(5ms);
                    co_await tick;
                }
                // The error's message is what the sheet shows as its notice, as the second
                // download checks.
                if (!failure.isEmpty())
                    throw InputError(failure);
                co_return QUrl(QStringLiteral("file:///tmp/x"));
            }(&started, failWith, gate);
        };
        auto *sheet = new AssetDetailSheet(asset("a"), nullptr, {}, nullptr, save);
        QPointer<AssetDetailSheet> guard(sheet);
        // The first click starts the task at once, so the second meets a running download and
        // `started` stays at 1.
        sheet->downloadButton()->click();
        sheet->downloadButton()->click();
        QCOMPARE(started, 1);
        QCOMPARE(sheet->downloadButton()->text(), QStringLiteral("保存中…"));
        QVERIFY(!sheet->downloadButton()->isEnabled());
        gate->setObjectName(QStringLiteral("go"));
        QTRY_COMPARE(sheet->notice(), QStringLiteral("已保存到「下载/Miravel」"));
        QCOMPARE(sheet->downloadButton()->text(), QStringLiteral("下载到本地"));

        failWith = QStringLiteral("下载失败");
        sheet->downloadButton()->click();
        QCOMPARE(sheet->notice(), QStringLiteral("已保存到「下载/Miravel」"));
        gate->setObjectName(QStringLiteral("go again"));
        QTRY_COMPARE(sheet->notice(), QStringLiteral("下载失败"));

        // A third download is left hanging at the gate when the sheet is deleted. Opening the gate
        // afterwards lets a task that is still alive resume, and 20ms covers several of its 5ms
        // polls; the resumed code must not touch the deleted sheet.
        sheet->downloadButton()->click();
        delete sheet;
        gate->setObjectName(QStringLiteral("after close"));
        QTest::qWait(20);
        QVERIFY(!guard);
    }

    // The counts of list requests are the real check: 1 after loading, 2 after typing "a" and "ab"
    // together, still 2 after adding blanks, and 3 after clearing.
    void searchIsDebounced()
    {
        AssetScreen screen(page(1, 2, 2));
        QVERIFY(screen.settle());
        QCOMPARE(screen.lists().size(), 1);
        // Replaces the answer for the searches that follow; the queued first page is already used
        // up.
        screen.fixture.service().on("GET", listPath, page(1, 1, 1));
        screen.view->searchField()->setText(QStringLiteral("a"));
        screen.view->searchField()->setText(QStringLiteral("ab"));
        QVERIFY(screen.searched(QStringLiteral("ab")));
        QCOMPARE(screen.lists().size(), 2);
        QVERIFY(screen.lists().last().query.contains(QStringLiteral("keyword=ab")));

        // Trailing blanks are cut off, so the keyword is still "ab" and no request may follow.
        // Nothing changes that could be waited for, hence the fixed time.
        screen.view->searchField()->setText(QStringLiteral("ab \t"));
        QTest::qWait(80);
        QCOMPARE(screen.lists().size(), 2);

        // Clearing is a search of its own. The request must leave the keyword out altogether, not
        // send an empty one.
        screen.view->searchField()->clear();
        QVERIFY(screen.searched(QString()));
        QCOMPARE(screen.lists().size(), 3);
        QVERIFY(!screen.lists().last().query.contains(QStringLiteral("keyword")));
    }

    // A reader finds one table of every work and folder the store holds, tiles built or not,
    // each named and pressable; pressing one out of view brings it in and opens it.
    void accessibleGridCountsUnbuiltTiles()
    {
        // One folder and 60 works make 61 items. The folder comes first at index 0, so work n sits
        // at index n, which the checks below rely on.
        AssetScreen screen(page(1, 60, 60, JSON::array({JSON::object({{"id", "f1"}, {"name", "角色设定"}})})));
        QVERIFY(screen.settle());
        LazyGrid *grid = screen.view->grid();
        QCOMPARE(grid->count(), 61);
        QVERIFY(grid->tilesMade() < 61);
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(table);
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->childCount(), 61);
        QVERIFY(table->tableInterface());
        const int columns = table->tableInterface()->columnCount();
        QCOMPARE(columns, grid->columns());
        // Rounds up so that a partly filled last row counts: with 4 columns, (61 + 3) / 4 gives 16
        // rows, the last holding one item.
        QCOMPARE(table->tableInterface()->rowCount(), (61 + columns - 1) / columns);
        QCOMPARE(table->child(0)->text(QAccessible::Name), QStringLiteral("角色设定"));
        int unbuilt = 0;
        for (int index = 1; index < 61; ++index) {
            QAccessibleInterface *item = table->child(index);
            QVERIFY(item);
            // Repeats the rule of page(): ids divisible by 3 are videos.
            const bool video = index % 3 == 0;
            QCOMPARE(item->text(QAccessible::Name),
                     (video ? QStringLiteral("视频：") : QStringLiteral("图片：")) + QStringLiteral("作品 %1").arg(index));
            QCOMPARE(item->role(), QAccessible::Cell);
            QCOMPARE(table->indexOfChild(item), index);
            QCOMPARE(item->tableCellInterface()->rowIndex(), index / columns);
            QCOMPARE(item->tableCellInterface()->columnIndex(), index % columns);
            QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            // Items without a tile need a place too, so that a reader can point at them.
            QVERIFY(item->rect().isValid());
            // An item without a built tile has no QObject behind it. At least one must turn up, or
            // the loop would have tested built tiles only.
            unbuilt += item->object() ? 0 : 1;
        }
        QVERIFY(unbuilt > 0);
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(screen.view.get());
        QVERIFY2(AccessibleTree::nameless(view).isEmpty(), qPrintable(AccessibleTree::nameless(view).join(u'\n')));
        QVERIFY2(AccessibleTree::frames(view).isEmpty(), qPrintable(AccessibleTree::frames(view).join(u'\n')));

        // Work 59, an image, sits in the last row, far below the view.
        QAccessibleInterface *last = table->child(59);
        // The press starts from an item that has no tile. The tile must exist as soon as
        // doAction() returns, whereas the detail sheet may come a little later.
        QVERIFY(!last->object());
        last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(grid->tileAt(59));
        QVERIFY(grid->tileAt(59)->visibleRegion().boundingRect().isValid());
        QTRY_VERIFY(screen.view->detailSheet());
        QCOMPARE(screen.view->detailSheet()->navigationTitle(), QStringLiteral("作品 59"));
        screen.view->detailSheet()->close();
        // The built tile now stands for the item, in the same place of the table.
        QAccessibleInterface *built = table->child(59);
        // The item is fetched again from the table rather than through `last`, which was obtained
        // before the tile existed.
        QCOMPARE(built->object(), static_cast<QObject *>(grid->tileAt(59)));
        QCOMPARE(table->indexOfChild(built), 59);
        QCOMPARE(built->text(QAccessible::Name), QStringLiteral("图片：作品 59"));
    }

    // Scrolling to the last tile asks for the next page once; the last page stops it.
    void endlessScrolling()
    {
        // The first page gives 30 of 45 works, so more remain. The second answer is queued only
        // after the first has been used and holds works 31 to 45.
        AssetScreen screen(page(1, 30, 45));
        QVERIFY(screen.settle());
        screen.fixture.service().enqueue("GET", listPath, page(31, 15, 45));
        QCOMPARE(screen.view->grid()->count(), 30);
        QVERIFY(screen.view->grid()->tilesMade() < 30); // only the rows in view
        auto *scroll = screen.view->findChild<QScrollArea *>(QStringLiteral("assetScroll"));
        // The bar's maximum can grow as rows are added, so it is read anew in each step, and the
        // pause lets the event loop lay out tiles and send requests. Repeated arrivals at the end
        // must still add just one request.
        for (int step = 0; step < 10; ++step) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(20);
        }
        QVERIFY(screen.settle());
        QCOMPARE(screen.lists().size(), 2);
        QVERIFY(screen.lists().last().query.contains(QStringLiteral("page=2")));
        QCOMPARE(screen.view->grid()->count(), 45);
        // Now 45 of 45 are loaded, so reaching the end again must send nothing.
        for (int step = 0; step < 10; ++step) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(20);
        }
        QCOMPARE(screen.lists().size(), 2);
        QVERIFY(!screen.view->moreButton()->isVisible());
    }

    void emptyStates_data()
    {
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title"); // empty: no empty state
        QTest::newRow("images") << true << "" << "image" << "暂无图片作品";
        QTest::newRow("videos") << true << "" << "video" << "暂无视频作品";
        QTest::newRow("searching") << true << "zz" << "image" << "未找到相关作品";
        // Without a workspace the view shows its own prompt instead of an empty state.
        QTest::newRow("no workspace") << false << "" << "image" << "";
    }

    void emptyStates()
    {
        QFETCH(bool, workspace);
        QFETCH(QString, search);
        QFETCH(QString, type);
        QFETCH(QString, title);
        AssetScreen screen(page(1, 0, 0), workspace);
        // Answers the further loads that a search or a change of type brings about; the queued
        // page serves only the first.
        screen.fixture.service().on("GET", listPath, page(1, 0, 0));
        // Setting an empty text on an empty field signals no change, so the rows without a search
        // start none.
        screen.view->searchField()->setText(search);
        if (type == u"video")
            screen.view->typePicker()->chip(QStringLiteral("video"))->click();
        QVERIFY(screen.searched(search));
        QCOMPARE(screen.view->emptyState()->isVisible(), !title.isEmpty());
        if (!title.isEmpty())
            QCOMPARE(screen.view->emptyState()->title(), title);
        // The two screens exclude each other in these rows: the prompt appears exactly when no
        // workspace is selected. Its button asks the store to show the teams, and no list request
        // may have been sent by then.
        QCOMPARE(screen.view->noWorkspace()->isVisible(), !workspace);
        if (!workspace) {
            screen.view->noWorkspace()->findChild<QPushButton *>(QStringLiteral("chooseWorkspace"))->click();
            QVERIFY(screen.fixture.store().showTeams());
            QVERIFY(screen.lists().isEmpty());
        }
    }

    // A folder tile opens the folder; the path button goes back to all works.
    void folders()
    {
        // The folder takes index 0 and the two works follow, three tiles in all.
        AssetScreen screen(page(1, 2, 2, JSON::array({JSON::object({{"id", "f1"}, {"name", "角色"}})})));
        QVERIFY(screen.settle());
        QCOMPARE(screen.view->grid()->count(), 3);
        // From here on list requests get one work and no folders, both inside the folder and after
        // going back. The folder's name in the path therefore comes from the tile that was
        // clicked.
        screen.fixture.service().on("GET", listPath, page(5, 1, 1));
        QTRY_VERIFY(screen.view->grid()->tileAt(0)); // tiles are laid out lazily
        auto *cell = qobject_cast<AssetGridCell *>(screen.view->grid()->tileAt(0));
        QVERIFY(cell);
        QVERIFY(AssetGridCell::isFolder(cell->item()));
        // A folder beside works in one row is as tall as they are: no hole under it.
        QTRY_VERIFY(screen.view->grid()->tileAt(1));
        QWidget *work = screen.view->grid()->tileAt(1);
        // The equal y proves that both are in the same row; without that, comparing the heights
        // would say little.
        QCOMPARE(work->y(), cell->y());
        QCOMPARE(cell->height(), work->height());
        QCOMPARE(cell->folderButton()->height(), cell->height());
        cell->folderButton()->click();
        QVERIFY(screen.settle());
        QVERIFY(screen.lists().last().query.contains(QStringLiteral("folderId=f1")));
        QVERIFY(screen.view->folderPath()->isVisible());
        QCOMPARE(screen.view->folderPath()->text(), QStringLiteral("全部 / 角色"));
        screen.view->folderPath()->click();
        QVERIFY(screen.settle());
        // Back at the top the request drops folderId entirely, and the path button hides again.
        QVERIFY(!screen.lists().last().query.contains(QStringLiteral("folderId")));
        QVERIFY(!screen.view->folderPath()->isVisible());
    }

    // "用作参考" closes the sheet and takes the reference to the inspiration area.
    void reuseHandsTheReferenceOver()
    {
        AssetScreen screen(page(1, 2, 2));
        QVERIFY(screen.settle());
        // Starts on the assets tab, so that finding the inspiration tab selected at the end proves
        // a switch.
        screen.fixture.store().setSelectedTab(AppTab::assets);
        QTRY_VERIFY(screen.view->grid()->tileAt(1)); // tiles are laid out lazily
        // There are no folders here, so index 1 is the second work, with id 2. As 2 is not
        // divisible by 3 it is an image, which the expected reference relies on.
        auto *cell = qobject_cast<AssetGridCell *>(screen.view->grid()->tileAt(1));
        QVERIFY(cell);
        cell->tile()->click();
        // A QPointer turns null when the sheet is deleted, so the wait below sees the deletion and
        // not just a hidden sheet.
        QPointer<AssetDetailSheet> sheet = screen.view->detailSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitFor([&] { return sheet->isVisible(); }));
        sheet->reuseButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return !sheet; }));
        QCOMPARE(screen.fixture.store().selectedTab(), AppTab::inspiration);
        QCOMPARE(screen.fixture.store().assetDraft(),
                 JSON::object({{"url", "https://cdn.example/2"}, {"mediaType", "image"}, {"name", "作品 2"}}));
    }

    // The detail sheet belongs to the page, not to the window around it: when the page goes
    // (a sign-out deletes it) the sheet goes too, and "用作参考" can no longer reach it.
    void sheetGoesWithThePage()
    {
        AssetScreen screen(page(1, 2, 2));
        QVERIFY(screen.settle());
        QWidget window;
        window.resize(1000, 800);
        // The window becomes the parent, but the unique_ptr still holds the view. It has to be
        // reset while the window lives: the view then leaves its parent's list of children and is
        // deleted once.
        screen.view->setParent(&window);
        window.show();
        // setParent() hides a widget, so the view must be shown again even though its window is
        // visible.
        screen.view->show();
        screen.view->open(asset(QStringLiteral("2")));
        QPointer<AssetDetailSheet> sheet = screen.view->detailSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        screen.view.reset();
        // Checked straight after the reset, with no event loop turn between, so the sheet must be
        // deleted along with the page and not later.
        QVERIFY(!sheet);
        QCOMPARE(screen.fixture.store().assetDraft(), std::nullopt);
    }

    // Builds its parts by hand instead of through AssetScreen, because its works need a cover that
    // really loads and the theme must exist before the view.
    void screenshots()
    {
        Theme theme(std::make_unique<NoPreference>());
        StoreFixture fixture(QStringLiteral("tok"));
        TestPageContext pages(&fixture.store());
        QImage picture(640, 400, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the picture is saved.
            QPainter painter(&picture);
            QLinearGradient sky(0, 0, 640, 400);
            sky.setColorAt(0, QColor(0x3a, 0x5f, 0x8f));
            sky.setColorAt(1, QColor(0xe8, 0x9f, 0x6b));
            painter.fillRect(picture.rect(), sky);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        // The twelve works share this one picture, served by the fake service itself.
        fixture.service().on("GET", QStringLiteral("/img/cover.jpg"), FakeReply::raw(bytes, 200, "image/jpeg"));
        QList<JSON> rows;
        const QStringList titles{"雨夜重逢", "宫廷夜宴", "", "天台告白", "旧城街角", "初雪"};
        // Indexes 1, 5 and 9 become videos, and the six titles are used twice. The third is empty,
        // so works 2 and 8 show the untitled placeholder. Days run from 1 to 9 and start over at
        // index 9, so the date keeps its two-digit form.
        for (int index = 0; index < 12; ++index)
            rows.append(JSON::object({{"id", QString::number(index)},
                                      {"type", index % 4 == 1 ? "video" : "image"},
                                      {"title", titles[index % titles.size()]},
                                      {"fileUrl", fixture.service().url(QStringLiteral("/img/cover.jpg"))},
                                      {"createdAt", "2024-05-0" + QString::number(1 + index % 9) + "T10:00:00Z"}}));
        fixture.answerWorkspaceLoads();
        fixture.service().enqueue(
            "GET", listPath,
            FakeReply::envelope(JSON::object({{"assets", JSON::list(rows)},
                                              {"folders", JSON::array({JSON::object({{"id", "f1"}, {"name", "角色设定"}}),
                                                                       JSON::object({{"id", "f2"}, {"name", "场景与道具参考图集（第二季）"}})})},
                                              {"pagination", JSON::object({{"total", 40}})}})));
        fixture.store().selectTeam(JSON::object({{"id", "7"}}));
        AssetCenterView view(pages.context(), nullptr, 20ms);
        view.resize(980, 760);
        view.show();
        QVERIFY(StoreFixture::waitFor([&] { return fixture.store().assets()->assets().size() == 12; }));
        // Index 2 is the first work, after the two folders. Waiting for its cover keeps the grid
        // from being grabbed with that tile blank; the cast gives null until the tile is built.
        QVERIFY(QTest::qWaitFor([&] {
            auto *cell = qobject_cast<AssetGridCell *>(view.grid()->tileAt(2));
            return cell && cell->tile()->hasCover();
        }));
        for (const auto &[appearance, name] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            theme.apply(appearance);
            // Gives the view time to repaint in the new colours before it is grabbed.
            QTest::qWait(50);
            const QString path = TestEnvironment::outputDir() + QStringLiteral("/asset-center-%1.png").arg(QLatin1String(name));
            QVERIFY(view.grab().save(path));
            // Opens a video with a long prompt added, so that the picture shows the sheet with
            // wrapped text.
            view.open(rows[1].merging({{"prompt", "雨夜的街角，两人隔着人群对视，霓虹映在积水里，镜头缓慢推近。"}}));
            QPointer<AssetDetailSheet> sheet = view.detailSheet();
            QVERIFY(sheet);
            // Any phase other than "loading" will do, since the sheet has then settled on what it
            // shows.
            QVERIFY(QTest::qWaitFor([&] { return sheet->isVisible() && sheet->phase() != u"loading"; }));
            QVERIFY(sheet->grab().save(TestEnvironment::outputDir()
                                       + QStringLiteral("/asset-detail-%1.png").arg(QLatin1String(name))));
            sheet->close();
            // The old sheet must be gone before the next pass, which grabs the view again and
            // opens a new sheet in the dark appearance.
            QVERIFY(QTest::qWaitFor([&] { return !sheet; }));
        }
    }
};

MIRAVEL_TEST_MAIN(AssetCenterTest, QApplication)
#include "tst_AssetCenter.moc"
