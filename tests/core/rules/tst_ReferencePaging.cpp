/*
 * Drives loadReferenceMaterials against a scripted page source and checks which pages it requests,
 * which rows it returns and which errors come out. A test fills a PageScript, wraps it with
 * fetchFrom and runs the coroutine to its end with runSync or runSyncError. The script is shared
 * between the test and the running fetches, so afterwards the test can read the recorded requests
 * from it.
 */
#include "core/rules/ReferencePaging.h"

#include "core/APIError.h"
#include "core/NetworkError.h"
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <chrono>
#include <memory>

namespace {

// A scripted service: the answer of each page by number, an optional failure on one page,
// and a record of every request.
struct PageScript {
    // Index 0 answers page 1. A page beyond the end gets an empty list without a total.
    QList<JSON> answers;
    // Pages count from 1, so the default 0 matches no page and nothing fails.
    int failingPage = 0;
    // Page number and page size, in the order of the calls.
    QList<std::pair<int, int>> requests;
};

// The pointer is taken by value so that the coroutine frame holds its own share; a reference could
// dangle once the coroutine is suspended.
QCoro::Task<JSON> servePage(std::shared_ptr<PageScript> script, int page, int pageSize)
{
    // Recorded before the wait and the failure check, so a request that fails is listed too.
    script->requests.append({page, pageSize});
    // Answer from the event loop, like a real request.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // Checked after the wait, so the error arrives from the event loop, just as an answer does.
    if (page == script->failingPage)
        throw NetworkError(NetworkError::networkConnectionLost);
    co_return script->answers.value(page - 1, JSON::object({{"list", JSON::array()}}));
}

ReferencePageFetch fetchFrom(const std::shared_ptr<PageScript> &script)
{
    // The lambda is a plain function that passes a copy of the pointer on, so the coroutine does
    // not depend on the lambda's captures staying alive.
    return [script](int page, int pageSize) { return servePage(script, page, pageSize); };
}

JSON row(const JSON &id, const QString &content = QString())
{
    // Empty content becomes a null name. The id is taken as JSON so that a test can give it as a
    // number or as text.
    return JSON::object({{"id", id}, {"name", content.isEmpty() ? JSON() : JSON(content)}});
}

// `count` rows with the ids m<first>, m<first+1>, …
QList<JSON> rowRange(int first, int count, const QString &content = QString())
{
    QList<JSON> rows;
    for (int i = first; i < first + count; ++i)
        rows.append(row(QStringLiteral("m%1").arg(i), content));
    return rows;
}

JSON pageOf(const QList<JSON> &rows, const JSON &total = JSON())
{
    JSON page = JSON::object({{"list", JSON::list(rows)}});
    // A null total leaves out the whole pagination object, which is how the tests express a
    // service that reports no total.
    if (!total.isNull())
        page.set(QStringLiteral("pagination"), JSON::object({{"total", total}}));
    return page;
}

QStringList idsOf(const JSON &result)
{
    QStringList ids;
    for (const JSON &row : result.rows(u"list"))
        ids.append(row.id());
    return ids;
}

QStringList idRange(int first, int count)
{
    QStringList ids;
    for (int i = first; i < first + count; ++i)
        ids.append(QStringLiteral("m%1").arg(i));
    return ids;
}

// Gives up with an empty list at the first request whose size is not 100. Callers expect at least
// page 1, so their comparison checks the page size as well: a request for page 1 with size 50
// yields {} instead of {1}.
QList<int> pagesRequested(const PageScript &script)
{
    QList<int> pages;
    for (const auto &[page, pageSize] : script.requests) {
        if (pageSize != 100)
            return {};
        pages.append(page);
    }
    return pages;
}

void expectPagingError(const std::exception_ptr &error)
{
    // A null pointer means that nothing was thrown; it must be caught here, because rethrowing a
    // null exception_ptr is undefined. A failed check returns from this helper only, and the
    // calling test goes on to its next line.
    QVERIFY(error);
    try {
        std::rethrow_exception(error);
    } catch (const APIError &apiError) {
        QCOMPARE(apiError.code(), -1);
        QCOMPARE(apiError.message(), QStringLiteral("素材分页未返回完整结果，请刷新重试"));
    } catch (...) {
        QFAIL("expected the paging error");
    }
}

} // namespace

