/*
 * Runs downloads keyed by an id and passes each result to the thread of its context. A download
 * ends in the finished handler, whether it succeeded, failed, grew too large or was aborted; the
 * handler forgets the reply, then either drops the result or queues it. The shared cancelled flag
 * decides which, so a caller sets it before abort().
 */
#include "ui/kit/media/ImageFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ImageFetcher::ImageFetcher(qint64 maximumBytes) : m_maximumBytes(maximumBytes) {}

ImageFetcher::~ImageFetcher()
{
    for (QNetworkReply *reply : std::as_const(m_replies)) {
        // abort() emits finished at once, and that handler would remove entries from the hash
        // being looped over.
        reply->disconnect(this);
        reply->abort();
    }
}

void ImageFetcher::fetch(quint64 id, const QUrl &url, Flag cancelled, QObject *context, Done done)
{
    if (cancelled->load())
        return;
    QNetworkRequest request{url};
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    // Made with the first download, on this thread, where its replies must live.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_network->get(request);
    // Ids must be unique among running downloads, as a second insert would replace the first reply
    // and put it out of reach of abort().
    m_replies.insert(id, reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply, cancelled](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the bytes received are checked as well.
        if (cancelled->load() || received > m_maximumBytes || total > m_maximumBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, id, reply, cancelled, context, done = std::move(done)] {
        m_replies.remove(id);
        reply->deleteLater();
        if (cancelled->load())
            return;
        const bool ok = reply->error() == QNetworkReply::NoError;
        QByteArray bytes = ok ? reply->readAll() : QByteArray();
        // A download over the limit arrives here as an error: empty bytes and ok false.
        QMetaObject::invokeMethod(context, [done, bytes = std::move(bytes), ok] { done(bytes, ok); }, Qt::QueuedConnection);
    });
}

void ImageFetcher::abort(quint64 id)
{
    if (QNetworkReply *reply = m_replies.value(id))
        reply->abort(); // finishes at once, with the cancelled flag set: nothing is handed back
}
