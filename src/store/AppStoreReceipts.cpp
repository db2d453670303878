// Submission receipts: the store's own record of long-running work submitted from a page.
#include "AppStore.h"

#include "core/Errors.h"
#include "core/rules/Labels.h"
#include "core/rules/Tasks.h"

namespace {

const QString receiptPrefix = QStringLiteral("operation:");
const QString receiptsKey = QStringLiteral("operations");
constexpr qsizetype persistedReceipts = 200;
const QString referenceExtractionPath = QStringLiteral("workspace/storyboards/related-materials");

// What a banner shows of a task: nothing for results that cannot be told apart, nor for an
// unknown outcome that a read settled, which has nothing left to confirm, as its released hold says.
std::optional<JSON> shownTask(std::optional<JSON> task)
{
    if (!task || task->text(u"status") == u"results_available" || outcomeSettledWithoutWork(*task))
        return std::nullopt;
    return task;
}

} // namespace

// Receipts of an earlier run. A request that was under way when the program ended has an
// outcome nobody learned. Reads are counted anew in every run and each of them leaves after
// whatever an earlier run recorded, so an unconfirmed generation forgets that run's count. The
// preference is left as it is until the next save.
QMap<QString, JSON> AppStore::restoredReceipts() const
{
    const QVariant stored = m_settings->value(receiptsKey);
    if (!stored.isValid())
        return {};
    JSON value;
    try {
        value = JSON::parse(stored.toByteArray());
    } catch (const JSONParseError &) {
        return {};
    }
    if (!value.isObject())
        return {};
    QMap<QString, JSON> receipts;
    for (const auto &[key, receipt] : value.objectValue()) {
        if (!key.startsWith(receiptPrefix))
            continue;
        JSON restored = receipt;
        if (receipt.text(u"status") == u"submitting")
            restored = restored.merging({{QStringLiteral("status"), JSON("unknown")}});
        if (restored.has(readsBeforeKey()))
            restored.remove(readsBeforeKey());
        receipts.insert(key, restored);
    }
    return receipts;
}

QString AppStore::scope(const Route &route, const QString &team)
{
    return receiptPrefix + team + u':' + route.project + u':' + route.episode + u':' + route.item + u':';
}

void AppStore::saveReceipt(const QString &key, JSON receipt)
{
    if (m_receipts.put(key, std::move(receipt)))
        emit receiptsChanged();
    // The newest ones come from the book's own order: a save costs the same with many receipts.
    m_settings->setValue(receiptsKey, JSON::object(m_receipts.newest(persistedReceipts)).serialized());
}

// The automatic reference extraction keeps its receipt in the storyboard's scope, but it holds
// only its own button: it shows where no other task of the page does, and never in place of a
// generation's.
std::optional<JSON> AppStore::currentTask(const Route &route, const JSON &data) const
{
    const QString prefix = scope(route, teamID());
    const std::optional<QString> key = m_receipts.newestWithPrefix(prefix, referenceExtractionPath);
    const std::optional<JSON> receipt = key ? std::optional<JSON>(m_receipts.value(*key)) : std::nullopt;
    if (std::optional<JSON> task = shownTask(taskDisplay(receipt, data)))
        return task;
    const auto extraction = m_receipts.all().constFind(prefix + referenceExtractionPath);
    return extraction == m_receipts.all().cend() ? std::nullopt : shownTask(*extraction);
}

// A material's generation is found from the library of any episode of its project.
QString AppStore::materialScope(const Route &route) const
{
    return receiptPrefix + teamID() + u':' + route.project + u':';
}

std::optional<JSON::Member> AppStore::materialReceipt(const QString &materialID, QStringView scope) const
{
    return m_receipts.newestMaterialGeneration(scope, materialID);
}

JSON AppStore::materialTask(const JSON &material, const Route &route) const
{
    const std::optional<JSON::Member> receipt = materialReceipt(material.id(), materialScope(route));
    const JSON task = materialProductionTask(material, receipt ? std::optional<JSON>(receipt->second) : std::nullopt);
    // An unknown outcome that a read settled has nothing left to confirm, as its released hold says:
    // the row reads as its versions do. The receipt itself stays as saved.
    if (outcomeSettledWithoutWork(task))
        return materialProductionTask(material, std::nullopt);
    return task;
}

