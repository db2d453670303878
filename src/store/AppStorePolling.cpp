// Status polling: whether a page polls, the light refresh of its running work, and bringing the
// receipts in line with what the service now reports.
#include "AppStore.h"

#include "PageKeys.h"
#include "PageRequests.h"

#include "core/Errors.h"
#include "core/rules/Tasks.h"

#include <algorithm>

namespace {

bool isRunningVideo(const QString &status)
{
    return status == u"pending" || status == u"processing";
}

bool anyVideoRunning(const JSON &data)
{
    for (const JSON &storyboard : data.obj(PageKeys::storyboards).rows(u"list")) {
        const JSON video = storyboard[u"video"];
        if (video.isObject() && isRunningVideo(video.text(u"status")))
            return true;
    }
    return false;
}

bool isGenerationPath(const QString &key)
{
    return key.endsWith(u"workspace/materials/generate") || key.endsWith(u"workspace/storyboards/generate-video");
}

JSON objectOrEmpty(const JSON &data)
{
    return data.isObject() ? data : JSON::object();
}

bool isRunningMaterial(const JSON &material, const std::optional<JSON::Member> &receipt)
{
    const std::optional<JSON> stored = receipt ? std::optional<JSON>(receipt->second) : std::nullopt;
    return workOutstanding(materialProductionTask(material, stored));
}

} // namespace

bool AppStore::needsPolling(const Route &route, const JSON &data) const
{
    const std::optional<JSON> task = currentTask(route, data);
    switch (route.screen) {
    case Screen::project:
    case Screen::global:
        return analysisNeedsRefresh(data);
    case Screen::episode:
        return storyboardExtractionNeedsRefresh(route) || anyVideoRunning(data);
    case Screen::materials:
        return anyMaterialRunning(route, data[u"list"]);
    case Screen::material:
        return generationInProgress(data) || (task && workOutstanding(*task));
    case Screen::storyboard:
        // The automatic reference extraction waits for a read even where the banner shows a generation.
        return generationInProgress(data) || (task && workOutstanding(*task)) || referenceExtractionUnconfirmed(route);
    case Screen::home:
    case Screen::assets:
    case Screen::purchase:
    case Screen::projects:
    case Screen::teams:
    case Screen::profile:
    case Screen::devices:
    case Screen::player:
        return false;
    }
    return false;
}

QCoro::Task<JSON> AppStore::refreshStatus(Route route, JSON data, CancelToken cancel)
{
    const QString team = teamID();
    switch (route.screen) {
    case Screen::project:
    case Screen::global:
        co_return co_await refreshProject(team, route, data, cancel);
    case Screen::materials:
        co_return co_await refreshMaterials(team, route, data, cancel);
    case Screen::material:
        co_return co_await refreshMaterial(team, route, data, cancel);
    case Screen::storyboard:
        co_return co_await refreshStoryboard(team, route, data, cancel);
    default:
        co_return co_await load(route, cancel);
    }
}

QCoro::Task<JSON> AppStore::refreshProject(QString team, Route route, JSON data, CancelToken cancel)
{
    const QPointer<AppStore> self(this);
    const JSON detail = co_await fetch(QStringLiteral("workspace/project/detail"), team, route.project, {}, cancel);
    if (!self)
        throw TaskCancelled();
    const JSON episodes = co_await fetch(QStringLiteral("workspace/episodes"), team, route.project, {}, cancel);
    // Keys the detail lacks (the project models, their error) stay as they were.
    JSON result = objectOrEmpty(data).merging(detail);
    result.set(PageKeys::episodeList, PageRequests::listObject(episodes.rows(u"list")));
    co_return result;
}

// Only the running materials are read again, one after another; one failure fails the refresh.
QCoro::Task<JSON> AppStore::refreshMaterials(QString team, Route route, JSON data, CancelToken cancel)
{
    const QPointer<AppStore> self(this);
    QList<JSON> rows = data.rows(u"list");
    for (JSON &row : rows) {
        if (!workOutstanding(materialTask(row, route)))
            continue;
        row = co_await fetch(QStringLiteral("workspace/materials/detail"), team, route.project,
                             PageRequests::materialQuery(row.id()), cancel);
        if (!self)
            throw TaskCancelled();
    }
    JSON result = objectOrEmpty(data);
    result.set(QStringLiteral("list"), JSON::list(rows));
    co_return result;
}

QCoro::Task<JSON> AppStore::refreshMaterial(QString team, Route route, JSON data, CancelToken cancel)
{
    JSON detail = co_await fetch(QStringLiteral("workspace/materials/detail"), team, route.project,
                                 PageRequests::materialQuery(route.item), cancel);
    detail.set(PageKeys::models, data.obj(PageKeys::models));
    co_return detail;
}

// The reference materials and models are carried over, with the errors of their loads.
QCoro::Task<JSON> AppStore::refreshStoryboard(QString team, Route route, JSON data, CancelToken cancel)
{
    JSON detail = co_await fetch(QStringLiteral("workspace/storyboards/detail"), team, route.project,
                                 PageRequests::storyboardQuery(route.episode, route.item), cancel);
    detail.set(PageKeys::models, data.obj(PageKeys::models));
    detail.set(PageKeys::availableMaterials, data.obj(PageKeys::availableMaterials));
    for (const QString &key : {PageKeys::availableMaterialsError, PageKeys::modelsError}) {
        if (data.has(key))
            detail.set(key, data[key]);
    }
    co_return detail;
}