class TestReferencePaging final : public QObject {
    Q_OBJECT

private slots:
    void shortFirstPageWithoutTotalIsTheWholeList()
    {
        auto script = std::make_shared<PageScript>();
        // 30 rows are fewer than the page size of 100, which marks the last page when there is no
        // total.
        script->answers = {pageOf(rowRange(0, 30))};
        const JSON result = runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), QList<int>({1}));
        QCOMPARE(idsOf(result), idRange(0, 30));
        QCOMPARE(result.keys(), QStringList({"list"}));
    }

    void walksPagesUntilTheTotalIsReached()
    {
        auto script = std::make_shared<PageScript>();
        // 100 + 100 + 50 rows reach the total of 250 on page 3, so page 4 is not requested.
        script->answers = {pageOf(rowRange(0, 100), 250), pageOf(rowRange(100, 100), 250),
                           pageOf(rowRange(200, 50), 250)};
        const JSON result = runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), QList<int>({1, 2, 3}));
        QCOMPARE(idsOf(result), idRange(0, 250));
    }

    void pageAddingNothingBeforeTheTotalFails()
    {
        auto script = std::make_shared<PageScript>();
        // After two pages 200 of 250 rows are there and the third brings none. The loader must
        // report this instead of returning a partial list.
        script->answers = {pageOf(rowRange(0, 100), 250), pageOf(rowRange(100, 100), 250), pageOf({}, 250)};
        expectPagingError(runSyncError(loadReferenceMaterials(fetchFrom(script))));
        QCOMPARE(pagesRequested(*script), QList<int>({1, 2, 3}));
    }

    void repeatedFullPageWithoutTotalFails()
    {
        auto script = std::make_shared<PageScript>();
        // A full page without a total calls for another one, but page 2 repeats the same 100 ids.
        // Without a stop on pages that add nothing, such a service could keep the loader going
        // forever.
        script->answers = {pageOf(rowRange(0, 100)), pageOf(rowRange(0, 100))};
        expectPagingError(runSyncError(loadReferenceMaterials(fetchFrom(script))));
        QCOMPARE(pagesRequested(*script), QList<int>({1, 2}));
    }

    void partlyRepeatedPageKeepsFirstPositionsWithLaterContent()
    {
        auto script = std::make_shared<PageScript>();
        // The pages hold m0 to m99, m50 to m149 and m150 to m159, so 100 + 50 + 10 = 160 ids
        // remain. Page 2 adds something new and is therefore no error, and the 10 rows of page 3
        // end the walk.
        script->answers = {pageOf(rowRange(0, 100, "old")), pageOf(rowRange(50, 100, "new")),
                           pageOf(rowRange(150, 10, "new"))};
        const JSON result = runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), QList<int>({1, 2, 3}));
        QCOMPARE(idsOf(result), idRange(0, 160));
        const QList<JSON> rows = result.rows(u"list");
        // m49 came on page 1 alone; m50 to m99 came twice and show the later content in their old
        // places.
        QCOMPARE(rows.at(49).text(u"name"), QStringLiteral("old"));
        QCOMPARE(rows.at(50).text(u"name"), QStringLiteral("new"));
        QCOMPARE(rows.at(99).text(u"name"), QStringLiteral("new"));
    }

    void totalReading_data()
    {
        // First page: 100 rows; second page: 10 more. A readable total of 100 ends after one page.
        QTest::addColumn<JSON>("total");
        // When the total can't be read, the full first page leads to page 2, whose 10 rows end the
        // walk.
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("number") << JSON(100) << QList<int>({1});
        QTest::newRow("text") << JSON("100") << QList<int>({1});
        QTest::newRow("signed text") << JSON("+100") << QList<int>({1});
        // The total is not rounded or cut to 100, and the text "100.0" is refused too although its
        // value is whole.
        QTest::newRow("fraction") << JSON(100.5) << QList<int>({1, 2});
        QTest::newRow("fraction text") << JSON("100.0") << QList<int>({1, 2});
        QTest::newRow("non-numeric text") << JSON("abc") << QList<int>({1, 2});
        // A leading blank makes the text unreadable, while the plus sign above is accepted.
        QTest::newRow("leading blank") << JSON(" 100") << QList<int>({1, 2});
        QTest::newRow("empty text") << JSON("") << QList<int>({1, 2});
        QTest::newRow("absent") << JSON() << QList<int>({1, 2});
    }
    void totalReading()
    {
        QFETCH(JSON, total);
        QFETCH(QList<int>, pages);
        auto script = std::make_shared<PageScript>();
        script->answers = {pageOf(rowRange(0, 100), total), pageOf(rowRange(100, 10), total)};
        runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), pages);
    }

    void totalOfZeroStopsAfterOnePage()
    {
        auto script = std::make_shared<PageScript>();
        // A total of 0 neither discards the rows that did arrive nor raises the paging error. The
        // row with the empty id is left out, which gives a and b.
        script->answers = {pageOf({row("a"), row(""), row("b")}, 0), pageOf(rowRange(0, 5))};
        const JSON result = runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), QList<int>({1}));
        QCOMPARE(idsOf(result), QStringList({"a", "b"}));
    }

    void rowsWithoutIdCountTowardAFullPage()
    {
        auto script = std::make_shared<PageScript>();
        QList<JSON> first = rowRange(0, 99);
        // The row without an id makes this page 100 rows long, so page 2 is requested. The row
        // itself is dropped, leaving 99 + 5 = 104.
        first.append(JSON::object({{"name", "no id"}}));
        script->answers = {pageOf(first), pageOf(rowRange(99, 5))};
        const JSON result = runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), QList<int>({1, 2}));
        QCOMPARE(idsOf(result), idRange(0, 104));
    }

    void elementsThatAreNotObjectsDoNotCount()
    {
        auto script = std::make_shared<PageScript>();
        QList<JSON> first = rowRange(0, 99);
        // A bare text is no row, so the page counts 99, is taken as short, and page 2 is not
        // requested.
        first.append(JSON("m99"));
        script->answers = {pageOf(first), pageOf(rowRange(99, 5))};
        const JSON result = runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), QList<int>({1}));
        QCOMPARE(idsOf(result), idRange(0, 99));
    }

    void numberAndTextIdAreOneMaterial()
    {
        auto script = std::make_shared<PageScript>();
        // The number 7 and the text "7" are the same key. The later row replaces the whole earlier
        // one, including the type of its id, but stays in front of x.
        script->answers = {pageOf({row(7, "number"), row("x"), row("7", "text")})};
        const JSON result = runSync(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(idsOf(result), QStringList({"7", "x"}));
        QCOMPARE(result.rows(u"list").first(), row("7", "text"));
    }

    void fetchFailureIsPassedOnUnchanged()
    {
        auto script = std::make_shared<PageScript>();
        script->answers = {pageOf(rowRange(0, 100), 250), pageOf(rowRange(100, 100), 250)};
        // Page 1 succeeds first, so this also shows that rows already loaded are not returned in
        // place of the error.
        script->failingPage = 2;
        const std::exception_ptr error = runSyncError(loadReferenceMaterials(fetchFrom(script)));
        QCOMPARE(pagesRequested(*script), QList<int>({1, 2}));
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const NetworkError &networkError) {
            // The enum value is cast because QCOMPARE needs both sides to have the same type.
            QCOMPARE(networkError.code(), int(NetworkError::networkConnectionLost));
        } catch (...) {
            QFAIL("expected the fetch's own error");
        }
    }
};

MIRAVEL_TEST_MAIN(TestReferencePaging, QCoreApplication)
#include "tst_ReferencePaging.moc"
