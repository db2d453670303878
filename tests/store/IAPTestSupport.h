#pragma once

#include "support/StoreFixture.h"

#include "store/IAPStore.h"
#include "store/LocalPlatformStore.h"

// Shared set-up of the purchase store tests: a signed-in store with the workspace "t1" selected
// and a platform store that sells a monthly plan, a yearly plan and a point pack.
namespace IAPTestSupport {

inline PlatformProduct product(const char *id, bool renewing)
{
    return PlatformProduct{QString::fromUtf8(id), QStringLiteral("名称"), QStringLiteral("说明"),
                           QStringLiteral("¥30"), renewing, std::nullopt};
}

inline JSON catalogueRow(const char *id, const char *kind)
{
    return JSON::object({{"productId", id}, {"kind", kind}, {"name", id}});
}

inline JSON catalogue(std::initializer_list<JSON> rows)
{
    return JSON::object({{"list", JSON::array(rows)}});
}

inline void signInWithWorkspace(StoreFixture &fixture)
{
    fixture.answerWorkspaceLoads();
    fixture.store().selectTeam(JSON::object({{"id", "t1"}, {"name", "甲"}}));
    fixture.platform().setProducts({product("plan.month", true), product("plan.year", true),
                                    product("points.600", false)});
}

inline FakeReply verdict(const char *status, const JSON &points = JSON(), const char *message = "")
{
    return FakeReply::envelope(JSON::object({{"status", status}, {"points", points}, {"message", message}}));
}

inline PlatformTransaction transaction(quint64 id, const char *productID, bool renewing = true)
{
    PlatformTransaction paid;
    paid.id = id;
    paid.productID = QString::fromUtf8(productID);
    paid.signedTransaction = QStringLiteral("jws-") + QString::number(id);
    paid.verified = true;
    paid.autoRenewable = renewing;
    return paid;
}

inline const QString verifyPath = QStringLiteral("order/iap/verify");

} // namespace IAPTestSupport
