/*
 * Checks the rules that read the state of generation work from page data and task receipts:
 * whether work runs, which task to display, when an unknown outcome counts as settled, how an
 * episode's analysis stands, and which version is the main or the playable one. Builders in the
 * anonymous namespace make both the inputs and the expected values, so a field the rule should
 * leave alone must come back unchanged. Slots that bear the name of a rule call it with a leading
 * ::, since the plain name would find the slot itself.
 */
#include "core/rules/Tasks.h"

#include "support/TestEnvironment.h"

#include <QTest>

#include <optional>

using OptionalJSON = std::optional<JSON>;
// Lets an optional be a table cell, so a row can tell "no receipt" from a receipt that holds junk.
Q_DECLARE_METATYPE(OptionalJSON)

namespace {

// Callers pass further keys in "more", never a second id or status.
JSON version(const QString &id, const QString &status, const QList<JSON::Member> &more = {})
{
    QList<JSON::Member> pairs = {{"id", JSON(id)}, {"status", JSON(status)}};
    pairs.append(more);
    return JSON::object(pairs);
}

// With no variants the key gets a default JSON value instead of an empty list.
JSON withVersions(const QList<JSON> &versions, const QList<JSON> &variants = {})
{
    return JSON::object({{"versions", JSON::list(versions)},
                         {"variants", variants.isEmpty() ? JSON() : JSON::list(variants)}});
}

// An empty type is stored as a default JSON value, while an empty versionId stays an empty text;
// the rows with an empty main id rely on that.
JSON mainVariant(const QString &versionId, const QString &type = QString())
{
    return JSON::object({{"isMain", true}, {"versionId", JSON(versionId)}, {"type", type.isEmpty() ? JSON() : JSON(type)}});
}

// Label and submission time are fixed, so an input and an expected receipt differ just in what a
// row spells out. An empty versionId becomes a default JSON value.
JSON receipt(const QString &status, const QString &versionId, const QList<JSON::Member> &more = {})
{
    QList<JSON::Member> pairs = {{"label", "分镜视频生成"},
                                 {"status", JSON(status)},
                                 {"submittedAt", 1700000000000},
                                 {"versionId", versionId.isEmpty() ? JSON() : JSON(versionId)}};
    pairs.append(more);
    return JSON::object(pairs);
}

// A JSON value read from service bytes, where a key may hold null.
JSON parsed(const char *text)
{
    return JSON::parse(QByteArray(text));
}

// Puts the episode statuses, the global status and the stage where the analysis rules look for
// them. An empty global word or stage becomes a default JSON value, and moreGlobal adds the words
// of other categories, such as props, beside "episodes".
JSON project(const QStringList &episodeStatuses, const QString &globalEpisodes, const QString &stage = QString(),
             const QList<JSON::Member> &moreGlobal = {})
{
    QList<JSON> episodes;
    for (const QString &status : episodeStatuses)
        episodes.append(JSON::object({{"status", JSON(status)}}));
    QList<JSON::Member> global = {{"episodes", globalEpisodes.isEmpty() ? JSON() : JSON(globalEpisodes)}};
    global.append(moreGlobal);
    return JSON::object({{"episodeList", JSON::object({{"list", JSON::list(episodes)}})},
                         {"globalStatus", JSON::object(global)},
                         {"stage", stage.isEmpty() ? JSON() : JSON(stage)}});
}

// An empty list of ids still gives a loaded page with no storyboards, which is not the same input
// as JSON::object(), a page without the storyboards key.
JSON storyboardsPage(const QStringList &ids)
{
    QList<JSON> list;
    for (const QString &id : ids)
        list.append(JSON::object({{"id", JSON(id)}}));
    return JSON::object({{"storyboards", JSON::object({{"list", JSON::list(list)}})}});
}

} // namespace

