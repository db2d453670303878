/*
 * Turns subscription periods and requested tab values into display texts and tab keys, with plain
 * functions that keep no state.
 */
#include "PurchaseTexts.h"

namespace PurchaseTexts {

namespace {

QString unitWord(SubscriptionPeriod::Unit unit)
{
    switch (unit) {
    case SubscriptionPeriod::Unit::day:
        return QStringLiteral("天");
    case SubscriptionPeriod::Unit::week:
        return QStringLiteral("周");
    case SubscriptionPeriod::Unit::month:
        return QStringLiteral("个月");
    case SubscriptionPeriod::Unit::year:
        return QStringLiteral("年");
    }
    return QString();
}

} // namespace

QString periodLabel(const SubscriptionPeriod &period)
{
    // A value of 1 drops the number, and month needs its own word, since unitWord() would give
    // 每个月.
    if (period.value == 1)
        return QStringLiteral("每")
               + (period.unit == SubscriptionPeriod::Unit::month ? QStringLiteral("月") : unitWord(period.unit));
    return QStringLiteral("每 ") + QString::number(period.value) + u' ' + unitWord(period.unit);
}

QString initialTab(const QString &initial)
{
    // The match is exact; an empty string opens the plans.
    return initial == u"points" ? QStringLiteral("points") : QStringLiteral("plan");
}

} // namespace PurchaseTexts
