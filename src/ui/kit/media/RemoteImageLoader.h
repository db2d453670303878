#pragma once

#include "ui/kit/media/ImageLoader.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>

#include <QCoro/QCoroTask>

class ImageFetcher;
class QThread;

// The application's one image loader, owned by the composition root and handed to the views
// that show remote pictures. One request per picture and size in flight however many views wait
// for it; pictures are decoded on worker threads at the size they are shown, and decoded images
// are kept within a memory budget; only http and https addresses are fetched, with no service
// headers and no cookies, on a thread of their own. A load nobody waits for any more is abandoned:
// its download is aborted and its decode skipped when it has not started.
class RemoteImageLoader final : public QObject, public ImageLoader {
    Q_OBJECT
public:
    // Pictures are kept at the size they are shown, so several hundred thumbnails fit.
    static constexpr qint64 defaultBudgetBytes = 64LL * 1024 * 1024;
    static constexpr qint64 maximumDownloadBytes = 40LL * 1024 * 1024;

    explicit RemoteImageLoader(qint64 budgetBytes = defaultBudgetBytes, QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    // A cached image is delivered at once; a refused address fails on the next turn of the
    // event loop.
    void load(const QString &address, QObject *receiver, Callback done) override;
    void loadScaled(const QString &address, QSize size, Qt::AspectRatioMode mode, QObject *receiver,
                    Callback done) override;

    static bool acceptable(const QString &address);
    // The size a picture of the given size is decoded at when size is asked for (an invalid
    // size asks for the full picture).
    static QSize decodedSize(QSize picture, QSize size, Qt::AspectRatioMode mode);

    bool isCached(const QString &address) const { return m_cache.contains(cacheKey(address, {}, Qt::KeepAspectRatio)); }
    bool isCached(const QString &address, QSize size, Qt::AspectRatioMode mode) const
    {
        return m_cache.contains(cacheKey(address, size, mode));
    }
    int requestsInFlight() const;
    int decodesInFlight() const;
    qint64 cachedBytes() const { return qint64(m_cache.totalCost()) * 1024; }

private:
    using Flag = std::shared_ptr<std::atomic_bool>;

    struct Waiter {
        QObject *receiver = nullptr; // identity only; liveness is the guard
        QPointer<QObject> guard;
        Callback done;
        QMetaObject::Connection watch;
    };
    // One picture at one size: downloading, then decoding.
    struct Job {
        quint64 id = 0;
        QString address;
        QSize size;
        Qt::AspectRatioMode mode = Qt::KeepAspectRatio;
        bool downloading = false;
        Flag cancelled;
    };

    static QString cacheKey(const QString &address, QSize size, Qt::AspectRatioMode mode);
    void enqueue(const QString &address, QSize size, Qt::AspectRatioMode mode, QObject *receiver, Callback done);
    void start(const QString &key);
    void downloaded(const QString &key, quint64 id, const QByteArray &bytes, bool ok);
    QCoro::Task<> decodeAndDeliver(QString key, QByteArray bytes, QSize size, Qt::AspectRatioMode mode, Flag cancelled);
    void deliver(const QString &key, const QImage &image);
    void forget(QObject *receiver, const QString &key);

    // Made with the first download: the sign-in screen shows no remote image.
    QThread *m_downloads = nullptr;
    ImageFetcher *m_fetcher = nullptr; // lives on m_downloads, which deletes it when it ends
    quint64 m_nextJob = 1;
    QThreadPool m_decoders;
    QHash<QString, QList<Waiter>> m_waiting;
    QHash<QString, Job> m_jobs;
    QCache<QString, QImage> m_cache; // cost in KiB
};