class TestTasks final : public QObject {
    Q_OBJECT

private slots:
    void generationInProgress_data()
    {
        QTest::addColumn<JSON>("item");
        QTest::addColumn<bool>("running");
        QTest::newRow("no versions") << JSON::object() << false;
        QTest::newRow("processing") << withVersions({version("a", "completed"), version("b", "processing")}) << true;
        // Pending counts as running once a task id is there; the two rows after this one show that
        // a missing or empty id does not.
        QTest::newRow("pending with task") << withVersions({version("a", "pending", {{"taskId", "t1"}})}) << true;
        QTest::newRow("pending without task") << withVersions({version("a", "pending")}) << false;
        QTest::newRow("pending with empty task") << withVersions({version("a", "pending", {{"taskId", ""}})}) << false;
        QTest::newRow("status words are case-sensitive") << withVersions({version("a", "Processing")}) << false;
        QTest::newRow("finished only") << withVersions({version("a", "completed"), version("b", "failed")}) << false;
        // A text where the list should be is read as no versions, even if the text is a running
        // status.
        QTest::newRow("versions not an array") << JSON::object({{"versions", "processing"}}) << false;
    }
    void generationInProgress()
    {
        QFETCH(JSON, item);
        QFETCH(bool, running);
        QCOMPARE(::generationInProgress(item), running);
    }

    void taskDisplay_data()
    {
        QTest::addColumn<OptionalJSON>("receipt");
        QTest::addColumn<JSON>("data");
        QTest::addColumn<OptionalJSON>("expected");

        const JSON processing = version("v1", "processing", {{"progress", 40}, {"error", ""}});
        // With no receipt the running version supplies the task: v0 is passed over, the general
        // label is used, and progress and error are copied, the empty error included.
        QTest::newRow("no receipt, running version")
            << OptionalJSON() << withVersions({version("v0", "completed"), processing})
            << OptionalJSON(JSON::object({{"label", "生成任务"},
                                          {"status", "processing"},
                                          {"versionId", "v1"},
                                          {"progress", 40},
                                          {"error", ""}}));
        QTest::newRow("no receipt, finished versions only")
            << OptionalJSON() << withVersions({version("v0", "completed"), version("v1", "failed")}) << OptionalJSON();
        QTest::newRow("no receipt, no data") << OptionalJSON() << JSON() << OptionalJSON();

        // Nothing on the page may change a receipt that is still being submitted, not even the
        // named version being completed.
        const JSON submitting = receipt("submitting", "v1");
        QTest::newRow("submitting receipt stays as it is")
            << OptionalJSON(submitting) << withVersions({version("v1", "completed")}) << OptionalJSON(submitting);

        // The named v1 is done, so the display moves on to the running v2 and takes its status, id
        // and progress. Label and submission time stay those of the receipt.
        QTest::newRow("named version completed while another runs")
            << OptionalJSON(receipt("pending", "v1"))
            << withVersions({version("v1", "completed"), version("v2", "processing", {{"progress", 10}})})
            << OptionalJSON(receipt("processing", "v2", {{"progress", 10}}));
        // With nothing running, the named version gives its status. It has no progress of its own,
        // so the 80 stays.
        QTest::newRow("named version completed, nothing running")
            << OptionalJSON(receipt("processing", "v1", {{"progress", 80}}))
            << withVersions({version("v1", "completed")})
            << OptionalJSON(receipt("completed", "v1", {{"progress", 80}}));
        // v2 has no task id and would not count as running by itself, but being named and still
        // waiting puts it ahead of v1.
        QTest::newRow("named version still waiting wins over a running one")
            << OptionalJSON(receipt("unknown", "v2"))
            << withVersions({version("v1", "processing"), version("v2", "pending")})
            << OptionalJSON(receipt("pending", "v2"));
        // The completed v1 is not taken in place of the missing v9, so the receipt stays unknown.
        QTest::newRow("named version missing, nothing running")
            << OptionalJSON(receipt("unknown", "v9")) << withVersions({version("v1", "completed")})
            << OptionalJSON(receipt("unknown", "v9"));
        QTest::newRow("receipt without version id follows the running version")
            << OptionalJSON(receipt("unknown", QString())) << withVersions({version("v1", "processing")})
            << OptionalJSON(receipt("processing", "v1"));
        // A key that holds null differs from an absent one: null takes away the 50, while the next
        // row, without the key, keeps it. The version's error replaces "old".
        QTest::newRow("null progress removes the receipt's progress")
            << OptionalJSON(receipt("processing", "v1", {{"progress", 50}, {"error", "old"}}))
            << JSON::object({{"versions", JSON::array({parsed(R"({"id":"v1","status":"failed","progress":null,"error":"boom"})")})}})
            << OptionalJSON(receipt("failed", "v1", {{"error", "boom"}}));
        QTest::newRow("version without progress keeps the receipt's")
            << OptionalJSON(receipt("processing", "v1", {{"progress", 50}, {"error", "old"}}))
            << withVersions({version("v1", "completed")})
            << OptionalJSON(receipt("completed", "v1", {{"progress", 50}, {"error", "old"}}));
        // The receipt's "pending" does not survive: a version that is found sets the status even
        // when it has none.
        QTest::newRow("version without status gives an empty status")
            << OptionalJSON(receipt("pending", "v1")) << withVersions({JSON::object({{"id", "v1"}})})
            << OptionalJSON(receipt("", "v1"));
        // Nothing can be kept from a receipt of the wrong kind, so the result has the version's
        // status and id but no label, unlike the case with no receipt.
        QTest::newRow("receipt that is not an object")
            << OptionalJSON(JSON("junk")) << withVersions({version("v1", "processing")})
            << OptionalJSON(JSON::object({{"status", "processing"}, {"versionId", "v1"}}));
    }
    void taskDisplay()
    {
        QFETCH(OptionalJSON, receipt);
        QFETCH(JSON, data);
        QFETCH(OptionalJSON, expected);
        QCOMPARE(::taskDisplay(receipt, data), expected);
    }

