/*
 * Checks that a detail page's scaffold shows its banner and its loaded part independently of each
 * other, and that reads of the page stop once the page is gone. Each test builds a fresh fixture
 * around a fake source, which keeps every requested load in a list until the test answers it. The
 * fixture answers the first load itself, so a test starts with one entry and judges later
 * behaviour by how that count grows.
 */
#include "support/FakePageSource.h"
#include "support/TestEnvironment.h"

#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/page/AppActivity.h"
#include "ui/kit/page/DetailPageScaffold.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const Route scaffoldRoute{Screen::material, QStringLiteral("p1"), {}, QStringLiteral("m1")};
const QList<ChipTabs::Item> scaffoldTabs{{QStringLiteral("detail"), QStringLiteral("素材详情")},
                                         {QStringLiteral("versions"), QStringLiteral("版本记录 · 2")}};

// A page built on the scaffold, shown and loaded, against a fake store.
struct ScaffoldPage {
    // The source and the activity come first because the lifecycle and scaffold below are
    // initialised with their addresses. Members go in reverse order after the destructor's body,
    // so both still exist while the page is being deleted.
    FakePageSource source;
    AppActivity activity;
    // A QPointer, since a test may delete the page itself: it then turns null and the destructor's
    // delete does nothing.
    QPointer<QWidget> page = new QWidget;
    PageModel *model = new PageModel(scaffoldRoute, page);
    PageLifecycle *lifecycle = new PageLifecycle(page, model, &source, &activity, 60s);
    DetailPageScaffold scaffold{page, model, lifecycle, &source,
                                {QStringLiteral("heading"), QStringLiteral("tabs"), QStringLiteral("scroll"),
                                 QStringLiteral("detail"), 16}};

    ScaffoldPage()
    {
        // Forced before the page is shown, so the lifecycle meets a fixed state rather than one
        // decided by the desktop.
        activity.setOverride(AppActivity::State::active);
        page->resize(400, 500);
        page->show();
        // Waits in the event loop until the first load is asked for; only then does index 0 exist
        // to be answered.
        QTRY_COMPARE(source.loads.size(), 1);
        source.loads[0].succeed(JSON::object({{"name", "雨伞"}}));
    }
    ~ScaffoldPage() { delete page; }
};

} // namespace

class DetailPageScaffoldTest final : public QObject {
    Q_OBJECT
private slots:
    void showsTaskAndLoadedParts_data()
    {
        QTest::addColumn<bool>("task");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("loaded, no task") << false << true;
        QTest::newRow("loaded, a task") << true << true;
        QTest::newRow("not loaded, a task") << true << false;
    }

    void showsTaskAndLoadedParts()
    {
        QFETCH(bool, task);
        QFETCH(bool, loaded);
        ScaffoldPage fixture;
        const std::optional<JSON> running =
            task ? std::optional(JSON::object({{"status", "processing"}, {"progress", 40}})) : std::nullopt;
        fixture.scaffold.show(running, loaded, QStringLiteral("雨伞"), scaffoldTabs, QStringLiteral("versions"));
        // isVisible() is true only when every ancestor is visible too, which is why the fixture
        // shows the page first.
        QCOMPARE(fixture.scaffold.banner()->isVisible(), task);
        QCOMPARE(fixture.scaffold.loaded()->isVisible(), loaded);
        QCOMPARE(fixture.scaffold.heading()->text(), QStringLiteral("雨伞"));
        QCOMPARE(fixture.scaffold.tabs()->items(), scaffoldTabs);
        QCOMPARE(fixture.scaffold.tabs()->selection(), QStringLiteral("versions"));
        QCOMPARE(fixture.scaffold.tabs()->accessibleName(), QStringLiteral("内容"));
    }

    // The banner's refresh and a finished write read the page again; a write that finishes after
    // the page went away reads nothing and touches nothing of it.
    void readsAgainWhileThePageLives()
    {
        ScaffoldPage fixture;
        emit fixture.scaffold.banner()->refreshRequested();
        QCOMPARE(fixture.source.loads.size(), 2);
        fixture.source.loads[1].succeed(JSON::object());
        // Taken while the page lives and called twice: before the deletion it raises the count
        // from 2 to 3, after it the count stays at 3.
        const std::function<void(JSON)> done = fixture.scaffold.reloadWhenDone();
        done(JSON::object());
        QCOMPARE(fixture.source.loads.size(), 3);
        fixture.source.loads[2].succeed(JSON::object());

        delete fixture.page;
        done(JSON::object());
        QCOMPARE(fixture.source.loads.size(), 3);
    }
};

MIRAVEL_TEST_MAIN(DetailPageScaffoldTest, QApplication)
#include "tst_DetailPageScaffold.moc"
