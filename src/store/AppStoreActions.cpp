// Production actions: every write of the production pages, with the receipts of long-running work.
#include "AppStore.h"

#include "PageKeys.h"

#include "core/Errors.h"
#include "core/NetworkError.h"
#include "core/rules/Labels.h"
#include "core/rules/Tasks.h"

namespace {

bool isGeneration(const QString &path)
{
    return path == u"workspace/materials/generate" || path == u"workspace/storyboards/generate-video";
}

JSON submittedReceipt(const QString &label, qint64 submittedAt)
{
    return JSON::object({{"label", label}, {"status", "submitting"}, {"submittedAt", JSON(submittedAt)}});
}

// The storyboards an extraction starts from; none when the page could not list them.
std::optional<JSON> storyboardIDs(const JSON &data)
{
    if (!data.isObject() || !data.has(PageKeys::storyboards) || !data.text(PageKeys::storyboardsError).isEmpty())
        return std::nullopt;
    QList<JSON> ids;
    for (const JSON &row : data.obj(PageKeys::storyboards).rows(u"list"))
        ids.append(JSON(row.id()));
    return JSON::list(ids);
}

QString succeededStatus(const QString &path, const JSON &answer)
{
    if (isGeneration(path)) {
        const QString status = answer.text(u"taskStatus");
        return status.isEmpty() ? QStringLiteral("pending") : status;
    }
    if (path == u"workspace/project/analyze")
        return QStringLiteral("processing");
    return QStringLiteral("completed");
}

JSON succeededReceipt(JSON receipt, const QString &path, const JSON &answer)
{
    receipt.set(QStringLiteral("status"), JSON(succeededStatus(path, answer)));
    for (const QString &key : {QStringLiteral("versionId"), QStringLiteral("taskId"), QStringLiteral("progress"),
                              QStringLiteral("error")}) {
        // Null removes the key; a key the answer lacks keeps the receipt's value.
        if (answer.has(key))
            receipt.set(key, answer[key]);
    }
    return receipt;
}

QString succeededNotice(const QString &label, const QString &path, const JSON &answer)
{
    if (isGeneration(path)) {
        const QString status = answer.text(u"taskStatus");
        if (status == u"completed")
            return label + QStringLiteral(" 已完成");
        if (status == u"failed")
            return label + QStringLiteral(" 失败，请查看原因");
        return label + QStringLiteral(" 已提交，等待后台处理");
    }
    if (path == u"workspace/project/analyze")
        return label + QStringLiteral(" 已提交，等待后台处理");
    return label + QStringLiteral(" 已完成");
}

// A refusal (service or input error) is a known outcome, as is a request that never left;
// anything else may have reached the service, a success status whose answer could not be read
// included. A charged generation is not taken for refused when a gateway answered in the
// service's place either.
bool wasRefused(std::exception_ptr error, const QString &path)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return !e.isUnreadableAnswer() && !(isGeneration(path) && e.isGatewayFailure());
    } catch (const InputError &) {
        return true;
    } catch (const NetworkError &e) {
        return e.neverSent();
    } catch (...) {
        return false;
    }
}

// An unconfirmed generation remembers how many reads had left by then: only data of a later read
// shows what the service made of it.
JSON failedReceipt(JSON receipt, std::exception_ptr error, const QString &path, quint64 readsSent)
{
    const bool refused = wasRefused(error, path);
    receipt.set(QStringLiteral("status"), JSON(refused ? QStringLiteral("failed") : QStringLiteral("unknown")));
    receipt.set(QStringLiteral("error"), JSON(describe(error)));
    if (!refused && isGeneration(path))
        receipt.set(readsBeforeKey(), JSON(qint64(readsSent)));
    return receipt;
}

} // namespace

void AppStore::action(QString path, JSON body, Route route, JSON data, QObject *context,
                      std::function<void(JSON)> after)
{
    if (m_busy)
        return;
    const Staleness asked = staleness();
    const QString team = asked.team;
    const std::optional<QString> label = operationLabel(path);
    const QString key = scope(route, team) + path;

    if (isGeneration(path) && (generationInProgress(data) || refusesNewGeneration(m_receipts.value(key)))) {
        setNotice(QStringLiteral("生成任务已提交，请等待结果"));
        return;
    }

    JSON receipt = submittedReceipt(label.value_or(QString()), now());
    if (path == u"workspace/storyboards/extract") {
        if (const std::optional<JSON> ids = storyboardIDs(data))
            receipt.set(QStringLiteral("beforeStoryboardIds"), *ids);
    }
    if (label)
        saveReceipt(key, receipt);

    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    write([this, path, body, asked, project = route.project, key, receipt, guard, guarded, after] {
        return actionTask(path, body, asked, project, key, receipt, guard, guarded, after);
    });
}

// `receipt` is this call's own copy: reconciliation may rewrite the stored one meanwhile, and
// the outcome of this request is what counts.
QCoro::Task<void> AppStore::actionTask(QString path, JSON body, Staleness asked, QString project, QString key,
                                       JSON receipt, QPointer<QObject> context, bool guarded,
                                       std::function<void(JSON)> after)
{
    const QPointer<AppStore> self(this);
    const std::optional<QString> label = operationLabel(path);
    const std::shared_ptr<APIClient> client = m_api;
    JSON answer;
    std::exception_ptr failure;
    try {
        answer = co_await client->request(path, asked.team, project, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!label)
            std::rethrow_exception(failure);
        const JSON failed = failedReceipt(receipt, failure, path, m_readsSent);
        saveReceipt(key, failed);
        // An unconfirmed outcome is told by the page's banner, which asks for a refresh before a
        // retry; an alert with the error would say that the request failed.
        if (failed.text(u"status") == u"unknown")
            co_return;
        std::rethrow_exception(failure);
    }

    // The receipt keeps the outcome under the workspace it was sent for; the notice and the
    // completion speak to the session and workspace that asked, not to whoever came after.
    if (label)
        saveReceipt(key, succeededReceipt(receipt, path, answer));
    if (asked.isStale(staleness()))
        co_return;
    setNotice(label ? succeededNotice(*label, path, answer) : QStringLiteral("操作成功"));
    // The page that asked may be gone; the write itself stands either way.
    if (after && (!guarded || context))
        after(answer);
}
