// Submission receipts: the store's own record of long-running work submitted from a page.
#include "AppStore.h"

#include "core/rules/Tasks.h"

#include <algorithm>
#include <vector>

namespace {

const QString receiptPrefix = QStringLiteral("operation:");
const QString receiptsKey = QStringLiteral("operations");
constexpr qsizetype persistedReceipts = 200;

// When the receipt was submitted, for ordering: 0 when unknown.
double submittedAt(const JSON &receipt)
{
    return receipt.number(u"submittedAt").value_or(0);
}

// The newest receipt among the keys the filter accepts; the first met wins a tie.
std::optional<QString> newestKey(const QMap<QString, JSON> &receipts, const std::function<bool(const QString &)> &accept)
{
    std::optional<QString> best;
    double bestTime = 0;
    for (auto it = receipts.cbegin(); it != receipts.cend(); ++it) {
        if (!accept(it.key()))
            continue;
        const double time = submittedAt(it.value());
        if (!best || time > bestTime) {
            best = it.key();
            bestTime = time;
        }
    }
    return best;
}

} // namespace

// Receipts of an earlier run. A request that was under way when the program ended has an
// outcome nobody learned. The preference is left as it is until the next save.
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
        if (receipt.text(u"status") == u"submitting")
            receipts.insert(key, receipt.merging({{QStringLiteral("status"), JSON("unknown")}}));
        else
            receipts.insert(key, receipt);
    }
    return receipts;
}

QString AppStore::scope(const Route &route, const QString &team)
{
    return receiptPrefix + team + u':' + route.project + u':' + route.episode + u':' + route.item + u':';
}

void AppStore::saveReceipt(const QString &key, JSON receipt)
{
    const auto existing = m_receipts.constFind(key);
    if (existing == m_receipts.cend() || *existing != receipt) {
        m_receipts.insert(key, std::move(receipt));
        emit receiptsChanged();
    }

    std::vector<JSON::Member> pairs;
    pairs.reserve(m_receipts.size());
    for (auto it = m_receipts.cbegin(); it != m_receipts.cend(); ++it)
        pairs.emplace_back(it.key(), it.value());
    std::stable_sort(pairs.begin(), pairs.end(), [](const JSON::Member &a, const JSON::Member &b) {
        return submittedAt(a.second) > submittedAt(b.second);
    });
    if (qsizetype(pairs.size()) > persistedReceipts)
        pairs.resize(persistedReceipts);
    const QList<JSON::Member> kept(pairs.begin(), pairs.end());
    m_settings->setValue(receiptsKey, JSON::object(kept).serialized());
}

std::optional<JSON> AppStore::currentTask(const Route &route, const JSON &data) const
{
    const QString prefix = scope(route, teamID());
    const std::optional<QString> key =
        newestKey(m_receipts, [&prefix](const QString &candidate) { return candidate.startsWith(prefix); });
    const std::optional<JSON> receipt = key ? std::optional<JSON>(m_receipts.value(*key)) : std::nullopt;
    std::optional<JSON> task = taskDisplay(receipt, data);
    if (!task || task->text(u"status") == u"results_available")
        return std::nullopt;
    return task;
}

// A material's generation is found from the library of any episode of its project.
std::optional<QString> AppStore::materialReceiptKey(const QString &materialID, const Route &route) const
{
    const QString prefix = receiptPrefix + teamID() + u':' + route.project + u':';
    const QString suffix = u':' + materialID + QStringLiteral(":workspace/materials/generate");
    return newestKey(m_receipts, [&prefix, &suffix](const QString &candidate) {
        return candidate.size() >= prefix.size() + suffix.size() && candidate.startsWith(prefix)
            && candidate.endsWith(suffix);
    });
}

JSON AppStore::materialTask(const JSON &material, const Route &route) const
{
    const std::optional<QString> key = materialReceiptKey(material.id(), route);
    const std::optional<JSON> receipt = key ? std::optional<JSON>(m_receipts.value(*key)) : std::nullopt;
    return materialProductionTask(material, receipt);
}

bool AppStore::storyboardExtractionNeedsRefresh(const Route &route) const
{
    if (route.screen != Screen::episode)
        return false;
    const auto it = m_receipts.constFind(scope(route, teamID()) + QStringLiteral("workspace/storyboards/extract"));
    return it != m_receipts.cend() && it->text(u"status") == u"unknown";
}
