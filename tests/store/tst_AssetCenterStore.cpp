/*
 * Drives the asset list store against a scripted fake service and checks both the requests it
 * sends and the rows, totals and errors it then exposes. A fixture signed in with token T owns the
 * service and the store, and a test scripts its replies, binds a team, then spins the event loop
 * until loading ends. Replies given with enqueue are used once, in order, while one given with on
 * answers the requests left over. Request counts matter as much as the rows, since they show that
 * repeated, finished or unbound calls stay silent.
 */
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AssetCenterStore.h"

#include <QTest>

namespace {

const QString listPath = QStringLiteral("personal/assets/list");

// Duplicates and empty ids are kept, so a test can hand the store exactly the rows it has to
// filter: b, c and two empty ids give four rows.
JSON rows(std::initializer_list<const char *> ids)
{
    QList<JSON> list;
    for (const char *id : ids)
        list.append(JSON::object({{"id", id}}));
    return JSON::list(list);
}

// The total is fixed at 31, one more than a page of 30, so page 1 leaves more to load and page 2
// ends the list. Extra fields are merged into the data object beside the assets, which is how a
// test adds folders.
FakeReply page(const JSON &assets, const JSON &extra = JSON::object())
{
    return FakeReply::envelope(
        JSON::object({{"assets", assets}, {"pagination", JSON::object({{"total", 31}})}}).merging(extra));
}

QStringList ids(const QList<JSON> &list)
{
    QStringList out;
    for (const JSON &row : list)
        out.append(row.id());
    return out;
}

// Useful only after a call that raises loading before it returns, because the condition already
// holds on a store that has not started. The first test checks that bind does so.
bool idle(AssetCenterStore &store)
{
    return StoreFixture::waitFor([&] { return !store.loading(); });
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Every test builds its own fixture, so no replies or store state carry over.
class TestAssetCenterStore final : public QObject {
    Q_OBJECT

private slots:
    void bindRequestsTheFirstPage_data()
    {
        QTest::addColumn<JSON>("pagination");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("more") << JSON::object({{"total", 31}}) << qint64(31) << true;
        // The total arrives as text here and must still be read as a number. One page of 30 covers
        // 30 rows, so nothing is left.
        QTest::newRow("exactly one page") << JSON::object({{"total", "30"}}) << qint64(30) << false;
        // Without pagination the total falls back to the rows kept after duplicates are dropped:
        // x, y, x gives 2.
        QTest::newRow("no pagination") << JSON() << qint64(2) << false;
    }

    void bindRequestsTheFirstPage()
    {
        QFETCH(JSON, pagination);
        QFETCH(qint64, total);
        QFETCH(bool, hasMore);
        StoreFixture fixture(QStringLiteral("T"));
        const JSON assets = JSON::array({JSON::object({{"id", "x"}}), JSON::object({{"id", "y"}}),
                                         JSON::object({{"id", "x"}})});
        fixture.service().on("GET", QStringLiteral("personal/assets/list"),
                             FakeReply::envelope(JSON::object({{"assets", assets},
                                                               {"folders", JSON::array({JSON::object({{"id", "f"}})})},
                                                               {"pagination", pagination}})));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        // Loading has to be raised inside bind, before the event loop runs, or the wait below
        // would end at once.
        QVERIFY(store.loading());
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        const auto requests = fixture.service().requestsTo(QStringLiteral("personal/assets/list"));
        QCOMPARE(requests.size(), 1);
        // The whole string is compared, so parameter order counts. An unset keyword or folder is
        // left out, not sent empty.
        QCOMPARE(requests.first().query, QStringLiteral("order=desc&page=1&pageSize=30&type=image"));
        QCOMPARE(requests.first().header("i-team-id"), QByteArray("7"));
        QCOMPARE(store.assets().size(), 2);
        QCOMPARE(store.folders().size(), 1);
        QCOMPARE(store.total(), total);
        QCOMPARE(store.hasMore(), hasMore);

        // Binding the same team again keeps the list and sends nothing. An empty team clears rows,
        // folders and total at once, also without a request.
        store.bind(QStringLiteral("7"));
        QVERIFY(!store.loading());
        store.bind(QString());
        QVERIFY(store.assets().isEmpty());
        QVERIFY(store.folders().isEmpty());
        QCOMPARE(store.total(), 0);
        // Gives a stray request time to arrive before the count is taken.
        QTest::qWait(30);
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("personal/assets/list")).size(), 1);
    }

