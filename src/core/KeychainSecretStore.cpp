/*
 * Each operation builds one QtKeychain job, awaits its finished signal and turns the job's error
 * into the result. The job is configured before it starts and stays alive until that result has
 * been read.
 */
#include "KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

// The awaiting coroutine can resume inside the job's own finished signal, where a plain delete
// would destroy the sender while it is still emitting.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename Job>
using JobPtr = std::unique_ptr<Job, DeleteLater>;

template <typename Job>
JobPtr<Job> makeJob(const QString &service, const QString &account)
{
    JobPtr<Job> job(new Job(service));
    // JobPtr is the sole owner; a job that also deleted itself could be gone before its error or
    // data is read.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// Runs the job to its end. The finished signal may come before the first co_await, so it is
// watched from before the start.
QCoro::Task<void> run(QKeychain::Job *job)
{
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    if (!done)
        co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString service, QString account)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    co_await run(job.get());
    // Every error ends as nullopt, so a caller cannot tell a missing entry from a failed read.
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->binaryData();
}

QCoro::Task<int> KeychainSecretStore::write(QString service, QString account, QByteArray data)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setBinaryData(data);
    co_await run(job.get());
    co_return static_cast<int>(job->error());
}

QCoro::Task<int> KeychainSecretStore::remove(QString service, QString account)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    co_await run(job.get());
    const QKeychain::Error error = job->error();
    // Removing an absent entry counts as success, so a repeated remove still gives 0.
    co_return error == QKeychain::EntryNotFound ? 0 : static_cast<int>(error);
}