    void pendingWithoutTaskIsChosenWhenNamed()
    {
        // One page seen three ways: a pending version without a task id is not running, is chosen
        // when the receipt names it, and gives no task when there is no receipt.
        const JSON data = withVersions({version("v1", "pending")});
        QVERIFY(!::generationInProgress(data));
        QCOMPARE(::taskDisplay(receipt("unknown", "v1"), data), OptionalJSON(receipt("pending", "v1")));
        QCOMPARE(::taskDisplay(std::nullopt, data), OptionalJSON());
    }

    void materialProductionTask_data()
    {
        QTest::addColumn<JSON>("material");
        QTest::addColumn<OptionalJSON>("receipt");
        QTest::addColumn<JSON>("expected");

        const JSON may = version("a", "completed", {{"createdAt", "2024-05-01"}});
        const JSON april = version("b", "completed", {{"createdAt", "2024-04-30"}});
        QTest::newRow("latest by date text") << withVersions({may, april}) << OptionalJSON() << may;
        // As text "999" sorts after "1000", because 9 is greater than 1, so the smaller number
        // counts as the later one.
        const JSON n999 = version("a", "completed", {{"createdAt", 999}});
        const JSON n1000 = version("b", "failed", {{"createdAt", 1000}});
        QTest::newRow("creation times compare as text") << withVersions({n1000, n999}) << OptionalJSON() << n999;
        // A later version must have a greater key to replace the one held, so x stays.
        const JSON first = version("x", "completed", {{"createdAt", "2024"}});
        const JSON second = version("y", "completed", {{"createdAt", "2024"}});
        QTest::newRow("equal keys keep the earlier") << withVersions({first, second}) << OptionalJSON() << first;
        // Ids stand in for missing creation times and are compared as text too, so "9" beats "10".
        // "z" would beat both but is pending, hence not finished.
        const JSON byId = version("9", "completed");
        QTest::newRow("id when no creation time")
            << withVersions({version("10", "completed"), byId, version("z", "pending")}) << OptionalJSON() << byId;
        // Running work comes before finished versions: the result is then a task object and not
        // one of the versions.
        QTest::newRow("running version gives a task")
            << withVersions({may, version("c", "processing")}) << OptionalJSON()
            << JSON::object({{"label", "生成任务"}, {"status", "processing"}, {"versionId", "c"}});
        // A receipt's task also comes before the finished version.
        QTest::newRow("receipt gives its task")
            << withVersions({may}) << OptionalJSON(receipt("submitting", "")) << receipt("submitting", "");
        // A draft is not a finished version, but an image on the main one still counts as
        // completed. The result is then a bare status; without the image, as in the next row, it
        // is "unsubmitted".
        QTest::newRow("no finished version, main image")
            << withVersions({version("a", "draft", {{"imageUrl", "https://x/a.png"}})}, {mainVariant("a")})
            << OptionalJSON() << JSON::object({{"status", "completed"}});
        QTest::newRow("no finished version, no image")
            << withVersions({version("a", "draft")}, {mainVariant("a")}) << OptionalJSON()
            << JSON::object({{"status", "unsubmitted"}});
        QTest::newRow("nothing at all") << JSON::object() << OptionalJSON() << JSON::object({{"status", "unsubmitted"}});
    }
    void materialProductionTask()
    {
        QFETCH(JSON, material);
        QFETCH(OptionalJSON, receipt);
        QFETCH(JSON, expected);
        QCOMPARE(::materialProductionTask(material, receipt), expected);
    }

