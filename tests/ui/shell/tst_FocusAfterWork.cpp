// A keyboard user saves a form, reloads a grid or sends from the composer, and the work takes a
// round trip to the service (held here until the test answers). Meanwhile the focus rests where
// Return, Enter and Space do nothing, never in a page's field; once the work is done it is back
// on the control the user was on, or on the same item. The application is made as the binary
// makes it.
#include "support/AppTestMain.h"
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "ui/production/ProductionFixtures.h"

#include "store/AppStore.h"
#include "store/AssetCenterStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/AssetCenterView.h"
#include "ui/inspiration/InspirationComposer.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/kit/controls/LazyGrid.h"
#include "ui/kit/controls/TypedFields.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/SheetDialog.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/projects/EpisodeView.h"
#include "ui/shell/profile/ProfileRow.h"
#include "ui/shell/profile/ProfileView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// The kinds of work, one per data row. The three grid and asset values share a single setup case
// and differ in what is pressed and what the reload returns.
enum class Work { nickname, script, gridReload, gridReloadWithoutTheItem, assetRefresh, composerSend };

const QString assetsPath = QStringLiteral("personal/assets/list");

// Builds one page of the asset list, with rows in the order of the ids and a total equal to their
// number: three ids give a total of 3, so the reply announces nothing beyond itself.
FakeReply assetsPage(const QStringList &ids)
{
    QList<JSON> rows;
    for (const QString &id : ids)
        rows.append(JSON::object({{"id", id}, {"type", "image"}, {"title", QStringLiteral("作品 ") + id},
                                  {"fileUrl", "https://127.0.0.1:1/" + id}, {"createdAt", "2024-05-01T10:00:00Z"}}));
    return FakeReply::envelope(JSON::object({{"assets", JSON::list(rows)}, {"folders", JSON::array()},
                                             {"pagination", JSON::object({{"total", rows.size()}})}}));
}

// The id matches the episode in the route that the script case opens.
JSON episode()
{
    return JSON::object({{"id", "e1"}, {"title", "第一集"}, {"content", "剧本正文"}, {"videoUrl", ""}});
}

// Gives the control the focus as Tab does and presses the key on it.
void press(QWidget *control, Qt::Key key)
{
    // Focus is set directly, so the tab order plays no part. The check that follows fails if the
    // control cannot take focus, for example because it is disabled.
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(control, key);
}

void activate(QWidget *window)
{
    // Focus is read application-wide, and QApplication::focusWidget() follows the active window,
    // so a shown window has to become active before its focus can be checked.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window, 20000));
}

