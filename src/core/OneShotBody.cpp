/*
 * Feeds a request body from a source device in a single pass, counting the bytes handed out
 * against a length fixed at construction. send() states that length, starts the request and ties
 * the body to the reply; the network layer then pulls the bytes through readData().
 */
#include "OneShotBody.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

std::unique_ptr<QIODevice> bufferOf(QByteArray bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(bytes));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

// The bytes are copied, not moved, into the buffer: argument evaluation order is unspecified, so a
// move could leave bytes.size() at 0.
OneShotBody::OneShotBody(QByteArray bytes, QObject *parent)
    : OneShotBody(bufferOf(bytes), bytes.size(), parent)
{
}

OneShotBody::OneShotBody(std::unique_ptr<QIODevice> source, qint64 size, QObject *parent)
    : QIODevice(parent), m_source(std::move(source)), m_size(size)
{
    open(QIODevice::ReadOnly);
}

OneShotBody::~OneShotBody() = default;

qint64 OneShotBody::bytesAvailable() const
{
    // The base class counts what it has read ahead: of 100 bytes, with 40 pulled through
    // readData() and 10 of those still buffered, 60 + 10 remain.
    return m_size - m_read + QIODevice::bytesAvailable();
}

bool OneShotBody::atEnd() const
{
    return m_read == m_size && QIODevice::bytesAvailable() == 0;
}

qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    const qint64 wanted = std::min(maxSize, m_size - m_read);
    if (wanted <= 0)
        return 0;
    const qint64 n = m_source->read(data, wanted);
    // A source that ends early (a file shortened meanwhile) cannot give the stated length.
    if (n <= 0)
        return -1;
    m_read += n;
    return n;
}

QNetworkReply *OneShotBody::send(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &method,
                                 std::unique_ptr<OneShotBody> body, bool write)
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    if (write)
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = manager->sendCustomRequest(request, method, body.get());
    // Ownership passes only once a reply exists to be the parent.
    body.release()->setParent(reply);
    return reply;
}