    void reconcileStoryboardExtraction_data()
    {
        QTest::addColumn<JSON>("receipt");
        QTest::addColumn<JSON>("data");
        QTest::addColumn<JSON>("expected");

        // Records that storyboard A existed before the extraction, so an id other than A shows
        // that the extraction made something.
        const JSON before = receipt("unknown", "", {{"beforeStoryboardIds", JSON::array({"A"})}, {"error", "请求超时"}});
        // B is not among the earlier ids, so the status becomes completed and the old error is
        // cleared.
        QTest::newRow("a new storyboard settles it")
            << before << storyboardsPage({"A", "B"}) << before.merging(QList<JSON::Member>{{"status", "completed"}, {"error", JSON()}});
        QTest::newRow("only the old storyboards") << before << storyboardsPage({"A"}) << before;
        // A storyboard without an id cannot be told from the earlier ones and proves nothing.
        QTest::newRow("new storyboard without id ignored") << before << storyboardsPage({"A", ""}) << before;
        // The number 7 and the text "7" name the same storyboard; compared by type, the old one
        // would look new.
        QTest::newRow("number ids read as text")
            << receipt("unknown", "", {{"beforeStoryboardIds", JSON::array({7})}}) << storyboardsPage({"7"})
            << receipt("unknown", "", {{"beforeStoryboardIds", JSON::array({7})}});
        // Without the earlier ids, A may be old or new, so the receipt gets the weaker
        // "results_available" and not "completed".
        const JSON noBefore = receipt("unknown", "", {{"error", "x"}});
        QTest::newRow("without the earlier ids")
            << noBefore << storyboardsPage({"A"}) << noBefore.merging(QList<JSON::Member>{{"status", "results_available"}, {"error", JSON()}});
        // Earlier ids that are not a list are treated like missing ones, although the text names
        // the very storyboard shown.
        const JSON badBefore = receipt("unknown", "", {{"beforeStoryboardIds", "A"}});
        QTest::newRow("earlier ids not an array")
            << badBefore << storyboardsPage({"A"}) << badBefore.merging(QList<JSON::Member>{{"status", "results_available"}});
        // A load error outweighs the list beside it: the storyboards are there but settle nothing.
        QTest::newRow("storyboards failed to load")
            << noBefore << storyboardsPage({"A"}).merging(QList<JSON::Member>{{"storyboardsError", "网络错误"}}) << noBefore;
        QTest::newRow("storyboards not loaded") << noBefore << JSON::object() << noBefore;
        QTest::newRow("no storyboards") << noBefore << storyboardsPage({}) << noBefore;
        // The receipt is touched just when its status is exactly "unknown"; here the storyboards
        // would otherwise settle it.
        QTest::newRow("receipt not unknown") << receipt("processing", "") << storyboardsPage({"A"}) << receipt("processing", "");
        QTest::newRow("status is case-sensitive") << receipt("Unknown", "") << storyboardsPage({"A"}) << receipt("Unknown", "");
    }
    void reconcileStoryboardExtraction()
    {
        QFETCH(JSON, receipt);
        QFETCH(JSON, data);
        QFETCH(JSON, expected);
        QCOMPARE(::reconcileStoryboardExtraction(receipt, data), expected);
    }

