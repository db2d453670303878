/*
 * Orders an episode's storyboards and answers two questions from that order: which one follows the
 * current one, and which files a download of the whole episode consists of. Both functions sort
 * through inBoardOrder, so navigation and downloads agree on the sequence. Requests that cannot be
 * met throw InputError with a message for the user.
 */
#include "Storyboards.h"

#include "core/InputError.h"
#include "core/Graphemes.h"
#include "core/NumberText.h"

#include <algorithm>
#include <limits>

namespace {

qint64 boardOrderKey(const JSON &board)
{
    // An unreadable index becomes the largest value and so sorts last.
    return NumberText::toInt64(board.text(u"index")).value_or(std::numeric_limits<qint64>::max());
}

QList<JSON> inBoardOrder(QList<JSON> boards)
{
    // The sort must be stable, or boards with equal or unreadable indexes could change places
    // between calls.
    std::stable_sort(boards.begin(), boards.end(),
                     [](const JSON &a, const JSON &b) { return boardOrderKey(a) < boardOrderKey(b); });
    return boards;
}

// "分镜_" + the index padded with zeros to at least three characters + ".mp4".
QString downloadName(const QString &index)
{
    // Index "7" gives "分镜_007.mp4", while "1234" is already long enough and gets no zeros.
    const qsizetype shortBy = std::max<qsizetype>(0, 3 - Graphemes::count(index));
    return QStringLiteral("分镜_") + QString(shortBy, u'0') + index + QStringLiteral(".mp4");
}

} // namespace

std::optional<JSON> nextStoryboardInEpisode(const QList<JSON> &boards, const QString &currentID)
{
    // Boards without an id are left out, so they are not offered as the next one and an empty
    // current id finds no match.
    QList<JSON> identified;
    std::copy_if(boards.cbegin(), boards.cend(), std::back_inserter(identified),
                 [](const JSON &board) { return !board.id().isEmpty(); });
    const QList<JSON> ordered = inBoardOrder(identified);
    const auto current = std::find_if(ordered.cbegin(), ordered.cend(),
                                      [&](const JSON &board) { return board.id() == currentID; });
    if (current == ordered.cend())
        throw InputError(QStringLiteral("当前分镜不在本集列表中，请返回剧集刷新后重试"));
    const auto next = std::next(current);
    if (next == ordered.cend())
        return std::nullopt;
    return *next;
}

QList<StoryboardDownload> storyboardDownloads(const QString &episodeID, const QList<JSON> &boards)
{
    if (boards.isEmpty())
        throw InputError(QStringLiteral("暂无分镜可下载"));
    QList<StoryboardDownload> downloads;
    downloads.reserve(boards.size());
    for (const JSON &board : inBoardOrder(boards)) {
        const JSON video = board.obj(u"video");
        const QString url = video.text(u"videoUrl");
        // One unfinished board rejects the whole download; no partial list is returned.
        if (video.text(u"status") != u"completed" || !url.startsWith(u"https://"))
            throw InputError(QStringLiteral("请等待所有分镜生成完成后再下载"));
        // The url stands in for a missing version id, so a new video at another address still gets
        // a new key. Otherwise the key reads like "e1:b2:v3".
        const QString version = video.id().isEmpty() ? url : video.id();
        const QString key = episodeID + u':' + board.id() + u':' + version;
        downloads.append(StoryboardDownload(key, downloadName(board.text(u"index")), url));
    }
    return downloads;
}
