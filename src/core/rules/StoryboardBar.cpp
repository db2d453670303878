/*
 * Derives what the storyboard page's bottom bar shows from the page data, the current task and a
 * few flags. storyboardBar first discards a task that belongs to reference extraction, then feeds
 * the remaining one to the two public checks for running and existing video work. It holds no
 * state, so the bar has to be derived again whenever an input changes.
 */
#include "StoryboardBar.h"

#include "Labels.h"
#include "Tasks.h"

#include <algorithm>

namespace {

// No task reads as an empty status, which matches none of the words tested below.
QString taskStatus(const std::optional<JSON> &task)
{
    return task ? task->text(u"status") : QString();
}

bool isOneOf(const QString &word, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(), [&word](const char16_t *candidate) { return word == QStringView(candidate); });
}

// The page's task as far as its video is concerned: the automatic reference extraction, whose
// receipt shares the page, says nothing about a generation.
std::optional<JSON> videoTask(const std::optional<JSON> &task)
{
    if (task && task->text(u"label") == operationLabel(QStringLiteral("workspace/storyboards/related-materials")))
        return std::nullopt;
    return task;
}

} // namespace

bool storyboardGenerationRunning(const JSON &data, const std::optional<JSON> &task)
{
    // "submitting" counts here, so generation is blocked before the service has listed a version.
    return generationInProgress(data) || isOneOf(taskStatus(task), {u"submitting", u"pending", u"processing"});
}

bool storyboardVideoWorkPresent(const JSON &data, const std::optional<JSON> &task)
{
    if (isOneOf(taskStatus(task), {u"pending", u"processing", u"completed"}) || generationInProgress(data))
        return true;
    // A pending video version counts here even without a task id, which generationInProgress would
    // require.
    const QList<JSON> versions = data.rows(u"versions");
    return std::any_of(versions.cbegin(), versions.cend(), [](const JSON &version) {
        return version.text(u"type") == u"video" &&
               isOneOf(version.text(u"status"), {u"pending", u"processing", u"completed"});
    });
}

StoryboardBar storyboardBar(const JSON &data, const std::optional<JSON> &pageTask, bool loaded, bool busy,
                            const QString &lastStoryboardID, const QString &storyboardID)
{
    const std::optional<JSON> task = videoTask(pageTask);
    // The filtered task is used from here on; with pageTask, a running extraction would show the
    // video title and disable the button.
    const bool running = storyboardGenerationRunning(data, task);
    const bool models = !data.obj(u"models").rows(u"list").isEmpty();
    StoryboardBar bar;
    if (running)
        bar.title = QStringLiteral("视频生成中");
    else
        bar.title = data.rows(u"versions").isEmpty() ? QStringLiteral("生成分镜视频") : QStringLiteral("生成新版本");
    // An unconfirmed generation waits for the page's data to be read again before another.
    const bool unconfirmed = task && refusesNewGeneration(*task);
    // `unconfirmed` adds the unknown, unsettled outcome, which `running` does not cover: the title
    // stays that of an idle page while the button is disabled.
    bar.generateEnabled = !running && !unconfirmed && !busy && models && loaded;
    const bool work = loaded && storyboardVideoWorkPresent(data, task);
    // At most one of the next button and the last note shows, and neither does before video work
    // exists.
    const bool last = lastStoryboardID == storyboardID;
    bar.nextShown = work && !last;
    bar.nextEnabled = !busy;
    bar.lastShown = work && last;
    bar.noModelsShown = loaded && !models;
    return bar;
}
