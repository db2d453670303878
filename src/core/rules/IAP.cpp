/*
 * Shapes the purchase requests and reads the replies: items() filters catalogue rows into typed
 * values, and delivery() reduces a verification answer to one of three verdicts that callers tell
 * apart by type.
 */
#include "IAP.h"

#include <QSet>

namespace IAP {

JSON prepareBody(const QString &productID)
{
    return JSON::object({{"productId", productID}});
}

JSON verifyBody(const QString &signedTransaction, const QString &productID, quint64 transactionID,
                const QString &source)
{
    return JSON::object({{"signedTransaction", signedTransaction},
                         {"productId", productID},
                         {"transactionId", QString::number(transactionID)},
                         {"source", source}});
}

QList<Item> items(const JSON &answer)
{
    QList<Item> result;
    QSet<QString> seen;
    for (const JSON &row : answer.rows(u"list")) {
        const QString productID = row.text(u"productId");
        if (productID.isEmpty())
            continue;
        const QString kind = row.text(u"kind");
        if (kind != u"plan" && kind != u"points")
            continue;
        if (seen.contains(productID))
            continue;
        // Only accepted rows are remembered, so a row dropped for its kind does not block a later
        // one. Rows p1/other, p1/plan and p1/points give the single plan row.
        seen.insert(productID);
        result.append(Item{productID, kind, row.integer(u"points"), row.text(u"planType"), row.text(u"cycle"),
                           row.text(u"name"), row.text(u"description")});
    }
    return result;
}

Delivery delivery(const JSON &answer)
{
    const QString message = answer.text(u"message");
    const QString status = answer.text(u"status");
    if (status == u"credited" || status == u"duplicate")
        return Credited{answer.integer(u"points"), message};
    if (status == u"rejected" || status == u"revoked" || status == u"refunded")
        return Rejected{message.isEmpty() ? QStringLiteral("该笔购买未通过服务端校验，如已扣款请联系客服") : message};
    // Every status not matched above ends here, so one this client does not know neither completes
    // nor refuses the purchase.
    return Pending{message.isEmpty() ? QStringLiteral("支付成功，正在等待服务端确认到账") : message};
}

namespace {

// No address gives no value instead of an empty QUrl, so a caller can test for the link's
// presence.
std::optional<QUrl> configured(const QString &address)
{
    if (address.isEmpty())
        return std::nullopt;
    return QUrl(address);
}

} // namespace

std::optional<QUrl> termsURL()
{
    // QStringLiteral needs a string literal, so the macro must expand to one and the address is
    // fixed at build time.
    return configured(QStringLiteral(MIRAVEL_TERMS_URL));
}

std::optional<QUrl> privacyPolicyURL()
{
    return configured(QStringLiteral(MIRAVEL_PRIVACY_URL));
}

} // namespace IAP
