#pragma once

#include "core/JSON.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <utility>

// The submission receipts by key, with what finds them fast: the keys in order of submission,
// newest first, and the keys of material generations by the material id's last ':' part. Every
// question it answers is also a plain scan of the map in key order; the indexes only spare the
// scan, so a library of thousands of materials polls in linear time.
class ReceiptBook final {
public:
    ReceiptBook() = default;
    explicit ReceiptBook(const QMap<QString, JSON> &receipts);

    const QMap<QString, JSON> &all() const { return m_receipts; }
    JSON value(const QString &key) const { return m_receipts.value(key); }
    // Stores the receipt under the key, replacing any earlier one; false when it was already there.
    bool put(const QString &key, JSON receipt);
    // Counts the changes put() made: what was read from the book holds while it stays the same.
    quint64 revision() const { return m_revision; }

    // The key of the newest receipt whose key begins with the prefix, passing over keys that end
    // with `passedOver` (when given); the first in key order wins a tie.
    std::optional<QString> newestWithPrefix(const QString &prefix, QStringView passedOver = {}) const;
    // The key and receipt of the newest generation of the material below the prefix, whatever lies
    // between the prefix and ":<material id>:" + the generation path.
    std::optional<JSON::Member> newestMaterialGeneration(QStringView prefix, const QString &materialID) const;
    // Whether newestMaterialGeneration(prefix, materialID) looks at the receipt of this key.
    static bool isMaterialGeneration(QStringView key, QStringView prefix, QStringView materialID);
    // Generations are indexed by a hash of the material id's last ':' part; the keys are checked
    // in full, so ids that share a hash only share a list. A key the material reads is a
    // generation key of the material's bucket.
    static size_t bucketOf(QStringView materialID);
    static std::optional<size_t> generationBucket(const QString &key);
    // The newest receipts, at most `count`, newest first; equal times in key order.
    QList<JSON::Member> newest(qsizetype count) const;

    // When the receipt was submitted, for ordering: 0 when unknown.
    static double submittedAt(const JSON &receipt);
    static QString generationPath() { return QStringLiteral("workspace/materials/generate"); }

private:
    struct Newer {
        bool operator()(const std::pair<double, QString> &a, const std::pair<double, QString> &b) const
        {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        }
    };
    void index(const QString &key, const JSON &receipt);
    void unindex(const QString &key, const JSON &receipt);

    static QList<JSON::Member>::iterator generationEntry(QList<JSON::Member> &entries, const QString &key);

    QMap<QString, JSON> m_receipts;
    quint64 m_revision = 0;
    std::set<std::pair<double, QString>, Newer> m_byTime;
    // bucketOf() the material id -> its generation receipts, sorted by key. The receipts are kept
    // beside their keys, so a library's poll reads no map per material.
    QHash<size_t, QList<JSON::Member>> m_generations;
};
