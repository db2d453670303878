// Storyboard references (automatic extraction and association) and the next storyboard.
#include "AppStore.h"

#include "core/Errors.h"
#include "core/rules/Labels.h"
#include "core/rules/Storyboards.h"
#include "core/rules/Tasks.h"

namespace {

const QString relatedPath = QStringLiteral("workspace/storyboards/related-materials");
const QString mentionPath = QStringLiteral("workspace/storyboards/mention-materials");
const QString storyboardsPath = QStringLiteral("workspace/storyboards");

// Built outside the coroutines: GCC 12 mishandles braced lists inside them.
APIClient::Query relatedQuery(const Route &route)
{
    return {{QStringLiteral("episodeId"), route.episode}, {QStringLiteral("storyboardId"), route.item}};
}

APIClient::Query episodeQuery(const Route &route)
{
    return {{QStringLiteral("episodeId"), route.episode}};
}

JSON mentionBody(const Route &route, const QString &prompt)
{
    return JSON::object({{"episodeId", route.episode}, {"storyboardId", route.item}, {"prompt", prompt}});
}

// The service may still be working after our wait ran out, so a time-out gets its own text,
// telling the user not to retry at once. Every other failure stays as it is.
std::exception_ptr withTimeoutText(std::exception_ptr failure, const QString &timeoutText)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError &error) {
        if (error.code() == NetworkError::timedOut)
            return std::make_exception_ptr(InputError(timeoutText));
    } catch (...) {
    }
    return failure;
}

} // namespace

void AppStore::extractStoryboardMaterials(Route route, QObject *context, std::function<void(JSON)> completion)
{
    if (m_busy)
        return;
    if (refusedWhileUnsettled(scope(route, teamID()) + relatedPath, operationLabel(relatedPath).value_or(QString())))
        return;
    write([this, route, guard = QPointer<QObject>(context), completion] {
        return extractTask(route, guard, completion);
    });
}

bool AppStore::referenceExtractionUnconfirmed(const Route &route) const
{
    return outcomeUnconfirmed(route, relatedPath);
}

void AppStore::associateStoryboardMaterials(Route route, QString prompt, QObject *context,
                                            std::function<void(JSON)> completion)
{
    write([this, route, prompt, guard = QPointer<QObject>(context), completion] {
        return associateTask(route, prompt, guard, completion);
    });
}

void AppStore::nextStoryboard(Route route)
{
    write([this, route] { return nextStoryboardTask(route); });
}

QCoro::Task<void> AppStore::extractTask(Route route, QPointer<QObject> context, std::function<void(JSON)> completion)
{
    require(!route.episode.isEmpty() && !route.item.isEmpty(), QStringLiteral("缺少分镜信息，请刷新后重试"));
    co_await referenceTask(extractOperation(route), route, context, completion);
}

QCoro::Task<void> AppStore::associateTask(Route route, QString prompt, QPointer<QObject> context,
                                          std::function<void(JSON)> completion)
{
    co_await referenceTask(associateOperation(route, prompt), route, context, completion);
}

AppStore::ReferenceOperation AppStore::extractOperation(const Route &route)
{
    return {relatedPath, std::nullopt, relatedQuery(route), &AppStore::setExtractingReferences,
            QStringLiteral("等待自动提取结果超时，尚未确认处理结果。服务端可能仍在处理，"
                           "请勿连续重试；也可手动选择参考素材。"),
            QStringLiteral("参考素材提取完成")};
}

AppStore::ReferenceOperation AppStore::associateOperation(const Route &route, const QString &prompt)
{
    return {mentionPath, mentionBody(route, prompt), {}, &AppStore::setAssociating,
            QStringLiteral("等待自动关联结果超时，尚未确认处理结果。服务端可能仍在处理，"
                           "请勿连续重试；也可手动选择参考素材。"),
            QStringLiteral("素材关联完成")};
}

// One long request whose answer goes to the page's completion; the progress flag is set for
// its whole run and cleared last on success (after the completion and the notice).
QCoro::Task<void> AppStore::referenceTask(ReferenceOperation operation, Route route, QPointer<QObject> context,
                                          std::function<void(JSON)> completion)
{
    const QPointer<AppStore> self(this);
    (this->*operation.setFlag)(true);
    // A charged operation keeps a receipt in the storyboard's scope, as the production actions do.
    const std::optional<QString> label = operationLabel(operation.path);
    const Staleness asked = staleness();
    const QString key = scope(route, asked.team) + operation.path;
    JSON receipt = submittedReceipt(label.value_or(QString()), now());
    if (label)
        saveReceipt(key, receipt);

    std::optional<JSON> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<APIClient> client = m_api;
        answer = co_await client->request(operation.path, teamID(), route.project, operation.body, operation.query);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        (this->*operation.setFlag)(false);
        const std::exception_ptr told = withTimeoutText(failure, operation.timeoutText);
        if (label && keptUnknown(key, receipt, failure, describe(told), *label, asked))
            co_return;
        std::rethrow_exception(told);
    }
    // Its results went to the page: no task is left to show.
    if (label) {
        receipt.set(QStringLiteral("status"), JSON("results_available"));
        saveReceipt(key, receipt);
    }

    try {
        if (context && completion)
            completion(*answer);
    } catch (...) {
        if (self)
            (this->*operation.setFlag)(false);
        throw;
    }
    if (!self)
        co_return;
    setNotice(operation.notice);
    (this->*operation.setFlag)(false);
}

QCoro::Task<void> AppStore::nextStoryboardTask(Route route)
{
    const QPointer<AppStore> self(this);
    // The move belongs to the page it was asked from, in this session.
    const Staleness asked = sessionStaleness();
    const std::shared_ptr<APIClient> client = m_api;
    const JSON answer = co_await client->request(storyboardsPath, teamID(), route.project, std::nullopt,
                                                 episodeQuery(route));
    if (!self || asked.isStale(sessionStaleness()))
        co_return;

    const std::optional<JSON> next = nextStoryboardInEpisode(answer.rows(u"list"), route.item);
    if (!next) {
        setLastStoryboardID(route.item);
        if (self)
            setNotice(QStringLiteral("已经是本集最后一个分镜"));
        co_return;
    }
    // A user who went back or elsewhere meanwhile stays where they are.
    if (m_projectPath.isEmpty() || m_projectPath.last() != route)
        co_return;
    QList<Route> path = m_projectPath;
    path.append(Route(route.screen, route.project, route.episode, next->text(u"id")));
    setProjectPath(std::move(path));
}
