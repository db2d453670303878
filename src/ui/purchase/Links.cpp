/*
 * Returns two fixed addresses, one of them supplied by a build-time macro.
 */
#include "Links.h"

namespace Links {

QUrl pointsStore()
{
    return QUrl(QStringLiteral(MIRAVEL_WEB_ORIGIN));
}

QUrl subscriptionManagement()
{
    return QUrl(QStringLiteral("https://apps.apple.com/account/subscriptions"));
}

} // namespace Links
