#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads pictures for the image loader on a thread of its own. A large picture arrives in
// dozens of pieces, and each piece handled on the interface thread costs it time while the user
// scrolls; here only the whole download is handed back, once. Lives on its thread: every call
// below runs there.
class ImageFetcher final : public QObject {
public:
    using Flag = std::shared_ptr<std::atomic_bool>;
    // The bytes of a successful download; ok is false for a failed, refused or aborted one.
    using Done = std::function<void(QByteArray bytes, bool ok)>;

    explicit ImageFetcher(qint64 maximumBytes);
    ~ImageFetcher() override;

    // done runs on the thread of context; a download cancelled before it ends hands nothing
    // back. The context must outlive this fetcher's thread.
    void fetch(quint64 id, const QUrl &url, Flag cancelled, QObject *context, Done done);
    void abort(quint64 id);

private:
    qint64 m_maximumBytes;
    QNetworkAccessManager *m_network = nullptr;
    QHash<quint64, QNetworkReply *> m_replies;
};
