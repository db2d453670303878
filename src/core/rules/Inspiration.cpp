/*
 * Turns creation input into request bodies and folds the service's answers into turns, record ids
 * and media items. payload() checks the prompt, copies the keys its mode takes and finishes the
 * body for that mode. mergeTurns() and turnsAfterAction() bring a conversation up to date after a
 * page or a user's decision, and agentActionRequest() builds the request for that decision. The
 * functions work on copies and return new values, so a caller must store the result.
 */
#include "Inspiration.h"

#include "core/Errors.h"
#include "core/Graphemes.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr qsizetype maxPromptLength = 5000;
constexpr qsizetype maxAgentReferences = 20;

// Works as an allow list for payload(): an input key missing here never reaches the body, so a new
// form field must be added for its mode.
QStringList takenKeys(bool agent)
{
    if (agent) {
        return {QStringLiteral("prompt"),       QStringLiteral("references"),   QStringLiteral("skillMode"),
                QStringLiteral("skillId"),      QStringLiteral("modelMode"),    QStringLiteral("agentModelId"),
                QStringLiteral("imageModelId"), QStringLiteral("videoModelId"), QStringLiteral("imageOptions"),
                QStringLiteral("videoOptions")};
    }
    return {QStringLiteral("prompt"), QStringLiteral("references"), QStringLiteral("modelId"),
            QStringLiteral("options")};
}

JSON agentBody(JSON body)
{
    require(body.rows(u"references").size() <= maxAgentReferences,
            QStringLiteral("Agent 最多支持 20 项参考素材"));
    if (!body.has(u"skillMode"))
        body.set(QStringLiteral("skillMode"), QStringLiteral("auto"));
    // The mode follows from the models and overwrites any modelMode copied from the input. One
    // named image or video model makes it manual; agentModelId alone leaves it auto.
    const bool manual = !body.text(u"imageModelId").isEmpty() || !body.text(u"videoModelId").isEmpty();
    body.set(QStringLiteral("modelMode"), manual ? QStringLiteral("manual") : QStringLiteral("auto"));
    return body;
}

JSON mediaItem(const QString &url, bool video)
{
    return JSON::object({
        {QStringLiteral("url"), url},
        {QStringLiteral("mediaType"), video ? QStringLiteral("video") : QStringLiteral("image")},
        {QStringLiteral("name"), video ? QStringLiteral("生成视频") : QStringLiteral("生成图片")},
    });
}

} // namespace

