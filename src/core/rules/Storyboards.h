#pragma once

#include "StoryboardDownload.h"
#include "core/JSON.h"

#include <QList>
#include <QString>

#include <optional>

// Storyboards in episode order: by "index" read as a decimal integer, unreadable indexes last,
// equal indexes in the order given.

// The storyboard after the current one, or nothing after the last; throws InputError when the
// current one is not in the list.
std::optional<JSON> nextStoryboardInEpisode(const QList<JSON> &boards, const QString &currentID);

// One file per storyboard, in episode order; throws InputError when there is nothing to save or
// any storyboard has no finished video at an HTTPS address.
QList<StoryboardDownload> storyboardDownloads(const QString &episodeID, const QList<JSON> &boards);
