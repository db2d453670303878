#pragma once

#include "ui/kit/media/ImageLoader.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

// The application's one image loader, owned by the composition root and handed to the views
// that show remote pictures. One request per address in flight however many views wait for
// it; decoded images are kept within a memory budget; only http and https addresses are
// fetched, with no service headers and no cookies.
class RemoteImageLoader final : public QObject, public ImageLoader {
    Q_OBJECT
public:
    static constexpr qint64 defaultBudgetBytes = 96LL * 1024 * 1024;
    static constexpr qint64 maximumDownloadBytes = 40LL * 1024 * 1024;

    explicit RemoteImageLoader(qint64 budgetBytes = defaultBudgetBytes, QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    // A cached image is delivered at once; a refused address fails on the next turn of the
    // event loop.
    void load(const QString &address, QObject *receiver, Callback done) override;

    static bool acceptable(const QString &address);
    bool isCached(const QString &address) const { return m_cache.contains(address); }
    int requestsInFlight() const { return int(m_replies.size()); }

private:
    struct Waiter {
        QObject *receiver = nullptr; // identity only; liveness is the guard
        QPointer<QObject> guard;
        Callback done;
        QMetaObject::Connection watch;
    };

    void start(const QString &address);
    void finished(const QString &address, QNetworkReply *reply);
    void forget(QObject *receiver, const QString &address);

    QNetworkAccessManager *m_network;
    QHash<QString, QList<Waiter>> m_waiting;
    QHash<QString, QNetworkReply *> m_replies;
    QCache<QString, QImage> m_cache; // cost in KiB
};
