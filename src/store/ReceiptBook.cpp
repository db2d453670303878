/*
 * Keeps receipts in a map sorted by key, plus two indexes derived from it: one ordered by time and
 * one grouping material generations into buckets. put() is the only way to change a built book,
 * and it updates both indexes before the map, so the three agree whenever it returns. Lookups by
 * prefix walk the map, lookups of a material's generation read a single bucket, and the newest
 * receipts come from the time index.
 */
#include "ReceiptBook.h"

#include <algorithm>
#include <cmath>

namespace {

const QString generationSuffix = QStringLiteral(":workspace/materials/generate");

// The part of a material id after its last ':', the whole id without one. A key that ends with
// ":" + id + the generation path has the same part right before that path.
QStringView tailOf(QStringView materialID)
{
    // "a:b:42" gives "42", and so does "42" itself.
    const qsizetype colon = materialID.lastIndexOf(u':');
    return colon < 0 ? materialID : materialID.sliced(colon + 1);
}

} // namespace

ReceiptBook::ReceiptBook(const QMap<QString, JSON> &receipts) : m_receipts(receipts)
{
    // Loading the initial receipts is not counted as a change, so the revision starts at 0.
    for (auto it = m_receipts.cbegin(); it != m_receipts.cend(); ++it)
        index(it.key(), it.value());
}

double ReceiptBook::submittedAt(const JSON &receipt)
{
    const double time = receipt.number(u"submittedAt").value_or(0);
    // Not a number compares false with everything: it would undo the order of the index.
    return std::isnan(time) ? 0 : time;
}

size_t ReceiptBook::bucketOf(QStringView materialID)
{
    return qHash(tailOf(materialID), 0);
}

std::optional<size_t> ReceiptBook::generationBucket(const QString &key)
{
    if (!key.endsWith(generationSuffix))
        return std::nullopt;
    // Without the suffix, "p:42:workspace/materials/generate" leaves "p:42", whose tail "42" leads
    // to the same bucket as the material ids "42" and "x:42".
    return bucketOf(QStringView(key).chopped(generationSuffix.size()));
}

// Binary search that relies on the list being sorted by key. It returns the entry with this key
// or, when there is none, the place where inserting it keeps the order.
QList<JSON::Member>::iterator ReceiptBook::generationEntry(QList<JSON::Member> &entries, const QString &key)
{
    return std::lower_bound(entries.begin(), entries.end(), key,
                            [](const JSON::Member &entry, const QString &wanted) { return entry.first < wanted; });
}

void ReceiptBook::index(const QString &key, const JSON &receipt)
{
    m_byTime.insert({submittedAt(receipt), key});
    if (const std::optional<size_t> bucket = generationBucket(key)) {
        QList<JSON::Member> &entries = m_generations[*bucket];
        entries.insert(generationEntry(entries, key) - entries.begin(), {key, receipt});
    }
}

void ReceiptBook::unindex(const QString &key, const JSON &receipt)
{
    // Only the time entry goes. A replaced receipt keeps its key, and with it its bucket and
    // position, so put() overwrites the generation entry in place.
    m_byTime.erase({submittedAt(receipt), key});
}

bool ReceiptBook::put(const QString &key, JSON receipt)
{
    const auto existing = m_receipts.constFind(key);
    if (existing != m_receipts.cend()) {
        if (*existing == receipt)
            return false;
        // Needs the old receipt: the time entry is found by the old time and key together, and
        // would stay behind if looked up with the new time.
        unindex(key, *existing);
        m_byTime.insert({submittedAt(receipt), key});
        if (const std::optional<size_t> bucket = generationBucket(key)) {
            QList<JSON::Member> &entries = m_generations[*bucket];
            // The entry is sure to exist, because index() added it when the key was first stored.
            generationEntry(entries, key)->second = receipt;
        }
    } else {
        index(key, receipt);
    }
    m_receipts.insert(key, std::move(receipt));
    ++m_revision;
    return true;
}

std::optional<QString> ReceiptBook::newestWithPrefix(const QString &prefix, QStringView passedOver) const
{
    // Keys are ordered, so those with the prefix form one run.
    std::optional<QString> best;
    double bestTime = 0;
    for (auto it = m_receipts.lowerBound(prefix); it != m_receipts.cend() && it.key().startsWith(prefix); ++it) {
        if (!passedOver.isEmpty() && it.key().endsWith(passedOver))
            continue;
        const double time = submittedAt(it.value());
        // The strict comparison keeps the earlier key on a tie: times 5, 9, 9 return the second
        // key.
        if (!best || time > bestTime) {
            best = it.key();
            bestTime = time;
        }
    }
    return best;
}

bool ReceiptBook::isMaterialGeneration(QStringView key, QStringView prefix, QStringView materialID)
{
    // ":" + the id + the generation suffix end the key, after the prefix.
    const qsizetype tail = 1 + materialID.size() + generationSuffix.size();
    // The length test keeps the slice below in range and stops the prefix from overlapping the id
    // part. For id "7" and key "p:7:workspace/materials/generate", the prefix "p" matches, but
    // "p:" does not, as its colon would be counted twice.
    if (key.size() < prefix.size() + tail || !key.startsWith(prefix) || !key.endsWith(generationSuffix))
        return false;
    const QStringView named = key.sliced(key.size() - tail, tail - generationSuffix.size());
    return named.front() == u':' && named.sliced(1) == materialID;
}

std::optional<JSON::Member> ReceiptBook::newestMaterialGeneration(QStringView prefix, const QString &materialID) const
{
    const auto entries = m_generations.constFind(bucketOf(materialID));
    if (entries == m_generations.cend())
        return std::nullopt;
    const JSON::Member *best = nullptr;
    double bestTime = 0;
    for (const JSON::Member &entry : *entries) {
        // A bucket can hold other materials with the same tail or hash, and other prefixes, so
        // each key is checked in full.
        if (!isMaterialGeneration(entry.first, prefix, materialID))
            continue;
        const double time = submittedAt(entry.second);
        if (!best || time > bestTime) {
            best = &entry;
            bestTime = time;
        }
    }
    return best ? std::optional<JSON::Member>(*best) : std::nullopt;
}

QList<JSON::Member> ReceiptBook::newest(qsizetype count) const
{
    QList<JSON::Member> result;
    result.reserve(qMin<qsizetype>(count, qsizetype(m_byTime.size())));
    // The set is already sorted newest first, so the walk stops after `count` entries or at the
    // end, whichever comes first.
    for (auto it = m_byTime.cbegin(); it != m_byTime.cend() && result.size() < count; ++it)
        result.append({it->second, m_receipts.value(it->second)});
    return result;
}
