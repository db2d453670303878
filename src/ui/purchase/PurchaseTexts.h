#pragma once

#include "store/PlatformProduct.h"

#include <QString>

// Texts of the purchase screen that depend on the data shown.
namespace PurchaseTexts {

// "每月", "每年", "每 3 个月", "每 2 周".
QString periodLabel(const SubscriptionPeriod &period);
// The tab a requested initial value opens: "points" or "plan".
QString initialTab(const QString &initial);

} // namespace PurchaseTexts
