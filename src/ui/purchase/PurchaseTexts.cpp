#include "PurchaseTexts.h"

#include "store/IAPStore.h"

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
    if (period.value == 1)
        return QStringLiteral("每")
               + (period.unit == SubscriptionPeriod::Unit::month ? QStringLiteral("月") : unitWord(period.unit));
    return QStringLiteral("每 ") + QString::number(period.value) + u' ' + unitWord(period.unit);
}

QString initialTab(const QString &initial)
{
    return initial == u"points" ? QStringLiteral("points") : QStringLiteral("plan");
}

QString subscriptionTerms()
{
    QString terms = QStringLiteral("· 会员为自动续期订阅，确认购买后通过 Apple 账户扣款。\n"
                                   "· 订阅在当前周期结束前 24 小时内自动续费，除非提前至少 24 小时关闭自动续订。\n"
                                   "· 可在「设置 → Apple 账户 → 订阅」中管理或取消订阅。\n"
                                   "· 会员权益与赠送积分以Miravel服务端发放为准。");
#ifndef Q_OS_MACOS
    // The platform store is the system's own application store here.
    const QString account = IAPStore::platformText(QStringLiteral("App Store")) + QStringLiteral("账户");
    terms.replace(QStringLiteral("通过 Apple 账户"), QStringLiteral("通过") + account);
    terms.replace(QStringLiteral("Apple 账户"), account);
#endif
    return terms;
}

} // namespace PurchaseTexts