    // An unknown outcome is settled only by data of a read sent after it (numbered above its
    // "readsBefore"): shown work becomes the receipt's state, no work shown frees the next press,
    // and a page that could not read what the work would change settles nothing.
    void settlingUnknownOutcomes_data()
    {
        // Names the function the slot calls. The "no work" rule takes no page data, so its rows
        // fill that column with an empty object.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<JSON>("receipt");
        QTest::addColumn<JSON>("data");
        QTest::addColumn<int>("read");
        QTest::addColumn<JSON>("expected");

        // With readsBefore at 4, read 5 is late enough to settle it, while reads 3 and 4 are not.
        const JSON extraction = receipt("unknown", "", {{"beforeStoryboardIds", JSON::array({"A"})}, {"readsBefore", 4}});
        // Settling without a result keeps the status at unknown; the flag marks it as done with,
        // and readsBefore is dropped as no longer needed.
        const JSON settledExtraction =
            extraction.merging(QList<JSON::Member>{{"settled", true}, {"readsBefore", JSON()}});
        QTest::newRow("extraction, nothing new, read later") << "extraction" << extraction << storyboardsPage({"A"}) << 5
                                                             << settledExtraction;
        // The boundary case: a read with the same number as readsBefore does not count as later.
        QTest::newRow("extraction, nothing new, read earlier") << "extraction" << extraction << storyboardsPage({"A"})
                                                               << 4 << extraction;
        // Asked for before the answer, a list may hold storyboards made by anyone since the
        // page's list: only a later read tells what the extraction did.
        QTest::newRow("extraction, a new storyboard read earlier waits for a later read")
            << "extraction" << extraction << storyboardsPage({"A", "B"}) << 3 << extraction;
        // A result found gives a new status and no settled flag, since the flag is for outcomes
        // that stay unknown.
        QTest::newRow("extraction, a new storyboard read later")
            << "extraction" << extraction << storyboardsPage({"A", "B"}) << 5
            << extraction.merging(QList<JSON::Member>{{"status", "completed"}, {"readsBefore", JSON()}});
        // Without the list at the press, any storyboard may be an earlier one.
        const JSON unlisted = receipt("unknown", "", {{"error", "请求失败（HTTP 504）"}, {"readsBefore", 4}});
        // Built without error and readsBefore, so the comparison also checks that both are
        // removed.
        const JSON available = receipt("results_available", "");
        // The number of storyboards shown must not matter when the earlier ids are missing.
        // std::pair turns both literals into const char*, which gives the two entries one type and
        // fits the %s of addRow.
        for (const auto &[shown, ids] : {std::pair{"one storyboard", QStringList{"A"}},
                                         std::pair{"two storyboards", QStringList{"A", "B"}}}) {
            QTest::addRow("extraction without a list, %s read earlier", shown)
                << "extraction" << unlisted << storyboardsPage(ids) << 4 << unlisted;
            QTest::addRow("extraction without a list, %s read later", shown)
                << "extraction" << unlisted << storyboardsPage(ids) << 5 << available;
        }
        // A receipt without readsBefore has no limit to pass, so read 1 already settles it.
        QTest::newRow("extraction without a list, an earlier run's receipt")
            << "extraction" << receipt("unknown", "") << storyboardsPage({"A"}) << 1 << available;
        QTest::newRow("extraction, storyboards failed to load")
            << "extraction" << extraction
            << storyboardsPage({"A"}).merging(QList<JSON::Member>{{"storyboardsError", "网络错误"}}) << 5 << extraction;
        QTest::newRow("extraction, storyboards not loaded") << "extraction" << extraction << JSON::object() << 5
                                                            << extraction;
        // Settling again is harmless: read 9 shows nothing new, and the receipt comes back as it
        // was.
        QTest::newRow("extraction, settled stays") << "extraction" << settledExtraction << storyboardsPage({"A"}) << 9
                                                   << settledExtraction;

        const JSON analysis = receipt("unknown", "", {{"readsBefore", 4}});
        // The least page data on which the analysis counts as running.
        const JSON running = JSON::object({{"globalStatus", JSON::object({{"episodes", "processing"}})}});
        // An empty page shows no analysis at work, so the unknown outcome is settled and the next
        // press is free.
        QTest::newRow("analysis, pending read later") << "analysis" << analysis << JSON::object() << 5
                                                      << analysis.merging(QList<JSON::Member>{{"settled", true},
                                                                                              {"readsBefore", JSON()}});
        QTest::newRow("analysis, pending read earlier") << "analysis" << analysis << JSON::object() << 4 << analysis;
        // Work seen in a later read becomes the receipt's status, and no settled flag is set.
        QTest::newRow("analysis, running") << "analysis" << analysis << running << 5
                                           << analysis.merging(QList<JSON::Member>{{"status", "processing"},
                                                                                   {"readsBefore", JSON()}});
        // A known status is left alone even when the page shows no work.
        QTest::newRow("analysis, processing stays") << "analysis" << receipt("processing", "") << JSON::object() << 5
                                                    << receipt("processing", "");

        // Here the read number alone decides: 5 is past 4 and settles, 4 in the next row does not.
        QTest::newRow("no work, read later") << "no work" << analysis << JSON::object() << 5
                                             << analysis.merging(QList<JSON::Member>{{"settled", true},
                                                                                     {"readsBefore", JSON()}});
        QTest::newRow("no work, read earlier") << "no work" << analysis << JSON::object() << 4 << analysis;
        // There is no readsBefore to remove, so the flag is the only change.
        QTest::newRow("no work, an earlier run's receipt") << "no work" << receipt("unknown", "") << JSON::object() << 1
                                                           << receipt("unknown", "", {{"settled", true}});
        QTest::newRow("no work, a known outcome") << "no work" << receipt("failed", "") << JSON::object() << 5
                                                  << receipt("failed", "");
    }
    void settlingUnknownOutcomes()
    {
        QFETCH(QString, rule);
        QFETCH(JSON, receipt);
        QFETCH(JSON, data);
        QFETCH(int, read);
        QFETCH(JSON, expected);
        const quint64 number = quint64(read);
        // A rule word other than the first two falls through to settledWithoutWork, so a misspelt
        // word in a row would test that function without notice.
        const JSON settled = rule == u"extraction" ? ::settledStoryboardExtraction(receipt, data, number)
                             : rule == u"analysis" ? ::reconciledAnalysis(receipt, data, number)
                                                   : ::settledWithoutWork(receipt, number);
        QCOMPARE(settled, expected);
        // Checks the predicate on the rule's own result: an outcome is unsettled while its status
        // is unknown and the settled flag is not set. Known statuses therefore never count as
        // unsettled.
        QCOMPARE(::outcomeUnsettled(settled), expected.text(u"status") == u"unknown" && !expected.flag(u"settled"));
    }

