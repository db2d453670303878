#pragma once

#include "core/JSON.h"

#include <QString>

#include <optional>

// What the storyboard page reads out of its data and its current task, kept apart from the
// widgets so each rule can be checked on its own.
namespace StoryboardFacts {

// "分镜 " and the index led by zeros to two digits.
QString heading(const JSON &data);
// The draft prompt: the video draft's, else the page's "videoPrompt".
QString draftPrompt(const JSON &data);

// ---- versions
// Whether some variant marked main names the version.
bool isMain(const JSON &data, const JSON &version);
// "图片版本 3" / "视频版本 7": the number, or the count from the top down when unnumbered.
QString versionTitle(const JSON &version, qsizetype position, qsizetype count);
QString versionStatus(const JSON &data, const JSON &version);
// "42%" while processing; nothing otherwise.
std::optional<QString> versionProgress(const JSON &version);

} // namespace StoryboardFacts