    void expiredSessionSignsOut()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().on("GET", QStringLiteral("personal/assets/list"), FakeReply::httpStatus(401));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        // Waits for the token, not for loading, because the 401 has to travel from this store to
        // the app store, whose sign-out then unbinds the team here.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.store().token().isEmpty(); }));
        QCOMPARE(store.team(), QString());
        // Checked before the comparison, since two absent errors would also be equal.
        QVERIFY(store.error().has_value());
        QCOMPARE(store.error(), fixture.store().error());
        QVERIFY(!store.loading());
    }

    // Page 2 appends only new ids and never touches the folders; the end of the list stops paging.
    void laterPagesAppend()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().enqueue("GET", listPath,
                                  page(rows({"a", "b"}), JSON::object({{"folders", rows({"f1"})}})));
        // The repeated b is dropped and the two empty ids collapse into one, so four rows add only
        // c and one empty id.
        fixture.service().enqueue("GET", listPath,
                                  page(rows({"b", "c", "", ""}), JSON::object({{"folders", rows({"f2"})}})));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        QVERIFY(idle(store));
        // Paging is counted in pages and not in rows held: 1 × 30 is below 31 although only two
        // rows came.
        QVERIFY(store.hasMore());
        store.load();
        store.load(); // one request at a time
        QVERIFY(idle(store));
        QCOMPARE(ids(store.assets()), (QStringList{"a", "b", "c", ""}));
        QCOMPARE(ids(store.folders()), QStringList{"f1"});
        QCOMPARE(store.hasMore(), false); // 2 × 30 ≥ 31
        store.load();
        QTest::qWait(20);
        const auto requests = fixture.service().requestsTo(listPath);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].query, QStringLiteral("order=desc&page=2&pageSize=30&type=image"));
    }

    void queryFollowsTheFilters_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<std::optional<JSON>>("folder");
        QTest::addColumn<QString>("query");
        QTest::newRow("keyword") << QStringLiteral("猫") << std::optional<JSON>()
                                 << QStringLiteral("keyword=猫&order=desc&page=1&pageSize=30&type=image");
        QTest::newRow("folder") << QString() << std::optional(JSON::object({{"id", 12}}))
                                << QStringLiteral("folderId=12&order=desc&page=1&pageSize=30&type=image");
        // An object without an id still counts as a chosen folder and sends an empty folderId,
        // whereas no folder at all leaves the parameter out.
        QTest::newRow("folder without id is still sent") << QString() << std::optional(JSON::object())
                                                         << QStringLiteral("folderId=&order=desc&page=1&pageSize=30&type=image");
    }

    void queryFollowsTheFilters()
    {
        QFETCH(QString, keyword);
        QFETCH(std::optional<JSON>, folder);
        QFETCH(QString, query);
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().on("GET", listPath, page(rows({"a"})));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        QVERIFY(idle(store));
        // Drops the request made by bind, so the one counted below belongs to the refresh.
        fixture.service().clearRequests();
        // Neither setter may send by itself; a request from either would raise the count above
        // one.
        store.setKeyword(keyword);
        store.setFolder(folder);
        store.refresh();
        QVERIFY(idle(store));
        const auto requests = fixture.service().requestsTo(listPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].query, query);
    }

    // A new type drops the folder, keeps the keyword and starts again; the same type does nothing.
    void filterStartsAgain()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().on("GET", listPath, page(rows({"a"})));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        QVERIFY(idle(store));
        store.setKeyword(QStringLiteral("k"));
        store.setFolder(JSON::object({{"id", "f"}}));
        fixture.service().clearRequests();
        // The store starts with type image, as the query after bind shows, so this is the same
        // type.
        store.filter(QStringLiteral("image"));
        QCOMPARE(store.loading(), false);
        store.filter(QStringLiteral("video"));
        QVERIFY(idle(store));
        const auto requests = fixture.service().requestsTo(listPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].query, QStringLiteral("keyword=k&order=desc&page=1&pageSize=30&type=video"));
        QCOMPARE(store.folder(), std::nullopt);
    }

    // Two quick refreshes: the first request is abandoned and its late answer never applied.
    void onlyTheLatestRefreshApplies()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().enqueue("GET", listPath, FakeReply::held());
        fixture.service().on("GET", listPath, page(rows({"new"})));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        // The first request must have taken the held reply before the refresh starts; otherwise
        // the refresh could receive it and never finish.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        store.refresh();
        QVERIFY(idle(store));
        QCOMPARE(ids(store.assets()), QStringList{"new"});
        fixture.service().releaseAll(page(rows({"old"})));
        // An ignored answer gives no signal to wait for, so a fixed pause lets it arrive.
        QTest::qWait(50);
        QCOMPARE(ids(store.assets()), QStringList{"new"});
        QVERIFY(!store.loading());
        // Abandoning the first request must not show up as an error.
        QCOMPARE(store.error(), std::nullopt);
    }

    // A failed page keeps what was loaded and the next load asks for the same page again.
    void failedPageIsRetried()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().enqueue("GET", listPath, page(rows({"a"})));
        fixture.service().enqueue("GET", listPath, FakeReply::httpStatus(500));
        fixture.service().enqueue("GET", listPath, page(rows({"b"})));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        QVERIFY(idle(store));
        store.load();
        QVERIFY(idle(store));
        // The failure ends loading and sets an error but does not advance the page, so requests
        // two and three both ask for page 2. The next success clears the error.
        QVERIFY(store.error().has_value());
        QCOMPARE(ids(store.assets()), QStringList{"a"});
        QVERIFY(store.hasMore());
        store.load();
        QVERIFY(idle(store));
        QCOMPARE(store.error(), std::nullopt);
        QCOMPARE(ids(store.assets()), (QStringList{"a", "b"}));
        const auto requests = fixture.service().requestsTo(listPath);
        QCOMPARE(requests.size(), 3);
        QVERIFY(requests[1].query.contains(QStringLiteral("page=2")));
        QVERIFY(requests[2].query.contains(QStringLiteral("page=2")));
        // A 500 leaves the session alone, unlike the 401 above.
        QVERIFY(fixture.store().token() == QStringLiteral("T"));
    }

    // An unbound store sends nothing whatever is asked of it.
    void unboundSendsNothing()
    {
        StoreFixture fixture(QStringLiteral("T"));
        AssetCenterStore &store = *fixture.store().assets();
        // No team has been bound, so all three calls must return without raising loading, even the
        // change of type.
        store.load();
        store.refresh();
        store.filter(QStringLiteral("video"));
        QTest::qWait(20);
        QVERIFY(fixture.service().requestsTo(listPath).isEmpty());
        QVERIFY(!store.loading());
    }
};

MIRAVEL_TEST_MAIN(TestAssetCenterStore, QCoreApplication)
#include "tst_AssetCenterStore.moc"