    void episodeAnalysisStatus_data()
    {
        QTest::addColumn<JSON>("project");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("needsRefresh");
        // One running episode is enough for "processing", whatever the global word says.
        QTest::newRow("processing episode wins over global failed") << project({"completed", "processing"}, "failed") << "processing" << true;
        QTest::newRow("global failed") << project({"completed"}, "failed") << "failed" << false;
        // A global "completed" gives way to a failed episode, but not to a pending one, as the
        // next row shows.
        QTest::newRow("global completed, one failed episode") << project({"completed", "failed"}, "completed") << "failed" << false;
        QTest::newRow("global completed, episodes done") << project({"completed", "pending"}, "completed") << "completed" << false;
        QTest::newRow("global completed, no episodes") << project({}, "completed") << "completed" << false;
        QTest::newRow("global processing") << project({"completed"}, "processing") << "processing" << true;
        // Without a deciding global word the episodes decide once all of them have finished, and
        // one failure makes the whole failed. "queued" in the next row does not decide either.
        QTest::newRow("all episodes finished, one failed") << project({"completed", "failed"}, "") << "failed" << false;
        QTest::newRow("all episodes completed") << project({"completed"}, "queued") << "completed" << false;
        QTest::newRow("no episodes, global queued") << project({}, "queued") << "pending" << false;
        QTest::newRow("episode pending, global queued") << project({"pending"}, "queued", "analyzing") << "pending" << false;
        // With neither episodes nor a global word the stage tells that the analysis runs. In the
        // row before, the same stage has no effect beside a pending episode and a queued global
        // word.
        QTest::newRow("no episodes, analysing") << project({}, "", "analyzing") << "processing" << true;
        QTest::newRow("no episodes, other stage") << project({}, "", "draft") << "pending" << false;
        QTest::newRow("nothing at all") << JSON() << "pending" << false;
        // Refreshing depends on more than the status: the episodes are completed, but props are
        // still being worked on, so the page must be read again.
        QTest::newRow("props still processing")
            << project({"completed"}, "completed", "", {{"props", "processing"}}) << "completed" << true;
        QTest::newRow("roles still processing")
            << project({}, "queued", "", {{"roles", "processing"}, {"scenes", "completed"}}) << "pending" << true;
        QTest::newRow("category words are case-sensitive")
            << project({"completed"}, "completed", "", {{"scenes", "PROCESSING"}}) << "completed" << false;
    }
    void episodeAnalysisStatus()
    {
        QFETCH(JSON, project);
        QFETCH(QString, status);
        QFETCH(bool, needsRefresh);
        // Both rules run on the same project, which shows where a finished or pending status goes
        // together with a needed refresh.
        QCOMPARE(::episodeAnalysisStatus(project), status);
        QCOMPARE(::analysisNeedsRefresh(project), needsRefresh);
    }

