#pragma once

#include <QUrl>

// External addresses the purchase area opens.
namespace Links {

// The web application, where point packs are sold: its origin from the deployment settings.
QUrl pointsStore();
// The platform store's page where the user manages their subscriptions.
QUrl subscriptionManagement();

} // namespace Links
