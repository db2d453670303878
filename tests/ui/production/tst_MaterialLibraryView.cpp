/*
 * Checks the material library page, from its filtering rules up to a window clicked with the
 * mouse, against a fake service in the same process. The rules for filtering, empty titles and
 * "load more" are static functions of the view, so they are tested on plain data without a window.
 * The other tests build a LibrarySetup, which scripts the replies, then call open() and compare
 * what the view did with the recorded requests, the rows in the page model and the state of the
 * store. Replies are looked up when a request arrives, so a test sets them before the step that
 * sends it.
 */
#include "ProductionFixtures.h"

#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "store/AppStore.h"
#include "ui/kit/controls/AddButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/production/MaterialLibraryCard.h"
#include "ui/production/MaterialLibraryView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ProductionFixtures;

namespace {

// Answers neither dark nor light, so the desktop's own setting has no say in the screenshots; the
// appearance there comes from Theme::apply().
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// The three fields the filter and the cards are tested on; the id doubles as the name under which
// card() finds a row.
JSON row(const QString &id, const QString &type, const QString &name)
{
    return JSON::object({{"id", JSON(id)}, {"type", JSON(type)}, {"name", JSON(name)}});
}

// The total is given apart from the rows, because it is the service's count over all pages: three
// rows with a total of 5 make a library that has more to load.
JSON page(QList<JSON> rows, qint64 total, qint64 number = 1)
{
    return JSON::object({{"list", JSON::list(rows)},
                         {"pagination", JSON::object({{"total", total}, {"page", number}})}});
}

const QString listPath = QStringLiteral("workspace/materials");

// The library of a route on the fake service; "workspace/materials" answers with `answer` or,
// for a page above 1, with `next`.
class LibrarySetup final {
public:
    // An empty episode gives the route of the whole project, and requests then carry no episodeId.
    explicit LibrarySetup(const QString &episode = QStringLiteral("e1"))
        : fixture(QStringLiteral("T")), route(Screen::materials, "p1", episode)
    {
        selectWorkspace(fixture);
        // Three of five rows, so the "load more" button shows after the first load. One row is a
        // scene, which is loaded but stays hidden while the type is "roles".
        answer = page({row("a", "roles", "Alice"), row("b", "roles", "Bob"), row("c", "scenes", "长街")}, 5);
        next = page({row("d", "roles", "Dan")}, 5, 2);
        // The handler reads the members at each request, so a test may change answer or nextReply
        // after construction. It captures this, so the setup must stay where it was built. A first
        // load is recognised by having no "page=" in its query.
        fixture.service().on("GET", listPath, [this](const RecordedRequest &request) {
            return request.query.contains(QStringLiteral("page=")) ? nextReply : FakeReply::envelope(answer);
        });
        // The reply is made from next here, once; a test that wants another second page has to
        // assign nextReply itself.
        nextReply = FakeReply::envelope(next);
        context = std::make_unique<TestPageContext>(&fixture.store());
    }

    MaterialLibraryView &open(bool embedded = false)
    {
        view = std::make_unique<MaterialLibraryView>(context->context(), route, embedded, nullptr,
                                                     std::chrono::milliseconds(60000));
        view->resize(760, 900);
        view->show();
        // Clicks and visibility checks need a window that is on screen, and the tests compare
        // rows, so both waits end before the view is handed out. qFatal stops the run, since a
        // QVERIFY in a helper would only return from the helper.
        if (!QTest::qWaitForWindowExposed(view.get()) ||
            !StoreFixture::waitFor([this] { return view->model()->loaded() && !view->model()->loading(); }))
            qFatal("the library did not load");
        return *view;
    }

    // Members are destroyed in reverse order: the view goes first, then the context it uses, and
    // the fixture with the store and the service last. Keep the fixture on top and the view at the
    // bottom.
    StoreFixture fixture;
    Route route;
    JSON answer;
    JSON next;
    FakeReply nextReply;
    std::unique_ptr<TestPageContext> context;
    std::unique_ptr<MaterialLibraryView> view;
};

// Keeps the order of the rows, so a comparison with the expected ids checks the sequence as well
// as the content.
QStringList ids(const QList<JSON> &rows)
{
    QStringList result;
    for (const JSON &entry : rows)
        result << entry.id();
    return result;
}

// Searches the whole tree below root by object name and stops the run when nothing fits, so
// callers can use the result without a null check.
template <typename T>
T *find(QWidget *root, const QString &name)
{
    T *widget = root->findChild<T *>(name);
    if (!widget)
        qFatal("no widget named %s", qPrintable(name));
    return widget;
}

} // namespace

class TestMaterialLibraryView final : public QObject {
    Q_OBJECT

private slots:
    void filter_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // Checked for rows with results too: the title depends on type and query alone, not on
        // whether anything was found. With a query it is the same for each type tested.
        QTest::addColumn<QString>("empty");

