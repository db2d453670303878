/*
 * Interprets the status of generation, extraction and analysis work by combining the client's
 * receipts with versions read from the service. taskDisplay picks the version a receipt follows
 * and merges the two; the settling functions use the number of a read to decide whether its data
 * may resolve an "unknown" receipt. Receipts are values: each function returns a changed copy or
 * the original, and the caller has to store the result. A receipt thus goes from "submitting" to a
 * version's status, or from "unknown" to a found result or a "settled" mark.
 */
#include "Tasks.h"

#include <QSet>

#include <algorithm>

namespace {

// "processing" is enough alone, but "pending" counts only with a task id; a pending version
// without one does not make its item busy.
bool isRunning(const JSON &version)
{
    const QString status = version.text(u"status");
    return status == u"processing" || (status == u"pending" && !version.text(u"taskId").isEmpty());
}

std::optional<JSON> firstWhere(const QList<JSON> &rows, const std::function<bool(const JSON &)> &test)
{
    for (const JSON &row : rows) {
        if (test(row))
            return row;
    }
    return std::nullopt;
}

std::optional<JSON> versionWithId(const QList<JSON> &versions, const QString &id)
{
    return firstWhere(versions, [&](const JSON &version) { return version.id() == id; });
}

// The version a receipt follows: the one it names while that is still waiting or running,
// else whatever is running now, else the one it names in whatever state.
std::optional<JSON> chosenVersion(const QString &versionId, const QList<JSON> &versions)
{
    // An empty id must not be looked up, as it would match a version that has no id.
    const std::optional<JSON> matched =
        versionId.isEmpty() ? std::nullopt : versionWithId(versions, versionId);
    if (matched) {
        const QString status = matched->text(u"status");
        if (status == u"pending" || status == u"processing")
            return matched;
    }
    // If the receipt names a completed v1 while v2 is processing, v2 is followed; once v2
    // finishes, the receipt's own v1 is returned again.
    if (std::optional<JSON> running = firstWhere(versions, isRunning))
        return running;
    return matched;
}

// Copies a key the version holds; a null there clears the task's old value.
void carryOver(JSON &task, const JSON &version, const QString &key)
{
    // A key the version lacks is left alone, so the task keeps the receipt's earlier value.
    if (version.has(key))
        task.set(key, version[key]);
}

// A version without a creation time sorts by its id. Keys compare as text in code-point order
// (UTF-16 order would misplace characters beyond the basic plane).
QList<uint> finishOrderKey(const JSON &version)
{
    const QString created = version.text(u"createdAt");
    return (created.isEmpty() ? version.id() : created).toUcs4();
}

// The version id of the first main variant (of video type only, when asked); an empty id is
// still a main variant's id.
std::optional<QString> mainVariantVersionId(const JSON &item, bool videoOnly)
{
    for (const JSON &variant : item.rows(u"variants")) {
        if (variant.flag(u"isMain") && (!videoOnly || variant.text(u"type") == u"video"))
            return variant.text(u"versionId");
    }
    return std::nullopt;
}

bool isFinishedStatus(const QString &status)
{
    return status == u"completed" || status == u"failed";
}

// An "unknown" generation receipt that no read has settled yet.
bool isUnsettled(const JSON &receipt)
{
    // A receipt that already names a version is not unsettled, since its outcome can be read from
    // that version.
    return receipt.text(u"status") == u"unknown" && receipt.text(u"versionId").isEmpty() && !receipt.flag(u"settled");
}

} // namespace

JSON submittedReceipt(const QString &label, qint64 submittedAt)
{
    return JSON::object({{"label", label}, {"status", "submitting"}, {"submittedAt", JSON(submittedAt)}});
}

bool generationInProgress(const JSON &item)
{
    return firstWhere(item.rows(u"versions"), isRunning).has_value();
}

std::optional<JSON> taskDisplay(const std::optional<JSON> &receipt, const JSON &data)
{
    // While the request is being sent, the receipt is shown as it is, even if the data lists a
    // running version.
    if (receipt && receipt->text(u"status") == u"submitting")
        return receipt;
    const QString versionId = receipt ? receipt->text(u"versionId") : QString();
    const std::optional<JSON> version = chosenVersion(versionId, data.rows(u"versions"));
    if (!version)
        return receipt;

    // Starting from the receipt keeps its label and other keys; status and version id are then
    // always taken from the version.
    JSON task = receipt ? *receipt : JSON::object({{QStringLiteral("label"), JSON("生成任务")}});
    if (!task.isObject())
        task = JSON::object();
    task.set(QStringLiteral("status"), JSON(version->text(u"status")));
    task.set(QStringLiteral("versionId"), JSON(version->id()));
    carryOver(task, *version, QStringLiteral("progress"));
    carryOver(task, *version, QStringLiteral("error"));
    return task;
}

