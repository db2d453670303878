#include "MediaDownload.h"

#include "core/OneShotBody.h"
#include "ui/kit/media/PlainNetwork.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// What the reply may hold unread before the socket is throttled.
constexpr qint64 readBufferBytes = 1 << 20;
// A stalled transfer fails after this long without data.
constexpr int idleTimeoutMs = 60'000;

} // namespace

MediaDownload::MediaDownload(QUrl url, const QString &folder, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_file(folder + QStringLiteral("/.miravel-download-XXXXXX"))
{
}

MediaDownload::~MediaDownload()
{
    if (m_reply) {
        // Nothing may resume an awaiting coroutine from inside this destructor.
        m_reply->disconnect();
        m_reply->abort();
    }
}

bool MediaDownload::start()
{
    if (!m_file.open())
        return false;
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(idleTimeoutMs);
    // With a body that cannot be rewound, a connection that drops before the answer is a failed
    // download, reported as such, instead of one the network layer fetches again unseen.
    m_reply = OneShotBody::send(PlainNetwork::manager(), request, QByteArrayLiteral("GET"),
                                std::make_unique<OneShotBody>(QByteArray()), false);
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &MediaDownload::writeAvailable);
    return true;
}

QString MediaDownload::finishFile()
{
    writeAvailable();
    if (m_writeError.isEmpty() && !m_file.flush())
        m_writeError = m_file.errorString();
    m_file.close();
    return m_writeError;
}

void MediaDownload::writeAvailable()
{
    if (!m_reply || !m_writeError.isEmpty())
        return;
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(readBufferBytes);
        if (m_file.write(chunk) != chunk.size()) {
            m_writeError = m_file.errorString();
            m_reply->abort();
            return;
        }
    }
}