    void mainVersion_data()
    {
        QTest::addColumn<JSON>("item");
        QTest::addColumn<JSON>("expected");
        const JSON draft = version("a", "draft");
        const JSON done = version("b", "completed");
        const JSON noId = JSON::object({{"status", "failed"}});
        QTest::newRow("named by the main variant") << withVersions({done, draft}, {mainVariant("a")}) << draft;
        // The text "true" counts as the flag, so this variant is the first main one and its "a"
        // wins over the later "b".
        QTest::newRow("first main variant counts")
            << withVersions({done, draft}, {JSON::object({{"isMain", "true"}, {"versionId", "a"}}), mainVariant("b")}) << draft;
        // A main id that matches no version does not end the search: the completed version is
        // taken, though the draft comes first in the list.
        QTest::newRow("missing version falls back to completed") << withVersions({draft, done}, {mainVariant("zz")}) << done;
        // An isMain of 0 is not set, so the variant's id is ignored.
        QTest::newRow("no main variant") << withVersions({draft, done}, {JSON::object({{"isMain", 0}, {"versionId", "a"}})}) << done;
        // An empty main id is compared like any other and meets the version without an id, so the
        // completed version before it is not used.
        QTest::newRow("empty main id matches a version without id") << withVersions({done, noId}, {mainVariant("")}) << noId;
        // With nothing to choose the result is an empty object, so callers get a JSON value in
        // every case.
        QTest::newRow("no completed version") << withVersions({draft}) << JSON::object();
        QTest::newRow("no versions, main variant") << withVersions({}, {mainVariant("a")}) << JSON::object();
    }
    void mainVersion()
    {
        QFETCH(JSON, item);
        QFETCH(JSON, expected);
        QCOMPARE(::mainVersion(item), expected);
    }

    void playableVideoVersion_data()
    {
        QTest::addColumn<JSON>("storyboard");
        QTest::addColumn<JSON>("expected");
        // This and the next three each fail one condition: an image type, a failed status, a
        // running status, a missing video url. Three of them do have a url, so a url alone is not
        // enough.
        const JSON still = version("img", "completed", {{"videoUrl", "https://x/a.mp4"}, {"type", "image"}});
        const JSON broken = version("bad", "failed", {{"videoUrl", "https://x/b.mp4"}});
        const JSON running = version("run", "processing", {{"videoUrl", "https://x/r.mp4"}});
        const JSON noVideo = version("nv", "completed");
        const JSON first = version("v1", "completed", {{"videoUrl", "https://x/1.mp4"}, {"type", "video"}});
        // Neither a type nor a known status is needed: the empty status here and "done" below
        // still leave a playable version.
        const JSON second = version("v2", "", {{"videoUrl", "https://x/2.mp4"}});
        const JSON noId = JSON::object({{"status", "done"}, {"videoUrl", "https://x/3.mp4"}});
        // The four unsuitable versions come first, so taking the first entry of the list would
        // fail.
        QTest::newRow("skips images, failures, running and empty video")
            << withVersions({still, broken, running, noVideo, first, second}) << first;
        // The main variant outweighs list order: v1 could be played too, but v2 is named.
        QTest::newRow("main video variant") << withVersions({first, second}, {mainVariant("v2", "video")}) << second;
        // An image variant does not end the search for the main one; the next main variant, of
        // type video, is used. mainVersion differs here and stops at the first main variant.
        QTest::newRow("main variant of another type is skipped")
            << withVersions({first, second}, {mainVariant("v2", "image"), mainVariant("v1", "video")}) << first;
        QTest::newRow("image main variant ignored") << withVersions({first, second}, {mainVariant("v2", "image")}) << first;
        // Being named as main does not make a running version playable, so the choice falls back
        // to the first one that is.
        QTest::newRow("main names a non-candidate") << withVersions({running, first}, {mainVariant("run", "video")}) << first;
        // As in mainVersion, an empty main id matches a version without an id, provided it can be
        // played.
        QTest::newRow("empty main id matches candidate without id")
            << withVersions({first, noId}, {mainVariant("", "video")}) << noId;
        // Neither version can be played, so even the one named as main is refused and the result
        // is an empty object.
        QTest::newRow("no candidates") << withVersions({still, broken}, {mainVariant("img", "video")}) << JSON::object();
    }
    void playableVideoVersion()
    {
        QFETCH(JSON, storyboard);
        QFETCH(JSON, expected);
        QCOMPARE(::playableVideoVersion(storyboard), expected);
    }
};

MIRAVEL_TEST_MAIN(TestTasks, QCoreApplication)
#include "tst_Tasks.moc"
