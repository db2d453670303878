// Production actions: every write of the production pages, with the receipts of long-running work.
#include "AppStore.h"

#include "PageKeys.h"

#include "core/Errors.h"
#include "core/rules/Labels.h"
#include "core/rules/Tasks.h"

namespace {

bool isGeneration(const QString &path)
{
    return path == u"workspace/materials/generate" || path == u"workspace/storyboards/generate-video";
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

    // A generation is also held back while it runs; any other charged operation only while its
    // outcome is unknown.
    if (isGeneration(path) && (generationInProgress(data) || refusesNewGeneration(m_receipts.value(key)))) {
        setNotice(QStringLiteral("生成任务已提交，请等待结果"));
        return;
    }
    if (label && refusedWhileUnsettled(key, *label))
        return;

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
        if (!label || !keptUnknown(key, receipt, failure, describe(failure), *label, asked))
            std::rethrow_exception(failure);
        co_return;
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
