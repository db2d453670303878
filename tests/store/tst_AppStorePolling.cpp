/*
 * Checks when a page must keep polling, what a status refresh reads again, and how the data that
 * comes back settles the receipts of submitted work. A receipt is a JSON record kept under a key
 * built from team, route and request path. The tests save one directly or let a press leave it,
 * pass page data to the store, then look at the receipts, the polling answer or the requests the
 * loopback service recorded. A read takes its number from startRead() before it leaves, and
 * reconcileTasks() gets that number with the data, so a read that left too early cannot settle an
 * unconfirmed outcome. Test methods build their own Setup, so no fixture is shared between cases.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"

#include <QHash>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using Replies = QHash<QString, FakeReply>; // "path?query" -> answer

// These paths serve twice: as the request path the service sees and as the tail of the receipt key
// that Setup::key() or materialKey() builds. A changed path therefore changes which receipt a test
// saves or looks up.
const QString generate = QStringLiteral("workspace/materials/generate");
const QString generateVideo = QStringLiteral("workspace/storyboards/generate-video");
const QString extract = QStringLiteral("workspace/storyboards/extract");
const QString analyze = QStringLiteral("workspace/project/analyze");

// Requests that do not belong to the page under test. trace() leaves them out, and the held-read
// test lets them pass so that they cannot use up its single hold. A plain `models` request still
// counts as the page's own; it is noise only when its query mentions open-gen.
bool isBindingNoise(const RecordedRequest &request)
{
    const QString path = request.apiPath();
    return path.startsWith(u"workspace/open-gen/") || path == u"personal/assets/list"
        || path == u"order/payment/capabilities" || (path == u"models" && request.query.contains(u"open-gen"));
}

// Adds the question mark only when there is a query, so a key in Replies must be written the same
// way: "workspace/episodes" for a bare path, "workspace/materials/detail?materialId=m1" with a
// query. The query has to match exactly, including the order of its parameters.
QString requestKey(const RecordedRequest &request)
{
    return request.query.isEmpty() ? request.apiPath() : request.apiPath() + u'?' + request.query;
}

// Answers from the table and gives any request missing from it a successful {"ok": true}. Tests
// rely on that default: refreshDetailPages() scripts nothing and expects this very object in its
// results. The handler captures the table by value because it runs after the caller's temporary is
// gone.
void script(FakeService &service, const Replies &replies)
{
    service.onAny([replies](const RecordedRequest &request) {
        return replies.value(requestKey(request), FakeReply::envelope(JSON::object({{"ok", true}})));
    });
}

// The page requests in order, each as "path?query".
QString trace(const FakeService &service)
{
    // Keeps the order in which the service recorded the requests, so a comparison checks sequence
    // as well as content. No page request at all gives an empty string.
    QStringList lines;
    for (const RecordedRequest &request : service.requests()) {
        if (!isBindingNoise(request))
            lines << requestKey(request);
    }
    return lines.join(QStringLiteral("; "));
}

// The smallest version the store can follow: an id to match a receipt's versionId and a status to
// take over.
JSON version(const QString &id, const QString &status)
{
    return JSON::object({{"id", id}, {"status", status}});
}

// A library row. material("m1", "processing") holds one version with id "v-m1", the id that
// receipts following such a row must carry. Without a status the row has no `versions` field at
// all, so only a receipt can tell that work is under way for it.
JSON material(const QString &id, const QString &status = {})
{
    JSON row = JSON::object({{"id", id}});
    if (!status.isEmpty())
        row.set(QStringLiteral("versions"), JSON::array({version(QStringLiteral("v-") + id, status)}));
    return row;
}

// An episode page's data with one row per status. The rows share the id "s", since polling is
// judged here by the video status and not by which row it is. A null JSON in the list yields a
// video whose status is null.
JSON storyboards(const QList<JSON> &videoStatuses)
{
    QList<JSON> rows;
    for (const JSON &status : videoStatuses)
        rows << JSON::object({{"id", "s"}, {"video", JSON::object({{"status", status}})}});
    return JSON::object({{"storyboards", JSON::object({{"list", JSON::list(rows)}})}});
}

// A receipt submitted at 10, with `extra` merged over it. Passing {"submittedAt": 20} therefore
// makes a newer receipt, and passing {"settled": true} marks an unknown outcome that a read has
// already dealt with.
JSON receipt(const QString &status, const JSON &extra = JSON::object())
{
    return JSON::object({{"label", "任务"}, {"status", status}, {"submittedAt", 10}}).merging(extra);
}

// The routes share project p1, and those below the project share episode e2, so keys built from
// them differ only where the screens' scopes do. Receipts left through e9, e3 or e4 come from an
// episode other than the library's own.
const Route project(Screen::project, QStringLiteral("p1"));
const Route global(Screen::global, QStringLiteral("p1"));
const Route episode(Screen::episode, QStringLiteral("p1"), QStringLiteral("e2"));
const Route library(Screen::materials, QStringLiteral("p1"), QStringLiteral("e2"));
const Route materialPage(Screen::material, QStringLiteral("p1"), QStringLiteral("e2"), QStringLiteral("m3"));
const Route storyboardPage(Screen::storyboard, QStringLiteral("p1"), QStringLiteral("e2"), QStringLiteral("s4"));

// The key a generation of material `id` reached through episode `via` leaves.
QString materialKey(const QString &id, const QString &via = QStringLiteral("e9"))
{
    // Spells the key out instead of asking AppStore::scope(), with team 7 as Setup selects it.
    // materialKey("m2") gives "operation:7:p1:e9:m2:workspace/materials/generate". The default
    // episode e9 differs from the library route's e2, so a library page finds the receipt only by
    // project and material, not by its own episode.
    return QStringLiteral("operation:7:p1:%1:%2:").arg(via, id) + generate;
}

} // namespace

Q_DECLARE_METATYPE(Replies)

class TestAppStorePolling final : public QObject {
    Q_OBJECT

    struct Setup {
        // The fixture has to stay declared before the reference: members are initialised in
        // declaration order, and `store` is bound to an object the fixture holds.
        StoreFixture fixture{QStringLiteral("T")};
        AppStore &store = fixture.store();

        // The replies are in place before the team is selected, so a request caused by the
        // selection already finds its answer. Team "7" must agree with the one in key() and
        // materialKey(), or the saved receipts would lie under another team's keys.
        explicit Setup(const Replies &replies = {})
        {
            script(fixture.service(), replies);
            store.selectTeam(JSON::object({{"id", "7"}}));
        }
        // Puts a receipt in the store without a press, so a case can start from any state,
        // including ones a real request passes through only briefly, such as "submitting".
        void save(const QString &key, const JSON &value) { store.saveReceipt(key, value); }
        static QString key(const Route &route, const QString &path) { return AppStore::scope(route, "7") + path; }
    };

private slots:
    // The rows separate the two reasons to poll: work shown as running in the page's data, and a
    // receipt whose outcome is unknown. Which of them counts depends on the screen.
    void needsPolling_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<JSON>("data");
        QTest::addColumn<QString>("receiptKey"); // empty: no receipt
        QTest::addColumn<JSON>("stored");
        QTest::addColumn<bool>("expected");

        // A null value, used where no receipt is stored. The receiptKey column decides whether
        // anything is saved, so this value is never read as a receipt.
        const JSON none;
        const JSON analysing = JSON::object({{"globalStatus", JSON::object({{"episodes", "processing"}})}});
        const JSON rolesRunning = JSON::object({{"globalStatus", JSON::object({{"roles", "processing"}})}});
        const JSON running = JSON::object({{"versions", JSON::array({version("v1", "processing")})}});

        QTest::newRow("project analysing") << project << analysing << "" << none << true;
        QTest::newRow("global roles running") << global << rolesRunning << "" << none << true;
        // On a project page the receipt does not count by itself. The analysis has to show in
        // `globalStatus`, so a pending receipt with empty data gives no polling.
        QTest::newRow("project receipt alone") << project << JSON::object() << Setup::key(project, analyze)
                                               << receipt("pending") << false;
        // One pending video among finished ones is enough to keep the episode page polling.
        QTest::newRow("episode video pending") << episode << storyboards({"completed", "pending"}) << "" << none
                                               << true;
        QTest::newRow("episode video processing") << episode << storyboards({"processing"}) << "" << none << true;
        // Completed, failed and null all count as settled; a storyboard that never had a video
        // must not keep its page polling for ever.
        QTest::newRow("episode videos settled") << episode << storyboards({"completed", "failed", JSON()}) << ""
                                                << none << false;
        // Data alone shows nothing here. The unknown receipt keeps the page asking, because only a
        // later read can tell what became of the extraction.
        QTest::newRow("episode extraction unknown") << episode << JSON::object() << Setup::key(episode, extract)
                                                    << receipt("unknown") << true;
        // While the request is still being submitted its own answer will decide the outcome, so
        // polling has nothing to add yet.
        QTest::newRow("episode extraction submitting") << episode << JSON::object() << Setup::key(episode, extract)
                                                       << receipt("submitting") << false;
        // Row m2 has no version, and its receipt was left through e9 while the library is open in
        // e2. The page still polls, so receipts are matched to rows across episodes.
        QTest::newRow("library receipt unknown")
            << library << JSON::object({{"list", JSON::array({material("m1", "completed"), material("m2")})}})
            << materialKey("m2") << receipt("unknown") << true;
        QTest::newRow("library version running")
            << library << JSON::object({{"list", JSON::array({material("m1", "processing")})}}) << "" << none << true;
        // The row "x" is not an object and must be passed over without disturbing the answer for
        // the others.
        QTest::newRow("library settled")
            << library << JSON::object({{"list", JSON::array({material("m1", "completed"), "x"})}})
            << materialKey("m1") << receipt("failed") << false;
        QTest::newRow("material version running") << materialPage << running << "" << none << true;
        QTest::newRow("material task unknown") << materialPage << JSON::object()
                                               << Setup::key(materialPage, generate) << receipt("unknown") << true;
        QTest::newRow("storyboard submitting") << storyboardPage << JSON::object()
                                               << Setup::key(storyboardPage, generate) << receipt("submitting")
                                               << false;
        QTest::newRow("storyboard completed") << storyboardPage << JSON::object()
                                              << Setup::key(storyboardPage, generate) << receipt("completed") << false;
        // A read settled the unknown outcome, showing no work of it: nothing is left to wait for.
        const JSON settled = receipt("unknown", JSON::object({{"settled", true}}));
        // The four settled cases mirror the unknown ones: the status text is still "unknown", and
        // the `settled` flag alone turns polling off.
        QTest::newRow("episode extraction settled") << episode << JSON::object() << Setup::key(episode, extract)
                                                    << settled << false;
        QTest::newRow("library receipt settled")
            << library << JSON::object({{"list", JSON::array({material("m1", "completed"), material("m2")})}})
            << materialKey("m2") << settled << false;
        QTest::newRow("material task settled") << materialPage << JSON::object() << Setup::key(materialPage, generate)
                                               << settled << false;
        QTest::newRow("storyboard video settled") << storyboardPage << JSON::object()
                                                  << Setup::key(storyboardPage, generateVideo) << settled << false;
        // These two screens get data that makes a project or a material page poll, which shows
        // that the screen itself rules polling out.
        QTest::newRow("player never") << Route(Screen::player, "p1") << analysing << "" << none << false;
        QTest::newRow("profile never") << Route(Screen::profile) << running << "" << none << false;
    }

    void needsPolling()
    {
        QFETCH(Route, route);
        QFETCH(JSON, data);
        QFETCH(QString, receiptKey);
        QFETCH(JSON, stored);
        QFETCH(bool, expected);

        Setup setup;
        if (!receiptKey.isEmpty())
            setup.save(receiptKey, stored);
        // The store has reconciled nothing before this call, so the answer rests on the stored
        // receipt and the data passed in.
        QCOMPARE(setup.store.needsPolling(route, data), expected);
    }

    // A store that reconciled and polled a library page before answers the next poll as a store
    // that never saw it: what it keeps between polls follows every change of page and receipts.
    void libraryPollAnswersAsAFreshStore_data()
    {
        // The JSON objects in `before` and `saved` map receipt keys to receipts, which lets one
        // column carry several receipts or, as an empty object, none.
        QTest::addColumn<JSON>("before"); // receipts by key at the first poll
        QTest::addColumn<JSON>("first");  // the first page's list
        QTest::addColumn<JSON>("saved");  // receipts saved between the polls
        QTest::addColumn<JSON>("second"); // the second page's list; null: the first page itself

        const JSON none;
        const JSON nothing = JSON::object();
        // Both receipts have an outcome, so in the cases that start from them whatever runs later
        // comes from the change between the polls.
        const JSON settled = JSON::object({{materialKey("m1"), receipt("completed")}, {materialKey("m2"), receipt("failed")}});
        const JSON rows = JSON::array({material("m1"), material("m2", "completed"), material("m3"), "x"});
        const JSON newer = JSON::object({{"submittedAt", 20}});
        QTest::newRow("nothing changed") << settled << rows << nothing << none;
        // Parsing the serialized rows yields an equal list built separately, while the case above
        // passes the same page value again. Both have to give the fresh store's answer.
        QTest::newRow("the same page read again") << settled << rows << nothing << JSON::parse(rows.serialized());
        // Replaces the receipt under an existing key: m1 goes from completed at 10 to processing
        // at 20, while the page stays the same. An answer remembered for the page alone would miss
        // it.
        QTest::newRow("a receipt saved elsewhere")
            << settled << rows << JSON::object({{materialKey("m1"), receipt("processing", newer)}}) << none;
        // Adds a key instead of replacing one. Row m3 had no receipt at the first poll, so the
        // store must also notice receipts for rows it had found without any.
        QTest::newRow("a newer receipt through another episode")
            << settled << rows << JSON::object({{materialKey("m3", "e3"), receipt("unknown", newer)}}) << none;
        // The list keeps its length and ids, and only the status of m2's version changes.
        // Comparing ids or counts would not reveal it.
        QTest::newRow("a row read again runs")
            << settled << rows << nothing
            << JSON::array({material("m1"), material("m2", "processing"), material("m3"), "x"});
        // The new row m0 moves m1 from index 0 to 1 and the others likewise, so anything
        // remembered by position would be applied to the wrong material.
        QTest::newRow("older rows arrive on top")
            << settled << rows << nothing
            << JSON::array({material("m0", "processing"), material("m1"), material("m2", "completed"), material("m3"), "x"});
        QTest::newRow("rows leave") << settled << rows << nothing << JSON::array({material("m2", "completed")});
        // Material m1 fills rows 0 and 2, and the second of them is running. It also ends up with
        // two receipts, from e9 at 10 and from e4 at 20, so rows and receipts must be paired the
        // same way whether or not the page was seen before.
        QTest::newRow("a repeated material settles once")
            << JSON::object({{materialKey("m1"), receipt("unknown")}})
            << JSON::array({material("m1"), material("m2"), material("m1", "processing")})
            << JSON::object({{materialKey("m1", "e4"), receipt("unknown", newer)}}) << none;
        // The receipt follows version v-m1, which only the second of the two m1 rows holds. The
        // first row, without versions, must not hide it.
        QTest::newRow("a repeated material polled again")
            << JSON::object({{materialKey("m1"), receipt("pending", JSON::object({{"versionId", "v-m1"}}))}})
            << JSON::array({material("m1"), material("m1", "completed")}) << nothing << none;
        // The keys are ambiguous at their ends. Material m1 through e9 gives
        // "operation:7:p1:e9:m1:…" and material "e9:m1" through e2 gives
        // "operation:7:p1:e2:e9:m1:…", so both contain "e9:m1:" just before the path. Row "x:m1"
        // has no receipt and must not pick up either one. Matching by the tail of the key would
        // mix them up.
        QTest::newRow("ids that end alike")
            << JSON::object({{materialKey("m1"), receipt("completed")}, {materialKey("e9:m1", "e2"), receipt("completed")}})
            << JSON::array({material("m1"), material("e9:m1"), material("x:m1")})
            << JSON::object({{materialKey("m1"), receipt("unknown", newer)}})
            << JSON::array({material("m1"), material("e9:m1", "processing"), material("x:m1")});
    }

    void libraryPollAnswersAsAFreshStore()
    {
        QFETCH(JSON, before);
        QFETCH(JSON, first);
        QFETCH(JSON, saved);
        QFETCH(JSON, second);

        Setup polled;
        for (const auto &[key, value] : before.objectValue())
            polled.save(key, value);
        const JSON firstPage = JSON::object({{"list", first}});
        // Polling both before and after the reconciliation gives the store two chances to keep
        // something about this page, once with the receipts as saved and once with what the
        // reconciliation made of them.
        polled.store.needsPolling(library, firstPage);
        polled.store.reconcileTasks(library, firstPage, polled.store.startRead());
        polled.store.needsPolling(library, firstPage);
        // These receipts arrive after the store has seen the page, so whatever it kept is now out
        // of date.
        for (const auto &[key, value] : saved.objectValue())
            polled.save(key, value);

        // The fresh store starts from the receipts the polled one holds now, including changes its
        // first reconciliation made. The two can then differ only in what the polled store
        // remembers. The saved receipts carry no `readsBefore`, so the read numbers of the two
        // stores need not agree.
        Setup fresh;
        const QMap<QString, JSON> now = polled.store.receipts();
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            fresh.save(it.key(), it.value());
        const JSON secondPage = second.isNull() ? firstPage : JSON::object({{"list", second}});
        // Compared before the second reconciliation too, because that call could refresh
        // remembered state and so cover up a stale answer.
        QCOMPARE(polled.store.needsPolling(library, secondPage), fresh.store.needsPolling(library, secondPage));
        polled.store.reconcileTasks(library, secondPage, polled.store.startRead());
        fresh.store.reconcileTasks(library, secondPage, fresh.store.startRead());
        QCOMPARE(polled.store.receipts(), fresh.store.receipts());
        QCOMPARE(polled.store.needsPolling(library, secondPage), fresh.store.needsPolling(library, secondPage));
        // Reconciling the same page once more must change nothing: the polled store has now done
        // it twice and the fresh store once, yet their receipts have to be equal.
        polled.store.reconcileTasks(library, secondPage, polled.store.startRead());
        QCOMPARE(polled.store.receipts(), fresh.store.receipts());
    }

    // A generation whose outcome is unconfirmed is settled only by data asked for after that
    // outcome: a read that left before the press answers with what was there before, and must not
    // let the next press charge again.
    void unconfirmedGenerationWaitsForALaterRead_data()
    {
        // In these rows `sentAgain` is the opposite of `readFirst`: a read that left before the
        // press leaves the button blocked, and one that left afterwards frees it. The kind of read
        // and the page it is for make no difference.
        QTest::addColumn<QString>("path");
        QTest::addColumn<Route>("pressed"); // the page the generation is sent from
        QTest::addColumn<Route>("read");    // the page whose data is read
        QTest::addColumn<bool>("poll");     // a status refresh, else a full load
        QTest::addColumn<bool>("readFirst"); // the read left before the press
        QTest::addColumn<bool>("sentAgain");

        QTest::newRow("video, poll sent before") << generateVideo << storyboardPage << storyboardPage << true << true
                                                 << false;
        QTest::newRow("video, full load sent before")
            << generateVideo << storyboardPage << storyboardPage << false << true << false;
        QTest::newRow("video, poll sent after") << generateVideo << storyboardPage << storyboardPage << true << false
                                                << true;
        QTest::newRow("video, full load sent after")
            << generateVideo << storyboardPage << storyboardPage << false << false << true;
        QTest::newRow("material, poll sent before") << generate << materialPage << materialPage << true << true << false;
        QTest::newRow("material, poll sent after") << generate << materialPage << materialPage << true << false << true;
        // The generation is pressed on the material's page but read through the library, whose
        // rows must be able to settle a receipt that belongs to another page.
        QTest::newRow("material, library loaded before") << generate << materialPage << library << false << true
                                                         << false;
        QTest::newRow("material, library loaded after") << generate << materialPage << library << false << false
                                                        << true;
    }

    void unconfirmedGenerationWaitsForALaterRead()
    {
        QFETCH(QString, path);
        QFETCH(Route, pressed);
        QFETCH(Route, read);
        QFETCH(bool, poll);
        QFETCH(bool, readFirst);
        QFETCH(bool, sentAgain);

        // Every read finds a finished version and nothing running; the generation's success
        // status comes with an answer that cannot be read.
        const JSON finished = JSON::array({version("v0", "completed")});
        // The item carries the pressed page's id, since a library row is matched to the receipt by
        // material id.
        const JSON item = JSON::object({{"id", pressed.item}, {"versions", finished}});
        // One answer fits both kinds of page: a detail page finds `versions` at the top, and a
        // library finds the same item inside `list`.
        const JSON answer = item.merging({{"list", JSON::array({item})}});
        Setup setup;
        FakeService &service = setup.fixture.service();
        // Shared between the test and the handler's copies, so that clearing it inside the handler
        // takes effect for later requests.
        const auto holdNext = std::make_shared<bool>(readFirst);
        service.onAny([holdNext, answer](const RecordedRequest &request) {
            if (request.method == "POST")
                return FakeReply::raw("<html>网关</html>", 200, "text/html");
            // Holds just the first page read. Clearing the flag lets the remaining requests of a
            // full load go through, and the noise check keeps a background request from being held
            // in place of the read.
            if (*holdNext && !isBindingNoise(request)) {
                *holdNext = false;
                return FakeReply::held();
            }
            return FakeReply::envelope(answer);
        });
        AppStore &store = setup.store;
        // Both presses use the same path and route, so the second meets the receipt the first one
        // left.
        const auto press = [&] { store.action(path, JSON::object(), pressed, JSON::object(), nullptr, {}); };
        const auto idle = [&] { return StoreFixture::waitFor([&] { return !store.busy(); }); };
        const auto posts = [&] { return service.requestsTo(path).size(); };
        const JSON old = JSON::object({{"versions", finished}, {"list", JSON::array({item})}});

        // Optional because the read starts at one of two places, before or after the press. Either
        // way the number is taken before the read starts.
        std::optional<quint64> number;
        std::optional<QCoro::Task<JSON>> reading;
        if (readFirst) {
            number = store.startRead();
            reading.emplace(poll ? store.refreshStatus(read, old) : store.load(read));
            // Waits until the service has the request in hand. Without this the press could
            // overtake the read, and the case would no longer show a read that left first.
            QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        }
        press();
        QVERIFY(idle());
        QCOMPARE(posts(), 1);
        // The unreadable success answer must leave the outcome open. If it were recorded as
        // failed, the second press would be allowed for another reason and the test would show
        // nothing.
        QCOMPARE(store.receipts().value(Setup::key(pressed, path)).text(u"status"), QStringLiteral("unknown"));
        if (readFirst) {
            // The early read gets its answer only now, after the outcome became unknown. It
            // arrives late but left early, and the departure is what has to count.
            service.release(FakeReply::envelope(answer));
        } else {
            number = store.startRead();
            reading.emplace(poll ? store.refreshStatus(read, old) : store.load(read));
        }
        const JSON data = runSync(std::move(*reading));
        // Passes the number taken when the read left. Calling startRead() here instead would make
        // the early read look like a later one and settle the receipt.
        store.reconcileTasks(read, data, *number);

        // Clears the first press's notice, so the text compared below can only come from the
        // second press.
        store.setNotice(std::nullopt);
        press();
        QVERIFY(idle());
        // With an early read the service still has one POST, because the second press was stopped
        // before it was sent. With a later read it has two.
        QCOMPARE(posts(), sentAgain ? 2 : 1);
        // A press sent again ends unknown too, and says so.
        const QString label = path == generate ? QStringLiteral("素材图片生成") : QStringLiteral("分镜视频生成");
        QCOMPARE(store.notice(), sentAgain ? label + QStringLiteral(" 结果尚未确认，请刷新查看")
                                           : QStringLiteral("生成任务已提交，请等待结果"));
    }

    // Library rows that could not settle an unconfirmed generation settle it when the same rows
    // come again from a later read.
    void libraryRowsReadAgainSettleAnUnconfirmedGeneration()
    {
        // `readsBefore` holds the number of the last read started before the outcome was lost.
        // With `early` stored there, data from read `early` cannot settle the receipt, and data
        // from the next read can.
        Setup setup;
        const quint64 early = setup.store.startRead();
        const JSON unconfirmed = receipt("unknown", JSON::object({{"readsBefore", JSON(qint64(early))}}));
        setup.save(materialKey("m1"), unconfirmed);
        const JSON page = JSON::object({{"list", JSON::array({material("m1", "completed"), material("m2")})}});

        setup.store.reconcileTasks(library, page, early);
        QCOMPARE(setup.store.receipts().value(materialKey("m1")), unconfirmed);
        QVERIFY(setup.store.needsPolling(library, page));
        // The same rows and the same number again still settle nothing. Repeating an early read
        // does not make it a later one.
        setup.store.reconcileTasks(library, page, early);
        QCOMPARE(setup.store.receipts().value(materialKey("m1")), unconfirmed);

        // Only the number differs from the calls above. The store may not skip the rows because it
        // has already seen them. Settling adds `settled` and removes `readsBefore`, which has no
        // further use.
        setup.store.reconcileTasks(library, page, setup.store.startRead());
        QCOMPARE(setup.store.receipts().value(materialKey("m1")), receipt("unknown", JSON::object({{"settled", true}})));
    }

    // An unknown storyboard extraction keeps its episode page polling until a read sent after the
    // answer settles it, with or without the list the page showed at the press.
    void extractionPollsUntilALaterRead_data()
    {
        // The ids listed at the press are what a later list is compared with. With ["s1"] stored,
        // a list of s1 and s2 shows a new storyboard and the extraction is completed, while s1
        // alone shows no work of it. Without stored ids nothing can be compared, so a later read
        // gives "results_available".
        QTest::addColumn<JSON>("before"); // the ids listed at the press; null: none
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("later");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("polls");

        const JSON list = JSON::array({"s1"});
        const JSON none;
        QTest::newRow("listed, nothing new, read earlier") << list << QStringList{"s1"} << false << "unknown" << true;
        // The status text stays "unknown" although polling stops: the receipt is settled without
        // the extraction being called a success.
        QTest::newRow("listed, nothing new, read later") << list << QStringList{"s1"} << true << "unknown" << false;
        QTest::newRow("listed, a new one, read earlier") << list << QStringList{"s1", "s2"} << false << "unknown"
                                                         << true;
        QTest::newRow("listed, a new one, read later") << list << QStringList{"s1", "s2"} << true << "completed"
                                                       << false;
        QTest::newRow("no list, read earlier") << none << QStringList{"s1"} << false << "unknown" << true;
        QTest::newRow("no list, read later") << none << QStringList{"s1"} << true << "results_available" << false;
    }

    void extractionPollsUntilALaterRead()
    {
        QFETCH(JSON, before);
        QFETCH(QStringList, listed);
        QFETCH(bool, later);
        QFETCH(QString, status);
        QFETCH(bool, polls);

        Setup setup;
        const quint64 early = setup.store.startRead();
        // Built as a lost answer leaves it, with the error text and the number of the last read
        // started before it.
        JSON unknown = receipt("unknown", JSON::object({{"error", "请求失败（HTTP 504）"}, {"readsBefore", JSON(qint64(early))}}));
        if (!before.isNull())
            unknown.set(QStringLiteral("beforeStoryboardIds"), before);
        const QString key = Setup::key(episode, extract);
        setup.save(key, unknown);
        QList<JSON> rows;
        for (const QString &id : listed)
            rows << material(id);
        const JSON page = JSON::object({{"storyboards", JSON::object({{"list", JSON::list(rows)}})}});

        // A later read gets a fresh number above `early`. The earlier one reuses `early`, which
        // the receipt already counts among the reads sent before.
        setup.store.reconcileTasks(episode, page, later ? setup.store.startRead() : early);
        QCOMPARE(setup.store.receipts().value(key).text(u"status"), status);
        QCOMPARE(setup.store.needsPolling(episode, page), polls);
        // Polling and the unconfirmed state must end together; otherwise the page would either
        // wait with nothing left to find out or stop while the outcome is still open.
        QCOMPARE(setup.store.outcomeUnconfirmed(episode, extract), polls);
    }

    // The raw body carries an explicit null for `gone`, which removes the old field, whereas
    // `projectModels`, absent from the answer, is kept. The new episode list replaces the old one:
    // e0 disappears, e1 comes in, and the entry "x" is dropped because it is not an object.
    void refreshProjectMerges()
    {
        Setup setup({{QStringLiteral("workspace/project/detail"),
                      FakeReply::raw(R"({"code":0,"message":"ok","data":{"name":"新","gone":null}})")},
                     {QStringLiteral("workspace/episodes"),
                      FakeReply::envelope(JSON::object({{"list", JSON::array({material("e1"), "x"})}}))}});
        const JSON old = JSON::object({{"name", "旧"},
                                       {"gone", 1},
                                       {"projectModels", JSON::object({{"list", JSON::array()}})},
                                       {"episodeList", JSON::object({{"list", JSON::array({material("e0")})}})}});
        const JSON data = runSync(setup.store.refreshStatus(global, old));
        QCOMPARE(trace(setup.fixture.service()), QStringLiteral("workspace/project/detail; workspace/episodes"));
        QCOMPARE(data, JSON::object({{"name", "新"},
                                     {"projectModels", JSON::object({{"list", JSON::array()}})},
                                     {"episodeList", JSON::object({{"list", JSON::array({material("e1")})}})}}));
    }

    void refreshMaterials_data()
    {
        QTest::addColumn<bool>("secondFails");
        // Only the second request is made to fail, so the first row has already been read
        // successfully when the refresh breaks off.
        QTest::newRow("both answer") << false;
        QTest::newRow("second fails") << true;
    }

    // Running rows are read again one by one, in list order; one failure fails it all.
    void refreshMaterials()
    {
        QFETCH(bool, secondFails);
        const JSON fresh1 = JSON::object({{"id", "m1"}, {"fresh", true}});
        const JSON fresh3 = JSON::object({{"id", "m3"}, {"fresh", true}});
        Setup setup({{QStringLiteral("workspace/materials/detail?materialId=m1"), FakeReply::envelope(fresh1)},
                     {QStringLiteral("workspace/materials/detail?materialId=m3"),
                      secondFails ? FakeReply::httpStatus(500) : FakeReply::envelope(fresh3)}});
        // m1 has no version, so this receipt is its one reason to be read again. m3 is read
        // because its version is processing.
        setup.save(materialKey("m1"), receipt("unknown"));
        const JSON old = JSON::object({{"list", JSON::array({material("m1"), material("m2", "completed"), 7,
                                                             material("m3", "processing")})},
                                       {"pagination", JSON::object({{"page", 2}})}});

        auto task = setup.store.refreshStatus(library, old);
        // The error reaches the caller instead of a list with m1 fresh and m3 stale, so a page
        // never mistakes a partial refresh for a complete one.
        if (secondFails) {
            QCOMPARE(describe(runSyncError(std::move(task))), QStringLiteral("请求失败（HTTP 500）"));
        } else {
            const JSON data = runSync(std::move(task));
            // Fresh rows take the places of the old ones, m2 keeps its old data and the number 7
            // is dropped. Fields beside the list, here the pagination, pass through unchanged.
            QCOMPARE(data, JSON::object({{"list", JSON::array({fresh1, material("m2", "completed"), fresh3})},
                                         {"pagination", JSON::object({{"page", 2}})}}));
        }
        // The same trace holds in both cases: m2 costs no request, and m1 is asked for before m3.
        QCOMPARE(trace(setup.fixture.service()),
                 QStringLiteral("workspace/materials/detail?materialId=m1; workspace/materials/detail?materialId=m3"));
    }

    // With nothing running the refresh sends no request, but it still returns a usable page: the
    // other fields stay and the row that is not an object is removed.
    void refreshMaterialsWithoutRunningRows()
    {
        Setup setup;
        const JSON old = JSON::object({{"list", JSON::array({material("m1", "completed"), "x"})}, {"k", 1}});
        const JSON data = runSync(setup.store.refreshStatus(library, old));
        QCOMPARE(trace(setup.fixture.service()), QString());
        QCOMPARE(data, JSON::object({{"list", JSON::array({material("m1", "completed")})}, {"k", 1}}));
    }

    void refreshDetailPages_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<JSON>("old");
        QTest::addColumn<QString>("expectedTrace");
        QTest::addColumn<JSON>("expected");

        const JSON models = JSON::object({{"list", JSON::array({"m"})}});
        const JSON references = JSON::object({{"list", JSON::array({material("a")})}});
        // Equals the default reply of script(), so these cases need no scripted answers.
        const JSON answer = JSON::object({{"ok", true}});
        // A detail refresh replaces the page's data, so `stale` goes. The models are carried over
        // from the old data because the detail request does not bring them.
        QTest::newRow("material") << materialPage << JSON::object({{"models", models}, {"stale", 1}})
                                  << "workspace/materials/detail?materialId=m3"
                                  << answer.merging({{"models", models}});
        // The old data is an array here, with no fields to carry over. The result still gets an
        // empty `models` object.
        QTest::newRow("material without models") << materialPage << JSON::array()
                                                  << "workspace/materials/detail?materialId=m3"
                                                  << answer.merging({{"models", JSON::object()}});
        QTest::newRow("storyboard")
            << storyboardPage
            << JSON::object({{"models", models}, {"availableMaterials", references}, {"stale", 1}})
            << "workspace/storyboards/detail?episodeId=e2&storyboardId=s4"
            << answer.merging({{"models", models}, {"availableMaterials", references}});
        // An earlier failure to load the models stays visible after the refresh: its text is
        // carried over next to an empty `models`.
        QTest::newRow("storyboard keeps errors")
            << storyboardPage
            << JSON::object({{"modelsError", "坏了"}, {"availableMaterials", references}})
            << "workspace/storyboards/detail?episodeId=e2&storyboardId=s4"
            << answer.merging({{"models", JSON::object()}, {"availableMaterials", references}, {"modelsError", "坏了"}});
        // An episode page has no shorter refresh. Both of its requests are sent again, and the old
        // `storyboards` value is replaced by the second answer.
        QTest::newRow("episode loads in full")
            << episode << JSON::object({{"storyboards", JSON::object()}})
            << "workspace/episodes/detail?episodeId=e2; workspace/storyboards?episodeId=e2"
            << answer.merging({{"storyboards", answer}});
    }

    void refreshDetailPages()
    {
        QFETCH(Route, route);
        QFETCH(JSON, old);
        QFETCH(QString, expectedTrace);
        QFETCH(JSON, expected);

        Setup setup;
        const JSON data = runSync(setup.store.refreshStatus(route, old));
        QCOMPARE(trace(setup.fixture.service()), expectedTrace);
        QCOMPARE(data, expected);
    }

    void reconcile_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("key");
        QTest::addColumn<JSON>("stored");
        QTest::addColumn<JSON>("data");
        QTest::addColumn<JSON>("expected"); // null: unchanged

        const JSON none;
        // Left without `settled` or `readsBefore`, so any read may settle it. The stored ids
        // decide which way it goes.
        const JSON unknownExtraction = receipt("unknown", JSON::object({{"error", "超时"},
                                                                        {"beforeStoryboardIds", JSON::array({"s1"})}}));
        const JSON listed = JSON::object({{"storyboards", JSON::object({{"list", JSON::array({material("s1"),
                                                                                               material("s2")})}})}});
        // Empty data says nothing about the analysis, so the receipt must stay at processing and
        // not be taken for finished.
        QTest::newRow("analysis pending ignored") << project << Setup::key(project, analyze) << receipt("processing")
                                                  << JSON::object() << none;
        // The receipt lies under the project page's key and is settled from the global page, since
        // both show the same analysis.
        QTest::newRow("analysis settles")
            << global << Setup::key(project, analyze) << receipt("processing")
            << JSON::object({{"globalStatus", JSON::object({{"episodes", "completed"}})}}) << receipt("completed");
        // s2 is missing from the stored ["s1"], so it counts as the extraction's work. The receipt
        // becomes completed and loses its error, while the stored ids remain.
        QTest::newRow("extraction settles") << episode << Setup::key(episode, extract) << unknownExtraction << listed
                                            << receipt("completed", JSON::object({{"beforeStoryboardIds",
                                                                                   JSON::array({"s1"})}}));
        // The list shows no work of the unknown extraction: it no longer holds back the next one.
        QTest::newRow("extraction nothing new")
            << episode << Setup::key(episode, extract) << unknownExtraction
            << JSON::object({{"storyboards", JSON::object({{"list", JSON::array({material("s1")})}})}})
            << unknownExtraction.merging({{"settled", true}});
        // A pending receipt without a versionId does not take over a running version, although v1
        // is there. An unknown one does, as the next case shows.
        QTest::newRow("generation without version")
            << materialPage << Setup::key(materialPage, generate) << receipt("pending")
            << JSON::object({{"versions", JSON::array({version("v1", "processing")})}}) << none;
        // Data read after a generation's outcome was lost settles it: a running version is the
        // one it follows; with none it no longer holds back a new generation.
        QTest::newRow("unknown generation finds its running version")
            << materialPage << Setup::key(materialPage, generate) << receipt("unknown", JSON::object({{"error", "断开"}}))
            << JSON::object({{"versions", JSON::array({version("v0", "completed"), version("v1", "processing")})}})
            << receipt("processing", JSON::object({{"versionId", "v1"}, {"error", "断开"}}));
        QTest::newRow("unknown video without a running version")
            << storyboardPage << Setup::key(storyboardPage, generateVideo) << receipt("unknown")
            << JSON::object({{"versions", JSON::array({version("v0", "completed")})}})
            << receipt("unknown", JSON::object({{"settled", true}}));
        // Data without any versions must not undo an earlier settlement or cause it to be written
        // again.
        QTest::newRow("settled stays")
            << storyboardPage << Setup::key(storyboardPage, generateVideo)
            << receipt("unknown", JSON::object({{"settled", true}})) << JSON::object() << none;
        QTest::newRow("library settles an unknown generation")
            << library << materialKey("m1") << receipt("unknown")
            << JSON::object({{"list", JSON::array({material("m1", "completed")})}})
            << receipt("unknown", JSON::object({{"settled", true}}));
        QTest::newRow("generation follows its version")
            << materialPage << Setup::key(materialPage, generate)
            << receipt("pending", JSON::object({{"versionId", "v1"}}))
            << JSON::object({{"versions", JSON::array({version("v1", "completed")})}})
            << receipt("completed", JSON::object({{"versionId", "v1"}}));
        // The route is material m4 and the receipt belongs to m3. The matching version id v1 is
        // not enough; the scope has to match as well.
        QTest::newRow("other scope untouched")
            << Route(Screen::material, "p1", "e2", "m4") << Setup::key(materialPage, generate)
            << receipt("pending", JSON::object({{"versionId", "v1"}}))
            << JSON::object({{"versions", JSON::array({version("v1", "completed")})}}) << none;
        // The row's running version v-m1 is written into the receipt, so later reads can follow
        // that version by its id.
        QTest::newRow("library stores running version")
            << library << materialKey("m1") << receipt("unknown")
            << JSON::object({{"list", JSON::array({material("m1", "processing")})}})
            << receipt("processing", JSON::object({{"versionId", "v-m1"}}));
        // A library page looks at the receipts of its rows. An extraction receipt under the
        // library's own scope stays as it is, even though the data lists a new storyboard.
        QTest::newRow("library skips own scope")
            << library << Setup::key(library, extract) << unknownExtraction << listed << none;
    }

    void reconcile()
    {
        QFETCH(Route, route);
        QFETCH(QString, key);
        QFETCH(JSON, stored);
        QFETCH(JSON, data);
        QFETCH(JSON, expected);

        Setup setup;
        // Saved before the marker is set, because saving a receipt may write the preference itself
        // and would then overwrite a marker placed earlier.
        setup.save(key, stored);
        // A marker shows whether the preference was written again.
        setup.fixture.settings().setValue(QStringLiteral("operations"), QByteArrayLiteral("marker"));
        setup.store.reconcileTasks(route, data, setup.store.startRead());

        // The preference may still hold the marker at this point, so the receipts compared here
        // are the ones the store keeps in memory.
        QCOMPARE(setup.store.receipts().value(key), expected.isNull() ? stored : expected);
        // The marker must survive exactly when the receipt is unchanged. A changed receipt has to
        // be written so that it outlasts a restart, and a poll that changes nothing should cost no
        // write.
        QCOMPARE(setup.fixture.settings().value(QStringLiteral("operations")).toByteArray() == "marker",
                 expected.isNull());
    }
};

// A QCoreApplication is enough: the waits and coroutines need an event loop, and nothing here
// opens a window.
MIRAVEL_TEST_MAIN(TestAppStorePolling, QCoreApplication)
#include "tst_AppStorePolling.moc"
