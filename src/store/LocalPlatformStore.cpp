#include "LocalPlatformStore.h"

#include "core/InputError.h"

LocalPlatformStore::LocalPlatformStore(QObject *parent) : PlatformStore(parent) {}

QString LocalPlatformStore::notAvailableText()
{
    return QStringLiteral("此设备暂不支持应用内购买");
}

QCoro::Task<QList<PlatformProduct>> LocalPlatformStore::products(QStringList)
{
    throw InputError(notAvailableText());
    co_return {};
}

QCoro::Task<PlatformPurchase> LocalPlatformStore::purchase(QString, QUuid)
{
    throw InputError(notAvailableText());
    co_return {};
}

QCoro::Task<QList<PlatformTransaction>> LocalPlatformStore::unfinished()
{
    co_return {};
}

QCoro::Task<QList<PlatformTransaction>> LocalPlatformStore::currentEntitlements()
{
    co_return {};
}

QCoro::Task<void> LocalPlatformStore::finish(PlatformTransaction)
{
    co_return;
}

QCoro::Task<void> LocalPlatformStore::sync()
{
    throw InputError(notAvailableText());
    co_return;
}