AppStore::FoundReceipt AppStore::foundReceipt(const JSON &row, const QString &scope) const
{
    if (!row.isObject())
        return {};
    QString id = row.id();
    const size_t bucket = ReceiptBook::bucketOf(id);
    std::optional<JSON::Member> receipt = materialReceipt(id, scope);
    return {std::move(id), bucket, std::move(receipt)};
}

AppStore::MaterialReceipts &AppStore::materialReceipts(const JSON &list, const QString &scope) const
{
    const quint64 revision = m_receipts.revision();
    const QList<JSON> &rows = list.arrayValue();
    if (!m_materialReceipts || m_materialReceipts->revision != revision || m_materialReceipts->scope != scope) {
        QList<FoundReceipt> found;
        found.reserve(rows.size());
        for (const JSON &row : rows)
            found.append(foundReceipt(row, scope));
        m_materialReceipts = MaterialReceipts{list, scope, revision, std::move(found), std::nullopt, false};
        return *m_materialReceipts;
    }
    MaterialReceipts &kept = *m_materialReceipts;
    if (kept.list == list)
        return kept;
    const JSON before = kept.list;
    const QList<JSON> &keptRows = before.arrayValue();
    kept.found.resize(rows.size());
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (index >= keptRows.size() || keptRows.at(index) != rows.at(index))
            kept.found[index] = foundReceipt(rows.at(index), scope);
    }
    kept.list = list;
    kept.running.reset();
    kept.reconciled = false;
    return kept;
}

void AppStore::refreshMaterialReceipts(const QStringList &saved, quint64 revision)
{
    QList<size_t> buckets;
    for (const QString &key : saved)
        buckets.append(ReceiptBook::generationBucket(key).value_or(0));
    MaterialReceipts &walk = *m_materialReceipts;
    for (FoundReceipt &found : walk.found) {
        if (buckets.contains(found.bucket)) {
            found.receipt = materialReceipt(found.id, walk.scope);
            found.quiet = false;
        }
    }
    walk.revision = revision;
    walk.running.reset();
}

bool AppStore::storyboardExtractionNeedsRefresh(const Route &route) const
{
    if (route.screen != Screen::episode)
        return false;
    const auto it = m_receipts.all().constFind(scope(route, teamID()) + QStringLiteral("workspace/storyboards/extract"));
    return it != m_receipts.all().cend() && outcomeUnsettled(*it);
}

bool AppStore::outcomeUnconfirmed(const Route &route, const QString &path) const
{
    return outcomeUnsettled(m_receipts.value(scope(route, teamID()) + path));
}

bool AppStore::refusedWhileUnsettled(const QString &key, const QString &label)
{
    if (!outcomeUnsettled(m_receipts.value(key)))
        return false;
    setNotice(unconfirmedOutcomeNotice(label));
    return true;
}

// An unknown outcome remembers how many reads had left by then: only data of a later read shows
// what the service made of it. It is told by a notice wherever the user is and by the page's
// banner, which asks for a refresh before a retry; an alert with the error would say that the
// request failed.
bool AppStore::keptUnknown(const QString &key, JSON receipt, std::exception_ptr failure, const QString &cause,
                           const QString &label, const Staleness &asked)
{
    const bool unknown = isOutcomeUnknown(failure);
    receipt.set(QStringLiteral("status"), JSON(unknown ? QStringLiteral("unknown") : QStringLiteral("failed")));
    receipt.set(QStringLiteral("error"), JSON(cause));
    if (unknown)
        receipt.set(readsBeforeKey(), JSON(qint64(m_readsSent)));
    saveReceipt(key, receipt);
    if (unknown && !asked.isStale(staleness()))
        setNotice(unconfirmedOutcomeNotice(label));
    return unknown;
}