JSON materialProductionTask(const JSON &material, const std::optional<JSON> &receipt)
{
    if (std::optional<JSON> task = taskDisplay(receipt, material))
        return *task;

    // Reached only without a receipt and without a version to follow. The comparison is strict, so
    // on equal keys the earlier listed version stays.
    std::optional<JSON> latest;
    for (const JSON &version : material.rows(u"versions")) {
        if (!isFinishedStatus(version.text(u"status")))
            continue;
        if (!latest || finishOrderKey(*latest) < finishOrderKey(version))
            latest = version;
    }
    if (latest)
        return *latest;

    const bool hasImage = !mainVersion(material).text(u"imageUrl").isEmpty();
    return JSON::object({{QStringLiteral("status"), JSON(hasImage ? "completed" : "unsubmitted")}});
}

bool refusesNewGeneration(const JSON &receipt)
{
    // Unlike workOutstanding below, this includes "submitting": a second press must be refused
    // before the service has answered.
    const QString status = receipt.text(u"status");
    if (status == u"unknown")
        return !receipt.flag(u"settled");
    return status == u"submitting" || status == u"pending" || status == u"processing";
}

bool outcomeUnsettled(const JSON &receipt)
{
    return isUnsettled(receipt);
}

bool outcomeSettledWithoutWork(const JSON &task)
{
    return task.text(u"status") == u"unknown" && task.flag(u"settled");
}

bool workOutstanding(const JSON &task)
{
    // "submitting" is left out, as the service may not have the work yet and polling could show
    // nothing of it.
    const QString status = task.text(u"status");
    if (status == u"unknown")
        return !task.flag(u"settled");
    return status == u"pending" || status == u"processing";
}

QString readsBeforeKey()
{
    return QStringLiteral("readsBefore");
}

bool awaitsLaterRead(const JSON &receipt, quint64 read)
{
    // With 4 reads sent before the outcome became unknown, reads 1 to 4 must wait and read 5 may
    // settle. A missing key counts as 0, and reads start at 1, so nothing waits then. The number
    // is compared as a double because that is how the receipt holds it.
    return isUnsettled(receipt) && double(read) <= receipt.number(readsBeforeKey()).value_or(0);
}

JSON settledWithoutWork(const JSON &receipt, quint64 read)
{
    // The status stays "unknown"; only the mark changes, and that is what refusesNewGeneration and
    // workOutstanding look at.
    if (!isUnsettled(receipt) || awaitsLaterRead(receipt, read))
        return receipt;
    JSON settled = receipt;
    settled.set(QStringLiteral("settled"), JSON(true));
    // Settled: the count of earlier reads no longer matters.
    settled.remove(readsBeforeKey());
    return settled;
}

JSON settledGeneration(const JSON &receipt, const JSON &item, quint64 read)
{
    if (!isUnsettled(receipt) || awaitsLaterRead(receipt, read))
        return receipt;
    // Without a version id of its own, the task follows whatever version runs now.
    const std::optional<JSON> task = taskDisplay(receipt, item);
    // With no running version taskDisplay hands back the receipt itself, which has no version id,
    // so the read showed no work.
    if (!task || task->text(u"versionId").isEmpty())
        return settledWithoutWork(receipt, read);
    // The task now carries the version's status and id, so later reads follow that version by
    // name.
    JSON settled = *task;
    settled.remove(readsBeforeKey());
    return settled;
}

JSON reconcileStoryboardExtraction(const JSON &receipt, const JSON &data)
{
    if (receipt.text(u"status") != u"unknown")
        return receipt;
    // A failed or absent list is no evidence that the extraction produced nothing, so the receipt
    // stays as it is.
    if (!data.text(u"storyboardsError").isEmpty() || !data.has(u"storyboards"))
        return receipt;
    const QList<JSON> storyboards = data.obj(u"storyboards").rows(u"list");
    if (storyboards.isEmpty())
        return receipt;

    QString settled;
    // Only an id that was not there before proves new work. With "a" and "b" before, a list of
    // "a", "b", "c" completes the receipt, while "a", "b" or just "a" leaves it unchanged. Boards
    // without an id prove nothing.
    if (receipt[u"beforeStoryboardIds"].isArray()) {
        const QStringList beforeList = receipt.strings(u"beforeStoryboardIds");
        const QSet<QString> before(beforeList.cbegin(), beforeList.cend());
        const bool added = firstWhere(storyboards, [&](const JSON &board) {
                               const QString id = board.id();
                               return !id.isEmpty() && !before.contains(id);
                           }).has_value();
        if (!added)
            return receipt;
        settled = QStringLiteral("completed");
    } else {
        // Results are there, but without the earlier list they cannot be told apart from old ones.
        settled = QStringLiteral("results_available");
    }

    JSON result = receipt;
    result.set(QStringLiteral("status"), JSON(settled));
    // The error described the unknown outcome and would contradict the new status.
    result.remove(QStringLiteral("error"));
    return result;
}

