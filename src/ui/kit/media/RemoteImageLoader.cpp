#include "ui/kit/media/RemoteImageLoader.h"

#include <QBuffer>
#include <QImageReader>
#include "ui/kit/media/ImageFetcher.h"

#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

bool wantsSize(QSize size)
{
    return size.isValid() && !size.isEmpty();
}

// Runs on a worker thread: it touches nothing but its arguments.
QImage decode(QByteArray bytes, QSize size, Qt::AspectRatioMode mode, std::shared_ptr<std::atomic_bool> cancelled)
{
    if (cancelled->load())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (wantsSize(size)) {
        const QSize stored = reader.size();
        // The size is asked for as shown, and a quarter turn shows the stored picture on its side.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? stored.transposed() : stored;
        const QSize target = RemoteImageLoader::decodedSize(shown, size, mode);
        if (stored.isValid() && target != shown)
            reader.setScaledSize(turned ? target.transposed() : target);
    }
    if (cancelled->load())
        return {};
    return reader.read();
}

} // namespace

RemoteImageLoader::RemoteImageLoader(qint64 budgetBytes, QObject *parent)
    : QObject(parent), m_cache(int(qMax<qint64>(1, budgetBytes / 1024)))
{
    // Decoding leaves cores to the interface and to the rest of the machine.
    m_decoders.setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 2, 4));
}

RemoteImageLoader::~RemoteImageLoader()
{
    for (QList<Waiter> &waiters : m_waiting) {
        for (Waiter &waiter : waiters)
            disconnect(waiter.watch);
    }
    m_waiting.clear();
    for (Job &job : m_jobs)
        job.cancelled->store(true);
    m_jobs.clear();
    if (m_downloads) {
        // The fetcher goes with its thread and aborts what it still downloads; nothing it
        // handed back before reaches this object, whose queued calls die with it.
        m_downloads->quit();
        m_downloads->wait();
    }
    // m_decoders waits for the decodes under way; the skipped ones return at once.
}

bool RemoteImageLoader::acceptable(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme(); // QUrl lower-cases it
    return scheme == u"https" || scheme == u"http";
}

QSize RemoteImageLoader::decodedSize(QSize picture, QSize size, Qt::AspectRatioMode mode)
{
    if (!picture.isValid() || !wantsSize(size))
        return picture;
    const QSize target = picture.scaled(size, mode).expandedTo(QSize(1, 1));
    // Only ever smaller: enlarging adds bytes and no detail.
    if (target.width() > picture.width() || target.height() > picture.height())
        return picture;
    return target;
}

QString RemoteImageLoader::cacheKey(const QString &address, QSize size, Qt::AspectRatioMode mode)
{
    if (!wantsSize(size))
        return address;
    // A newline never survives in an accepted address, so keys of different sizes never clash.
    return address + QStringLiteral("\n%1x%2/%3").arg(size.width()).arg(size.height()).arg(int(mode));
}

int RemoteImageLoader::requestsInFlight() const
{
    return int(std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const Job &job) { return job.downloading; }));
}

int RemoteImageLoader::decodesInFlight() const
{
    return int(std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const Job &job) { return !job.downloading; }));
}

void RemoteImageLoader::load(const QString &address, QObject *receiver, Callback done)
{
    enqueue(address, {}, Qt::KeepAspectRatio, receiver, std::move(done));
}

void RemoteImageLoader::loadScaled(const QString &address, QSize size, Qt::AspectRatioMode mode, QObject *receiver,
                                   Callback done)
{
    enqueue(address, wantsSize(size) ? size : QSize(), mode, receiver, std::move(done));
}

void RemoteImageLoader::enqueue(const QString &address, QSize size, Qt::AspectRatioMode mode, QObject *receiver,
                                Callback done)
{
    if (!receiver || !done)
        return;
    const QString key = cacheKey(address, size, mode);
    if (const QImage *image = m_cache.object(key)) {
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
    waiter.watch = connect(receiver, &QObject::destroyed, this, [this, receiver, key] { forget(receiver, key); });
    m_waiting[key].append(std::move(waiter));
    if (!m_jobs.contains(key)) {
        Job job;
        job.address = address;
        job.size = size;
        job.mode = mode;
        job.cancelled = std::make_shared<std::atomic_bool>(false);
        m_jobs.insert(key, job);
        start(key);
    }
}

void RemoteImageLoader::start(const QString &key)
{
    if (!m_downloads) {
        m_downloads = new QThread(this);
        m_downloads->setObjectName(QStringLiteral("image downloads"));
        m_fetcher = new ImageFetcher(maximumDownloadBytes);
        m_fetcher->moveToThread(m_downloads);
        connect(m_downloads, &QThread::finished, m_fetcher, &QObject::deleteLater);
        m_downloads->start();
    }
    Job &job = m_jobs[key];
    job.id = m_nextJob++;
    job.downloading = true;
    const QUrl url(job.address);
    QMetaObject::invokeMethod(m_fetcher, [this, fetcher = m_fetcher, key, id = job.id, url, cancelled = job.cancelled] {
        fetcher->fetch(id, url, cancelled, this, [this, key, id](const QByteArray &bytes, bool ok) {
            downloaded(key, id, bytes, ok);
        });
    });
}

void RemoteImageLoader::downloaded(const QString &key, quint64 id, const QByteArray &bytes, bool ok)
{
    auto job = m_jobs.find(key);
    if (job == m_jobs.end() || job->id != id)
        return;
    job->downloading = false;
    if (!ok) {
        deliver(key, QImage());
        return;
    }
    decodeAndDeliver(key, bytes, job->size, job->mode, job->cancelled);
}

QCoro::Task<> RemoteImageLoader::decodeAndDeliver(QString key, QByteArray bytes, QSize size, Qt::AspectRatioMode mode,
                                                  Flag cancelled)
{
    QPointer<RemoteImageLoader> self(this);
    try {
        const QImage image = co_await QtConcurrent::run(&m_decoders, decode, std::move(bytes), size, mode, cancelled);
        // Abandoned meanwhile: a later load of the same key runs as its own job.
        if (!self || cancelled->load())
            co_return;
        deliver(key, image);
    } catch (...) {
        // Nothing is thrown on purpose; a failure here must not take the application down.
        if (self && !cancelled->load())
            deliver(key, QImage());
    }
}

void RemoteImageLoader::deliver(const QString &key, const QImage &image)
{
    m_jobs.remove(key);
    const QList<Waiter> waiters = m_waiting.take(key);
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), int(qMax<qint64>(1, image.sizeInBytes() / 1024)));
    for (const Waiter &waiter : waiters) {
        disconnect(waiter.watch);
        if (waiter.guard)
            waiter.done(image);
    }
}

void RemoteImageLoader::forget(QObject *receiver, const QString &key)
{
    auto found = m_waiting.find(key);
    if (found == m_waiting.end())
        return;
    found->removeIf([receiver](const Waiter &waiter) { return waiter.receiver == receiver; });
    if (!found->isEmpty())
        return;
    m_waiting.erase(found);
    // Nobody waits for this picture any more.
    const Job job = m_jobs.take(key);
    if (job.cancelled)
        job.cancelled->store(true);
    if (job.downloading)
        QMetaObject::invokeMethod(m_fetcher, [fetcher = m_fetcher, id = job.id] { fetcher->abort(id); });
}
