#include "ui/kit/media/RemoteImageLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

RemoteImageLoader::RemoteImageLoader(qint64 budgetBytes, QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_cache(int(qMax<qint64>(1, budgetBytes / 1024)))
{
}

RemoteImageLoader::~RemoteImageLoader()
{
    for (QList<Waiter> &waiters : m_waiting) {
        for (Waiter &waiter : waiters)
            disconnect(waiter.watch);
    }
    m_waiting.clear();
    for (QNetworkReply *reply : std::as_const(m_replies)) {
        reply->disconnect(this);
        reply->abort();
    }
}

bool RemoteImageLoader::acceptable(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme(); // QUrl lower-cases it
    return scheme == u"https" || scheme == u"http";
}

void RemoteImageLoader::load(const QString &address, QObject *receiver, Callback done)
{
    if (!receiver || !done)
        return;
    if (const QImage *image = m_cache.object(address)) {
        done(*image);
        return;
    }
    if (!acceptable(address)) {
        QTimer::singleShot(0, receiver, [done = std::move(done)] { done(QImage()); });
        return;
    }
    Waiter waiter;
    waiter.receiver = receiver;
    waiter.guard = receiver;
    waiter.done = std::move(done);
    waiter.watch = connect(receiver, &QObject::destroyed, this,
                           [this, receiver, address] { forget(receiver, address); });
    m_waiting[address].append(std::move(waiter));
    if (!m_replies.contains(address))
        start(address);
}

void RemoteImageLoader::start(const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    m_replies.insert(address, reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maximumDownloadBytes || total > maximumDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, address, reply] { finished(address, reply); });
}

void RemoteImageLoader::finished(const QString &address, QNetworkReply *reply)
{
    reply->deleteLater();
    if (m_replies.value(address) == reply)
        m_replies.remove(address);
    const QList<Waiter> waiters = m_waiting.take(address);
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        QBuffer buffer;
        buffer.setData(reply->readAll());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (!image.isNull())
        m_cache.insert(address, new QImage(image), int(qMax<qint64>(1, image.sizeInBytes() / 1024)));
    for (const Waiter &waiter : waiters) {
        disconnect(waiter.watch);
        if (waiter.guard)
            waiter.done(image);
    }
}

void RemoteImageLoader::forget(QObject *receiver, const QString &address)
{
    auto found = m_waiting.find(address);
    if (found == m_waiting.end())
        return;
    found->removeIf([receiver](const Waiter &waiter) { return waiter.receiver == receiver; });
    if (!found->isEmpty())
        return;
    m_waiting.erase(found);
    // Nobody waits for this picture any more.
    if (QNetworkReply *reply = m_replies.take(address)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}