        QTest::newRow("type only") << "roles" << "" << QStringList{"a", "b"} << "暂无角色素材";
        QTest::newRow("case-insensitive") << "roles" << "ALI" << QStringList{"a"} << "没有匹配的素材";
        QTest::newRow("other type hidden") << "scenes" << "" << QStringList{"c"} << "暂无场景素材";
        QTest::newRow("no props") << "props" << "" << QStringList{} << "暂无道具素材";
        QTest::newRow("no match") << "roles" << "zzz" << QStringList{} << "没有匹配的素材";
    }

    void filter()
    {
        QFETCH(QString, type);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        QFETCH(QString, empty);

        const JSON data = page({row("a", "roles", "Alice"), row("b", "roles", "Bob"), row("c", "scenes", "长街")}, 3);
        QCOMPARE(ids(MaterialLibraryView::filtered(data, type, query)), shown);
        QCOMPARE(MaterialLibraryView::emptyTitle(type, query), empty);
    }

    void loadMoreVisibility_data()
    {
        QTest::addColumn<JSON>("data");
        QTest::addColumn<bool>("more");

        QTest::newRow("fewer than total") << page({row("a", "roles", "A")}, 2) << true;
        // The number of rows received is held against the total before any filter by type: two of
        // two are here, so nothing is left to load, although neither is a role.
        QTest::newRow("hidden rows count") << page({row("a", "scenes", "A"), row("b", "props", "B")}, 2) << false;
        // Without pagination the total is unknown, and the answer is that there is no more.
        QTest::newRow("no total") << JSON::object({{"list", JSON::array({row("a", "roles", "A")})}}) << false;
    }

    void loadMoreVisibility()
    {
        QFETCH(JSON, data);
        QFETCH(bool, more);
        QCOMPARE(MaterialLibraryView::hasMore(data), more);
    }

    void titles()
    {
        LibrarySetup episode;
        MaterialLibraryView &inEpisode = episode.open();
        QCOMPARE(find<QLabel>(&inEpisode, "libraryTitle")->text(), QStringLiteral("本集素材"));
        QCOMPARE(inEpisode.windowTitle(), QStringLiteral("项目素材"));
        // The empty string must be passed, as the default argument would open episode "e1". The
        // braces keep the line from being read as a function declaration.
        LibrarySetup project(QString{});
        MaterialLibraryView &embedded = project.open(true);
        QCOMPARE(find<QLabel>(&embedded, "libraryTitle")->text(), QStringLiteral("项目素材"));
        // An embedded library leaves the window title empty and shows the project's name for the
        // library only in its own label.
        QCOMPARE(embedded.windowTitle(), QString());
        QVERIFY(!project.fixture.service().requestsTo(listPath).first().query.contains(QStringLiteral("episodeId")));
    }

    void more_data()
    {
        QTest::addColumn<QString>("episode");
        QTest::addColumn<bool>("fails");

        QTest::newRow("episode") << "e1" << false;
        QTest::newRow("project") << "" << false;
        QTest::newRow("failure keeps rows") << "e1" << true;
    }

    void more()
    {
        QFETCH(QString, episode);
        QFETCH(bool, fails);

        LibrarySetup setup(episode);
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        // Only requests with "page=" get this reply, so the first load in open() still succeeds
        // and there are rows to keep.
        if (fails)
            setup.nextReply = FakeReply::httpStatus(500);
        MaterialLibraryView &view = setup.open();
        auto *more = find<QPushButton>(&view, "loadMore");
        QVERIFY(more->isVisible());
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return !view.loadingMore(); }));
        const RecordedRequest request = service.requestsTo(listPath).last();
        // The query is compared as one string, so the order of the parameters counts too. The type
        // is "roles" because nothing has been remembered for this route yet.
        QCOMPARE(request.query, episode.isEmpty() ? QStringLiteral("page=2&type=roles")
                                                  : QStringLiteral("episodeId=e1&page=2&type=roles"));
        // The second page is appended to the first: a, b, c and then d. After a failure the first
        // three stay as they were.
        QCOMPARE(ids(view.model()->data().rows(u"list")),
                 (fails ? QStringList{"a", "b", "c"} : QStringList{"a", "b", "c", "d"}));
        QCOMPARE(store.error().has_value(), fails);
        if (fails)
            QVERIFY(!view.card("d"));
        else
            QTRY_VERIFY(view.card("d")); // cards come over a few frames
    }

    void typeChangeDropsMore()
    {
        LibrarySetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        // The second page stays unanswered until release(), which lets the change of type overtake
        // it.
        setup.nextReply = FakeReply::held();
        MaterialLibraryView &view = setup.open();
        QTest::mouseClick(find<QPushButton>(&view, "loadMore"), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        // Has to be set before setType(), whose reload is answered with this single scene.
        setup.answer = page({row("c", "scenes", "长街")}, 1);
        view.setType(QStringLiteral("scenes"));
        QVERIFY(StoreFixture::waitFor([&] { return !view.model()->loading(); }));
        // The old request for roles is answered only now, after the scenes have loaded. Were its
        // row d appended, the list would be c, d instead of c.
        service.release(FakeReply::envelope(setup.next));
        QVERIFY(StoreFixture::waitFor([&] { return !view.loadingMore(); }));
        QCOMPARE(ids(view.model()->data().rows(u"list")), QStringList{"c"});
        QVERIFY(!store.error());
    }

    void typeMemory()
    {
        LibrarySetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        MaterialLibraryView &view = setup.open();
        // Counted after opening, so the checks below concern only what the clicks send.
        const qsizetype loads = service.requestsTo(listPath).size();
        QTest::mouseClick(find<ChipTabs>(&view, "materialTypes")->chip("roles"), Qt::LeftButton);
        QCOMPARE(service.requestsTo(listPath).size(), loads); // the remembered type sends nothing
        QTest::mouseClick(find<ChipTabs>(&view, "materialTypes")->chip("scenes"), Qt::LeftButton);
        // The key is project and episode joined by a colon, so each episode has a type of its own.
        QCOMPARE(store.materialTypes().value("p1:e1"), QStringLiteral("scenes"));
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(listPath).size() == loads + 1; }));
        QVERIFY(service.requestsTo(listPath).last().query.contains(QStringLiteral("type=scenes")));

        // Reopened, the page starts on the remembered type; another episode on its own.
        setup.view.reset();
        // The first view is destroyed by now; the choice survives because it lives in the store,
        // which the setup keeps.
        MaterialLibraryView &again = setup.open();
        QCOMPARE(again.type(), QStringLiteral("scenes"));
        QCOMPARE(store.materialType(Route(Screen::materials, "p1", "e2")), QStringLiteral("roles"));
    }

    void creation_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message"); // empty: sent

        QTest::newRow("complete") << "雨夜的长街" << "";
        QTest::newRow("empty description") << "" << "请填写描述";
    }

    void creation()
    {
        QFETCH(QString, description);
        QFETCH(QString, message);

        LibrarySetup setup;
        FakeService &service = setup.fixture.service();
        const QString path = QStringLiteral("workspace/materials/create");
        service.on("POST", path, FakeReply::envelope(JSON::object()));
        MaterialLibraryView &view = setup.open();
        // The form is given no type below; the "props" expected in the posted body comes from the
        // type the page is on.
        view.setType(QStringLiteral("props"));
        QVERIFY(StoreFixture::waitFor([&] { return !view.model()->loading(); }));
        // Taken once the reload for the new type has finished, so one request more can only be the
        // reload after creation.
        const qsizetype loads = service.requestsTo(listPath).size();
        auto *add = qobject_cast<AddButton *>(find<QPushButton>(&view, "createMaterial"));
        QVERIFY(add); // the kit's one "add" control, as a bare circle
        QCOMPARE(add->accessibleName(), QStringLiteral("创建素材"));
        QTest::mouseClick(add, Qt::LeftButton);
        auto *form = qobject_cast<FormSheet *>(view.presenter()->current());
        QVERIFY(form);
        form->setValue("name", "雨伞");
        form->setValue("description", description);
        QTest::mouseClick(find<QPushButton>(form, "sheetConfirm"), Qt::LeftButton);
        // A rejected form shows its message and posts nothing, so there is no reload to wait for.
        if (!message.isEmpty()) {
            QCOMPARE(form->error(), message);
            QVERIFY(service.requestsTo(path).isEmpty());
            return;
        }
        // The list is read again after a creation, so by then the POST has been recorded and
        // first() has something to return.
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(listPath).size() == loads + 1; }));
        // Only name and description were typed; version and source are filled in without the user.
        QCOMPARE(service.requestsTo(path).first().json(),
                 JSON::object({{"name", "雨伞"}, {"version", "初始版本"}, {"description", JSON(description)},
                               {"source", "manual_prompt"}, {"type", "props"}}));
    }

    void opensMaterial()
    {
        LibrarySetup setup;
        AppStore &store = setup.fixture.store();
        MaterialLibraryView &view = setup.open();
        QTRY_VERIFY(view.card("b")); // the first screen of cards is built over a few frames
        QTest::mouseClick(view.card("b"), Qt::LeftButton);
        // The click only has to change the path in the store: the material's id joins the project
        // and episode of the library's route.
        QCOMPARE(store.projectPath(), (QList<Route>{Route(Screen::material, "p1", "e1", "b")}));
    }

    void screenshots()
    {
        // Declared before the setup, so the theme exists before the view is built and outlives it.
        Theme theme(std::make_unique<NoPreference>());
        LibrarySetup setup;
        MaterialLibraryView &view = setup.open();
        for (const auto &[appearance, mode] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            theme.apply(appearance);
            // Runs the event loop for a moment, so that events posted by the change of theme are
            // handled before the layouts settle.
            QTest::qWait(50);
            TestEnvironment::settleLayouts(); // restyled rows settle their layout before the picture
            const QString path = TestEnvironment::outputDir() + QStringLiteral("/material-library-%1.png").arg(mode);
            QVERIFY(view.grab().save(path));
            qInfo("saved %s", qPrintable(path));
        }
    }
};

MIRAVEL_TEST_MAIN(TestMaterialLibraryView, QApplication)
#include "tst_MaterialLibraryView.moc"
