#include "ReceiptBook.h"

#include <algorithm>
#include <cmath>

namespace {

const QString generationSuffix = QStringLiteral(":workspace/materials/generate");

// The part of a material id after its last ':', the whole id without one. A key that ends with
// ":" + id + the generation path has the same part right before that path.
QString tailOf(const QString &materialID)
{
    const qsizetype colon = materialID.lastIndexOf(u':');
    return colon < 0 ? materialID : materialID.mid(colon + 1);
}

} // namespace

ReceiptBook::ReceiptBook(const QMap<QString, JSON> &receipts) : m_receipts(receipts)
{
    for (auto it = m_receipts.cbegin(); it != m_receipts.cend(); ++it)
        index(it.key(), it.value());
}

double ReceiptBook::submittedAt(const JSON &receipt)
{
    const double time = receipt.number(u"submittedAt").value_or(0);
    // Not a number compares false with everything: it would undo the order of the index.
    return std::isnan(time) ? 0 : time;
}

std::optional<QString> ReceiptBook::generationTail(const QString &key)
{
    if (!key.endsWith(generationSuffix))
        return std::nullopt;
    return tailOf(key.chopped(generationSuffix.size()));
}

void ReceiptBook::index(const QString &key, const JSON &receipt)
{
    m_byTime.insert({submittedAt(receipt), key});
    if (const std::optional<QString> tail = generationTail(key)) {
        QStringList &keys = m_generations[*tail];
        keys.insert(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin(), key);
    }
}

void ReceiptBook::unindex(const QString &key, const JSON &receipt)
{
    m_byTime.erase({submittedAt(receipt), key});
}

bool ReceiptBook::put(const QString &key, JSON receipt)
{
    const auto existing = m_receipts.constFind(key);
    if (existing != m_receipts.cend()) {
        if (*existing == receipt)
            return false;
        unindex(key, *existing);
        m_byTime.insert({submittedAt(receipt), key});
    } else {
        index(key, receipt);
    }
    m_receipts.insert(key, std::move(receipt));
    return true;
}

std::optional<QString> ReceiptBook::newestWithPrefix(const QString &prefix) const
{
    // Keys are ordered, so those with the prefix form one run.
    std::optional<QString> best;
    double bestTime = 0;
    for (auto it = m_receipts.lowerBound(prefix); it != m_receipts.cend() && it.key().startsWith(prefix); ++it) {
        const double time = submittedAt(it.value());
        if (!best || time > bestTime) {
            best = it.key();
            bestTime = time;
        }
    }
    return best;
}

std::optional<QString> ReceiptBook::newestMaterialGeneration(const QString &prefix, const QString &materialID) const
{
    const QString suffix = u':' + materialID + generationSuffix;
    const auto keys = m_generations.constFind(tailOf(materialID));
    if (keys == m_generations.cend())
        return std::nullopt;
    std::optional<QString> best;
    double bestTime = 0;
    for (const QString &key : *keys) {
        if (key.size() < prefix.size() + suffix.size() || !key.startsWith(prefix) || !key.endsWith(suffix))
            continue;
        const double time = submittedAt(m_receipts.value(key));
        if (!best || time > bestTime) {
            best = key;
            bestTime = time;
        }
    }
    return best;
}

QList<JSON::Member> ReceiptBook::newest(qsizetype count) const
{
    QList<JSON::Member> result;
    result.reserve(qMin<qsizetype>(count, qsizetype(m_byTime.size())));
    for (auto it = m_byTime.cbegin(); it != m_byTime.cend() && result.size() < count; ++it)
        result.append({it->second, m_receipts.value(it->second)});
    return result;
}