void AppStore::reconcileTasks(const Route &route, const JSON &data, quint64 read)
{
    if (route.screen == Screen::materials) {
        reconcileMaterials(route, data[u"list"], read);
        return;
    }

    const QString prefix = scope(route, teamID());
    // A snapshot: what is stored below does not change which receipts are visited. Keys are
    // ordered, so the page's receipts form one run from the prefix on.
    const QMap<QString, JSON> receipts = m_receipts.all();
    for (auto it = receipts.lowerBound(prefix); it != receipts.cend() && it.key().startsWith(prefix); ++it) {
        const QString &key = it.key();
        const JSON &receipt = it.value();
        std::optional<JSON> updated;
        if (key.endsWith(u"workspace/storyboards/extract")) {
            updated = settledStoryboardExtraction(receipt, data, read);
        } else if (key.endsWith(u"workspace/project/analyze")) {
            updated = reconciledAnalysis(receipt, data, read);
        } else if (receipt.isObject() && !receipt.text(u"versionId").isEmpty()) {
            updated = taskDisplay(receipt, data);
        } else if (isGenerationPath(key)) {
            // Data asked for after an unconfirmed generation shows what the service did.
            updated = settledGeneration(receipt, data, read);
        } else {
            // What the other charged operations made (an episode's materials, a storyboard's
            // references) is not part of the page they were sent from: a later read of it shows
            // no work, and leaves the next press to the user.
            updated = settledWithoutWork(receipt, read);
        }
        if (updated && *updated != receipt)
            saveReceipt(key, *updated);
    }
}

bool AppStore::anyMaterialRunning(const Route &route, const JSON &list) const
{
    MaterialReceipts &walk = materialReceipts(list, materialScope(route));
    if (!walk.running) {
        const QList<JSON> &rows = list.arrayValue();
        walk.running = false;
        for (qsizetype index = 0; index < rows.size() && !*walk.running; ++index) {
            const FoundReceipt &found = walk.found.at(index);
            walk.running = rows.at(index).isObject() && !found.quiet && isRunningMaterial(rows.at(index), found.receipt);
        }
    }
    return *walk.running;
}

// What was found before the walk holds for a row until a receipt it could read is saved; a save
// from elsewhere (a receiver of receiptsChanged) sends the rest of the walk to the book. A row
// found quiet with the same receipt is passed over. A walk that stores nothing also learns
// whether the page polls on, from the tasks it worked out.
void AppStore::reconcileMaterials(const Route &route, const JSON &list, quint64 read)
{
    const QString materials = materialScope(route);
    MaterialReceipts &walk = materialReceipts(list, materials);
    if (walk.reconciled)
        return;
    QList<FoundReceipt> found = walk.found;
    const quint64 start = m_receipts.revision();
    quint64 revision = start;
    bool live = false;
    bool running = false;
    bool held = false; // a receipt waits for a later read: the same rows read again may settle it
    QStringList saved;
    QList<size_t> savedBuckets;
    QList<qsizetype> quiet;
    const QList<JSON> &rows = list.arrayValue();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const JSON &row = rows.at(index);
        if (!row.isObject())
            continue;
        const FoundReceipt &before = found.at(index);
        const bool touched =
            live || (savedBuckets.contains(before.bucket) && std::any_of(saved.cbegin(), saved.cend(), [&](const QString &key) {
                         return ReceiptBook::isMaterialGeneration(key, materials, before.id);
                     }));
        if (before.quiet && !touched)
            continue;
        const std::optional<JSON::Member> stored = touched ? materialReceipt(before.id, materials) : before.receipt;
        bool rowRunning = false;
        if (!stored) {
            rowRunning = isRunningMaterial(row, stored);
        } else if (awaitsLaterRead(stored->second, read)) {
            // The row was asked for before the generation's outcome became unknown: it cannot
            // tell what became of it, so the receipt stays as it is, unconfirmed and running.
            held = true;
            rowRunning = true;
        } else {
            const JSON settled = settledGeneration(stored->second, row, read);
            const JSON task = materialProductionTask(row, settled);
            if (task != stored->second) {
                saveReceipt(stored->first, task);
                saved.append(stored->first);
                savedBuckets.append(before.bucket);
                live = live || m_receipts.revision() != ++revision;
                continue;
            }
            rowRunning = settled == stored->second ? workOutstanding(task) : isRunningMaterial(row, stored);
        }
        running = running || rowRunning;
        if (!rowRunning)
            quiet.append(index);
    }
    found.clear(); // the kept list is changed in place, not copied
    // Kept only while the book changed by this walk's saves alone; the rows that could read what
    // was saved look again.
    if (live || !m_materialReceipts || m_materialReceipts->revision != start || m_materialReceipts->scope != materials
        || m_materialReceipts->list != list)
        return;
    for (const qsizetype index : std::as_const(quiet))
        m_materialReceipts->found[index].quiet = true;
    if (!saved.isEmpty()) {
        refreshMaterialReceipts(saved, m_receipts.revision());
        return;
    }
    m_materialReceipts->running = running;
    m_materialReceipts->reconciled = !held;
}
