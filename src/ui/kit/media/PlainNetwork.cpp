/*
 * Creates the shared access manager on first use and finds it again by object name among the
 * application's direct children, so no static pointer is kept that could outlive the application.
 */
#include "ui/kit/media/PlainNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace PlainNetwork {

QNetworkAccessManager *manager()
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString name = QStringLiteral("kitPlainNetwork");
    if (auto *existing = app->findChild<QNetworkAccessManager *>(name, Qt::FindDirectChildrenOnly))
        return existing;
    auto *network = new QNetworkAccessManager(app);
    network->setObjectName(name);
    network->setCookieJar(nullptr);
    network->setCache(nullptr);
    return network;
}

} // namespace PlainNetwork
