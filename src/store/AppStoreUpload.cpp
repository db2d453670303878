// The upload task: a picked file's private copy goes to storage as one user action.
#include "AppStore.h"

#include "core/Errors.h"
#include "core/LocalFile.h"

void AppStore::upload(LocalFile file, QString kind, QString project, QObject *context,
                      std::function<void(QString)> onUploaded)
{
    // Refused in the caller's turn, so a second action of the same turn is refused too. The
    // copy stays: the caller may still want it.
    if (m_busy)
        return;
    setError(std::nullopt);
    setBusy(true);
    // The client and workspace of this moment: a sign-out or workspace switch meanwhile does
    // not redirect the file.
    runUpload(m_api, teamID(), std::move(file), std::move(kind), std::move(project), QPointer<QObject>(context),
              std::move(onUploaded), sessionStaleness());
}

QCoro::Task<void> AppStore::runUpload(std::shared_ptr<APIClient> client, QString team, LocalFile file, QString kind,
                                      QString project, QPointer<QObject> context,
                                      std::function<void(QString)> onUploaded, Staleness asked)
{
    const QPointer<AppStore> self(this);
    QString address;
    std::exception_ptr failure;
    try {
        address = co_await client->upload(file.path(), file.name(), file.mimeType(), kind, team, project);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        file.cleanup();
        co_return;
    }

    if (failure) {
        handle(failure, asked.session);
        file.cleanup();
        if (self)
            setBusy(false);
        co_return;
    }

    setNotice(QStringLiteral("文件上传成功"));
    file.cleanup();
    if (!self)
        co_return;
    setBusy(false);
    if (!self || !context || !onUploaded)
        co_return;
    // Nobody awaits this task, so whatever the page's callback throws is reported here.
    try {
        onUploaded(address);
    } catch (...) {
        if (self)
            handle(std::current_exception(), asked.session);
    }
}