JSON settledStoryboardExtraction(const JSON &receipt, const JSON &data, quint64 read)
{
    // Asked for before the answer: whatever it lists, the extraction may still have been at work.
    if (awaitsLaterRead(receipt, read))
        return receipt;
    // A difference from the receipt is the sign that results were found; the wait for a later read
    // is then over and its key goes.
    JSON result = reconcileStoryboardExtraction(receipt, data);
    if (result != receipt) {
        result.remove(readsBeforeKey());
        return result;
    }
    // The load check is repeated because an unchanged receipt can mean either a failed load or a
    // list without new boards. Only the second, which includes an empty list, may settle the
    // receipt.
    if (!data.text(u"storyboardsError").isEmpty() || !data.has(u"storyboards"))
        return receipt;
    return settledWithoutWork(receipt, read);
}

JSON reconciledAnalysis(const JSON &receipt, const JSON &project, quint64 read)
{
    // The read number matters only for "pending", where missing work is the evidence. Another
    // status is taken over directly.
    const QString status = episodeAnalysisStatus(project);
    if (status == u"pending")
        return settledWithoutWork(receipt, read);
    if (status == receipt.text(u"status"))
        return receipt;
    JSON updated = receipt.isObject() ? receipt : JSON::object();
    updated.set(QStringLiteral("status"), JSON(status));
    updated.remove(readsBeforeKey());
    return updated;
}

// Works down from the strongest evidence: a processing episode outranks the global status, and a
// failed one turns a global "completed" into "failed". The episodes alone decide only when the
// global status is none of the three known words.
QString episodeAnalysisStatus(const JSON &project)
{
    const QList<JSON> episodes = project.obj(u"episodeList").rows(u"list");
    const QString global = project.obj(u"globalStatus").text(u"episodes");
    const auto anyEpisode = [&](QStringView status) {
        return firstWhere(episodes, [&](const JSON &episode) { return episode.text(u"status") == status; })
            .has_value();
    };
    const QString processing = QStringLiteral("processing");
    const QString failed = QStringLiteral("failed");
    const QString completed = QStringLiteral("completed");

    if (anyEpisode(processing))
        return processing;
    if (global == failed)
        return failed;
    if (global == completed)
        return anyEpisode(failed) ? failed : completed;
    if (global == processing)
        return processing;
    // The empty check is needed because all_of is true for an empty list, which would report
    // "completed" for a project without episodes.
    const bool allFinished = !episodes.isEmpty()
        && std::all_of(episodes.cbegin(), episodes.cend(),
                       [](const JSON &episode) { return isFinishedStatus(episode.text(u"status")); });
    if (allFinished)
        return anyEpisode(failed) ? failed : completed;
    // The project's stage is consulted only when there is no global status at all; an unrecognised
    // one reads as "pending".
    if (!global.isEmpty())
        return QStringLiteral("pending");
    return project.text(u"stage") == u"analyzing" ? processing : QStringLiteral("pending");
}

bool analysisNeedsRefresh(const JSON &project)
{
    // Episodes go through the combined status above, while roles, scenes and props are read
    // straight from the global one.
    if (episodeAnalysisStatus(project) == u"processing")
        return true;
    const JSON global = project.obj(u"globalStatus");
    for (const QStringView key : {u"roles", u"scenes", u"props"}) {
        if (global.text(key) == u"processing")
            return true;
    }
    return false;
}

JSON mainVersion(const JSON &item)
{
    const QList<JSON> versions = item.rows(u"versions");
    if (versions.isEmpty())
        return JSON::object();
    // A main variant that names a version not in the list is passed over, and the first completed
    // version is used instead. The named version is returned whatever its status.
    if (const std::optional<QString> mainId = mainVariantVersionId(item, false)) {
        if (std::optional<JSON> named = versionWithId(versions, *mainId))
            return *named;
    }
    const std::optional<JSON> completed =
        firstWhere(versions, [](const JSON &version) { return version.text(u"status") == u"completed"; });
    return completed.value_or(JSON::object());
}

JSON playableVideoVersion(const JSON &storyboard)
{
    QList<JSON> candidates;
    for (const JSON &version : storyboard.rows(u"versions")) {
        const QString status = version.text(u"status");
        // Unfinished states are excluded rather than "completed" required, so a version with a
        // video address and no status still plays. Likewise only the type "image" is ruled out,
        // not a missing type.
        const bool unfinished = status == u"pending" || status == u"processing" || status == u"failed";
        if (!version.text(u"videoUrl").isEmpty() && version.text(u"type") != u"image" && !unfinished)
            candidates.append(version);
    }
    if (candidates.isEmpty())
        return JSON::object();
    if (const std::optional<QString> mainId = mainVariantVersionId(storyboard, true)) {
        // The search covers only the playable candidates: if the main variant names a failed
        // version, the first candidate plays instead.
        if (std::optional<JSON> named = versionWithId(candidates, *mainId))
            return *named;
    }
    return candidates.first();
}
