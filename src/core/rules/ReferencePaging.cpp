#include "ReferencePaging.h"

#include "core/APIError.h"
#include "core/NumberText.h"

#include <QHash>
#include <QStringList>

namespace {

constexpr int pageSize = 100;

// The page's own count of the whole list, when it states one as a decimal integer.
std::optional<qint64> statedTotal(const JSON &page)
{
    return NumberText::toInt64(page.obj(u"pagination").text(u"total"));
}

} // namespace

QCoro::Task<JSON> loadReferenceMaterials(ReferencePageFetch fetch)
{
    QHash<QString, JSON> rowsById;
    QStringList order;
    for (int page = 1;; ++page) {
        const JSON answer = co_await fetch(page, pageSize);
        const qsizetype knownBefore = order.size();
        const QList<JSON> rows = answer.rows(u"list");
        for (const JSON &row : rows) {
            const QString id = row.id();
            if (id.isEmpty())
                continue;
            if (!rowsById.contains(id))
                order.append(id);
            rowsById.insert(id, row);
        }

        const std::optional<qint64> total = statedTotal(answer);
        const bool complete = total ? order.size() >= *total : rows.size() < pageSize;
        if (complete) {
            QList<JSON> list;
            list.reserve(order.size());
            for (const QString &id : std::as_const(order))
                list.append(rowsById.value(id));
            co_return JSON::object({{QStringLiteral("list"), JSON::list(list)}});
        }
        // Every page but the last must add something, or the walk would never end.
        if (order.size() == knownBefore)
            throw APIError(-1, QStringLiteral("素材分页未返回完整结果，请刷新重试"));
    }
}
