#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// A request body that can be read once and never rewound. When a connection drops after a
// request went out, the network layer sends it again on a new connection if it can rewind the
// body; with this body it cannot, so it fails the request instead. Nothing is ever sent twice
// behind the caller's back: a write may already have been applied (a charged submission, an
// upload reported as stored), and a failed transfer must be reported as failed.
class OneShotBody final : public QIODevice {
public:
    // An in-memory body (empty for a read).
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr);
    // `size` bytes streamed from an open source device, which the body owns.
    OneShotBody(std::unique_ptr<QIODevice> source, qint64 size, QObject *parent = nullptr);
    ~OneShotBody() override;

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override;
    qint64 size() const override { return m_size; }
    bool atEnd() const override;

    // Sends the request with the body: its length stated and unbuffered, so the network layer
    // reads from the body itself instead of copying it into a buffer it could rewind. A write
    // stays on HTTP/1.1, where the body is what stops a resend; HTTP/2 streams are handled
    // elsewhere in the network layer. The reply owns the body.
    static QNetworkReply *send(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &method,
                               std::unique_ptr<OneShotBody> body, bool write);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_source;
    qint64 m_size = 0;
    qint64 m_read = 0;
};