// Confirms the sheet the page opened from the field it opened in, with Return.
void saveOpenSheet(SheetPresenter *sheets)
{
    // Guarded pointer, because saving may delete the sheet: the final wait accepts either a
    // deleted sheet or a hidden one.
    QPointer<SheetDialog> sheet = sheets->current();
    QVERIFY(sheet);
    activate(sheet);
    // The sheet must open with the focus already in a field, since the typing and Return below go
    // to whatever holds it.
    QVERIFY(TypedFields::isField(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lin"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet || !sheet->isVisible(), 20000);
}

} // namespace

// Lets QtTest store the enum in a data column and fetch it back with QFETCH. It stands outside the
// anonymous namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Work)

class FocusAfterWorkTest final : public QObject {
    Q_OBJECT

private slots:
    void focusComesBackOnceTheWorkIsDone_data()
    {
        QTest::addColumn<Work>("work");
        QTest::newRow("修改昵称 saved: back on 昵称") << Work::nickname;
        QTest::newRow("编辑剧本 saved: back on 编辑") << Work::script;
        QTest::newRow("grid reloaded under a tile: the same item's tile") << Work::gridReload;
        QTest::newRow("grid reloaded without the item: the grid") << Work::gridReloadWithoutTheItem;
        QTest::newRow("刷新资产 disabled while it loads: back on it") << Work::assetRefresh;
        QTest::newRow("开始创作 pressed by key: the field") << Work::composerSend;
    }

    // The switch builds the page, starts the work against a held reply and records where the focus
    // should end and how to answer. The shared part below then checks the focus during the wait,
    // releases the reply and checks the focus again.
    void focusComesBackOnceTheWorkIsDone()
    {
        QFETCH(Work, work);
        StoreFixture fixture(QStringLiteral("tok"));
        FakeService &service = fixture.service();
        AppStore &store = fixture.store();
        ProductionFixtures::selectWorkspace(fixture);
        TestPageContext pages(&store);
        // Declared after the fixture and the page context, so it is destroyed before them on every
        // return, including a failed check.
        std::unique_ptr<QWidget> page;
        QPointer<QWidget> expected;   // where the focus ends; null: where it rested meanwhile
        std::function<void()> answer; // answers the held request
        QString heldPath;

        switch (work) {
        case Work::nickname: {
            service.on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object({{"nickname", "林小满"}})));
            // Only the save is held. The profile itself is answered at once, so the page can
            // finish loading before the row is pressed.
            service.on("POST", QStringLiteral("auth/profile/update"), FakeReply::held());
            auto *view = new ProfileView(pages.context());
            page.reset(view);
            view->resize(820, 1000);
            view->show();
            activate(view);
            // Waits for the load to settle, so that the request held later is the save and not
            // part of opening the page.
            QVERIFY(StoreFixture::waitFor([view] { return view->page()->loaded() && !view->page()->loading(); }, 20000));
            press(view->nicknameRow(), Qt::Key_Space);
            saveOpenSheet(view->sheets());
            heldPath = QStringLiteral("auth/profile/update");
            answer = [&service] { service.release(FakeReply::envelope(JSON::object())); };
            expected = view->nicknameRow();
            break;
        }
        case Work::script: {
            service.on("GET", QStringLiteral("workspace/episodes/detail"), FakeReply::envelope(episode()));
            service.on("GET", QStringLiteral("workspace/storyboards"), FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
            service.on("POST", QStringLiteral("workspace/episodes/update"), FakeReply::held());
            const Route route(Screen::episode, QStringLiteral("p1"), QStringLiteral("e1"));
            // The store's path is set to project p1 and then episode e1, ending in the same route
            // the view is given.
            store.setProjectPath({Route(Screen::project, QStringLiteral("p1")), route});
            auto *view = new EpisodeView(pages.context(), route, 40ms);
            page.reset(view);
            view->resize(900, 900);
            view->show();
            activate(view);
            QVERIFY(StoreFixture::waitFor([view] { return view->page()->loaded() && view->editButton()->isEnabled(); }, 20000));
            press(view->editButton(), Qt::Key_Space);
            saveOpenSheet(view->sheets());
            heldPath = QStringLiteral("workspace/episodes/update");
            answer = [&service] { service.release(FakeReply::envelope(JSON::object())); };
            expected = view->editButton();
            break;
        }
        case Work::gridReload:
        case Work::gridReloadWithoutTheItem:
        case Work::assetRefresh: {
            service.enqueue("GET", assetsPath, assetsPage({"1", "2", "3"}));
            auto *view = new AssetCenterView(pages.context(), nullptr, 20ms);
            page.reset(view);
            view->resize(900, 700);
            view->show();
            activate(view);
            AssetCenterStore *assets = store.assets();
            QVERIFY(StoreFixture::waitFor([view, assets] { return !assets->loading() && view->grid()->tileAt(1); }, 20000));
            // Queued only after the first load has finished, so it is the reload that meets the
            // held reply.
            service.enqueue("GET", assetsPath, FakeReply::held());
            heldPath = assetsPath;
            // The first list shares no id with the page loaded before, so the focused item is
            // gone. The second puts "0" in front, which moves each earlier item one place on.
            const QStringList after = work == Work::gridReloadWithoutTheItem ? QStringList{"4", "5"} : QStringList{"0", "1", "2", "3"};
            // The list is captured by value because the lambda runs after this block has ended.
            // The service outlives it and is captured by reference.
            answer = [&service, after] { service.release(assetsPage(after)); };
            if (work == Work::assetRefresh) {
                press(view->refreshButton(), Qt::Key_Space);
                expected = view->refreshButton();
                break;
            }
            QWidget *tile = view->grid()->tileAt(1);
            // A tile may pass its focus to a proxy. Otherwise its first button stands in for it.
            QWidget *button = tile->focusProxy() ? tile->focusProxy() : tile->findChild<QAbstractButton *>();
            QVERIFY(button);
            button->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), button);
            view->refreshButton()->click(); // as the pointer does: the focus stays on the tile
            // No target is set here: gridReload looks its tile up after the reload, and
            // gridReloadWithoutTheItem leaves it null to mean that the focus must not move.
            break;
        }
        case Work::composerSend: {
            service.on("GET", QStringLiteral("workspace/open-gen/conversations"), FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
            service.on("POST", QStringLiteral("workspace/open-gen/agent-runs"), FakeReply::held());
            auto *view = new InspirationView(pages.context(), nullptr, 30ms);
            page.reset(view);
            view->resize(900, 800);
            view->show();
            activate(view);
            InspirationComposer *composer = view->composer();
            QVERIFY(StoreFixture::waitFor([&store] { return !store.inspiration()->loading(); }, 20000));
            composer->editor()->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(composer->editor(), QStringLiteral("a story"));
            // The button is enabled only some time after the text is typed, and a disabled button
            // could not take the focus in press().
            QTRY_VERIFY(composer->submitButton()->isEnabled());
            press(composer->submitButton(), Qt::Key_Space);
            heldPath = QStringLiteral("workspace/open-gen/agent-runs");
            answer = [&service] {
                service.release(FakeReply::envelope(JSON::object({{"id", "r1"}, {"conversationId", "c1"}, {"status", "queued"}})));
            };
            // The target is the editor rather than the pressed button, so this is the one case
            // where the focus may rest in a field during the work.
            expected = composer->editor();
            break;
        }
        }
        // A failed check inside press(), activate() or saveOpenSheet() returns from that helper
        // alone, so the failure is picked up here before the long waits.
        if (QTest::currentTestFailed())
            return;
        // Exactly one held request proves the work has started and is still unanswered, which the
        // checks on the resting focus depend on.
        QVERIFY2(StoreFixture::waitFor([&] { return service.heldCount() == 1; }, 20000), "the work never reached the service");
        // After a save the sheet was the last active window, so the page is activated again before
        // its focus is read.
        activate(page.get());

        // While it runs: somewhere harmless, and the keys do nothing there.
        QWidget *resting = QApplication::focusWidget();
        QVERIFY2(resting, "the focus went nowhere");
        QVERIFY2(!TypedFields::isField(resting) || resting == expected, qPrintable(resting->objectName()));
        QVERIFY2(!qobject_cast<QAbstractButton *>(resting), qPrintable(resting->objectName()));
        // Counted before the keys are sent: if Space or Return started anything that reached the
        // service, the count below would differ.
        const int requests = int(service.requests().size());
        // Skipped when the focus already rests on its target, as in the composer's editor, where
        // Space would simply type.
        if (resting != expected) {
            for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return})
                QTest::keyClick(resting, key);
        }
        // Only a page with an asset search field is checked: text in it would mean the keys had
        // landed there.
        if (auto *assets = page->findChild<QLineEdit *>(QStringLiteral("assetSearch")))
            QCOMPARE(assets->text(), QString());
        QCOMPARE(int(service.requests().size()), requests);

        answer();
        QVERIFY2(StoreFixture::waitFor([&] { return !store.busy() && service.heldCount() == 0; }, 20000), "the work never ended");
        // The tile is looked up only now because the reload can rebuild the tiles. With "0" in
        // front, what was at index 1 is at index 2.
        if (work == Work::gridReload) {
            auto *grid = page->findChild<LazyGrid *>();
            QVERIFY(StoreFixture::waitFor([grid] { return grid->tileAt(2) != nullptr; }, 20000));
            expected = grid->tileAt(2); // the same item, "1", now second in the grid
        }
        if (expected) {
            // Reads the focus afresh on each poll and accepts a descendant too, since a tile's
            // focus may sit on a button inside it.
            const auto holds = [&] {
                QWidget *focus = QApplication::focusWidget();
                return focus && (focus == expected || expected->isAncestorOf(focus));
            };
            QVERIFY2(StoreFixture::waitFor(holds, 20000), qPrintable(QApplication::focusWidget()
                                                                          ? QApplication::focusWidget()->objectName()
                                                                          : QStringLiteral("no focus")));
        } else {
            QVERIFY(StoreFixture::waitFor([&] { return !store.assets()->loading(); }, 20000));
            // The condition is never true, so this just runs the event loop for 200 ms, and its
            // result is ignored. A focus change arriving late would then fail the comparison
            // below.
            StoreFixture::waitFor([] { return false; }, 200);
            QCOMPARE(QApplication::focusWidget(), resting);
        }
    }
};

MIRAVEL_APP_TEST_MAIN(FocusAfterWorkTest)
#include "tst_FocusAfterWork.moc"
