#pragma once

#include "core/JSON.h"

#include <QString>

#include <optional>

// The storyboard page's bottom bar: the generate button with its title, the way to the next
// storyboard (or the note that this is the episode's last) and the note about missing models.
struct StoryboardBar {
    QString title;                // "视频生成中", "生成新版本" or "生成分镜视频"
    bool generateEnabled = false;
    bool nextShown = false;       // "制作下一个分镜"
    bool nextEnabled = false;
    bool lastShown = false;       // "已到本集最后一个分镜"
    bool noModelsShown = false;   // "暂无可用模型，请刷新后重试"

    friend bool operator==(const StoryboardBar &, const StoryboardBar &) = default;
};

// From the storyboard's data, its current task (from the receipts and its versions; one of the
// automatic reference extraction counts as none), whether the page has loaded, whether the store
// is busy, the storyboard where the last search for a next one ended and this storyboard's id.
StoryboardBar storyboardBar(const JSON &data, const std::optional<JSON> &task, bool loaded, bool busy,
                            const QString &lastStoryboardID, const QString &storyboardID);

// A generation of the storyboard runs: a running version, or a task still on its way.
bool storyboardGenerationRunning(const JSON &data, const std::optional<JSON> &task);
// Video work exists, running or done; a task that is only being submitted does not count.
bool storyboardVideoWorkPresent(const JSON &data, const std::optional<JSON> &task);