namespace Inspiration {

// A status added here also needs a label in statusLabel(), or the user sees its raw name.
const QSet<QString> &activeStatuses()
{
    static const QSet<QString> statuses{QStringLiteral("queued"),     QStringLiteral("pending"),
                                        QStringLiteral("running"),    QStringLiteral("processing"),
                                        QStringLiteral("waiting_tool"), QStringLiteral("waiting_user")};
    return statuses;
}

bool isActive(const QString &status)
{
    return activeStatuses().contains(status);
}

QString statusLabel(const QString &status)
{
    if (status == u"queued" || status == u"pending")
        return QStringLiteral("已排队");
    if (status == u"running" || status == u"processing")
        return QStringLiteral("生成中");
    if (status == u"waiting_tool")
        return QStringLiteral("生成素材中");
    if (status == u"waiting_user")
        return QStringLiteral("等待你的回复");
    if (status == u"completed")
        return QStringLiteral("已完成");
    if (status == u"failed")
        return QStringLiteral("生成失败");
    if (status == u"cancelled")
        return QStringLiteral("已停止");
    if (status.isEmpty())
        return QStringLiteral("状态待确认");
    return status;
}

JSON payload(const QString &mode, const JSON &input, const QString &conversationID)
{
    // The limit applies to the text as typed; the body carries it untrimmed too.
    const QString prompt = input.text(u"prompt");
    // Trimming serves only the blank test: 4,990 letters followed by 20 spaces count as 5,010 and
    // are refused.
    require(!prompt.trimmed().isEmpty() && Graphemes::count(prompt) <= maxPromptLength,
            QStringLiteral("请输入 1–5000 字的创作描述"));

    const bool agent = mode == u"agent";
    JSON body = JSON::object();
    for (const QString &key : takenKeys(agent)) {
        const JSON value = input[key];
        // Nulls are left out, so agentBody() finds a null skillMode missing and fills in its
        // default.
        if (!value.isNull())
            body.set(key, value);
    }
    if (!conversationID.isEmpty())
        body.set(QStringLiteral("conversationId"), conversationID);

    // An unknown mode has been handled like a media mode so far and is refused only at the end, so
    // a blank prompt is reported before it.
    if (agent)
        return agentBody(body);
    if (mode == u"image" || mode == u"video") {
        require(!body.text(u"modelId").isEmpty(), QStringLiteral("请选择生成模型"));
        body.set(QStringLiteral("type"), mode);
        return body;
    }
    throw InputError(QStringLiteral("不支持的创作类型"));
}

QStringList artifactRecordIDs(const JSON &run)
{
    // Read in place: a run can hold thousands of events, polled again and again.
    const JSON events = run[u"events"];
    // Most events name one new record: room for that many ids is made once, not grown step by step.
    const qsizetype expected = events.arrayValue().size() + 8;
    QStringList result;
    result.reserve(expected);
    QSet<QString> seen;
    seen.reserve(expected);
    // First come, first listed: the set's size tells a new id from one seen, in one lookup.
    const auto add = [&result, &seen](const QString &id) {
        const qsizetype before = seen.size();
        if (!id.isEmpty() && (seen.insert(id), seen.size() != before))
            result.append(id);
    };
    const auto addAll = [&add](const JSON &ids) {
        for (const JSON &id : ids.arrayValue())
            add(id.stringValue());
    };
    // The final output goes first, so its records lead the list. With b, a there and events naming
    // a, then c, the result is b, a, c.
    addAll(run[u"finalOutput"][u"recordIds"]);
    for (const JSON &event : events.arrayValue()) {
        if (!event.isObject())
            continue;
        const JSON payload = event[u"payload"];
        add(payload.text(u"recordId"));
        addAll(payload[u"recordIds"]);
    }
    return result;
}

QList<JSON> mergeTurns(const QList<JSON> &held, const QList<JSON> &page)
{
    QList<JSON> turns;
    QHash<QString, qsizetype> positions;
    // The page comes second, so its copy of a turn replaces the held one at the same position.
    // Held A, B and a page with a newer B and C give A, newer B, C before sorting.
    for (const QList<JSON> *part : {&held, &page}) {
        for (const JSON &turn : *part) {
            const QString id = turn.id();
            const auto found = positions.constFind(id);
            if (found != positions.constEnd()) {
                turns[*found] = turn;
            } else {
                positions.insert(id, turns.size());
                turns.append(turn);
            }
        }
    }
    QList<std::pair<QString, JSON>> keyed;
    keyed.reserve(turns.size());
    // The keys are compared as text, so createdAt must be written so that text order is time
    // order, as in ISO 8601 with one fixed width and offset. The appended id orders turns of the
    // same instant the same way on each merge.
    for (const JSON &turn : std::as_const(turns))
        keyed.append({turn.text(u"createdAt") + turn.id(), turn});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<JSON> sorted;
    sorted.reserve(keyed.size());
    for (const auto &entry : std::as_const(keyed))
        sorted.append(entry.second);
    return sorted;
}

// Gives no value for a newest page read once the cursor is set, since that page says nothing about
// how far back the older ones have been read. Otherwise gives the page's cursor, or an empty
// string when no more pages follow; callers must keep these two cases apart.
std::optional<QString> cursorAfterPage(const JSON &page, bool older, bool cursorInitialized)
{
    if (!older && cursorInitialized)
        return std::nullopt;
    return page.flag(u"hasMore") ? page.text(u"nextCursor") : QString();
}

AgentActionRequest agentActionRequest(const JSON &run, const QString &action, const QString &answer)
{
    const QString base = QStringLiteral("workspace/open-gen/agent-runs/") + run.id() + u'/';
    const QString toolCallID = run.obj(u"pendingAction").text(u"toolCallId");
    if (action == u"answer")
        return {base + action, JSON::object({{"toolCallId", toolCallID}, {"answer", answer}})};
    // Both decisions go to one path and differ only in the flag: decline sends confirmed as false.
    if (action == u"confirm" || action == u"decline")
        return {base + QStringLiteral("video-confirmation"),
                JSON::object({{"toolCallId", toolCallID}, {"confirmed", action == u"confirm"}})};
    // Any other action becomes the last path segment as given, with an empty object as its body.
    return {base + action, JSON::object()};
}

QList<JSON> turnsAfterAction(const QList<JSON> &turns, const JSON &run, const QString &action)
{
    // The pending action is removed because it has just been dealt with. Every action except
    // cancel sets the run to running, decline included.
    JSON acted = run.removing({QStringLiteral("pendingAction")});
    acted.set(QStringLiteral("status"), action == u"cancel" ? QStringLiteral("cancelled") : QStringLiteral("running"));
    QList<JSON> result = turns;
    for (JSON &turn : result) {
        if (turn.obj(u"run").id() == run.id())
            turn.set(QStringLiteral("run"), acted);
    }
    return result;
}

QList<JSON> media(const JSON &record)
{
    QList<JSON> result;
    for (const JSON &image : record.rows(u"images"))
        result.append(mediaItem(image.text(u"url"), false));
    // Images may also be plain strings. This second pass adds them after the items of the first,
    // so a mixed list does not keep its order.
    for (const JSON &element : record[u"images"].arrayValue()) {
        if (element.isString() && !element.stringValue().isEmpty())
            result.append(mediaItem(element.stringValue(), false));
    }
    const QString video = record.text(u"videoUrl");
    if (!video.isEmpty())
        result.append(mediaItem(video, true));
    return result;
}

} // namespace Inspiration
