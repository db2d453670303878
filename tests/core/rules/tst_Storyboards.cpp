/*
 * Checks how an episode's storyboards are ordered, walked and turned into video downloads. The
 * walk asks nextStoryboardInEpisode for one storyboard after another, while storyboardDownloads
 * handles the whole list at once. boardOrder sends the same table through both, so the two cannot
 * drift apart in their sorting. Refusals arrive as InputError, which inputErrorOf turns into text
 * that can be compared.
 */
#include "core/rules/Storyboards.h"

#include "core/InputError.h"
#include "support/TestEnvironment.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Kept as UTF-8 bytes and converted with QString::fromUtf8 at each use; the tests compare the full
// wording, so a changed message must be changed here too.
const char *const notInList = "当前分镜不在本集列表中，请返回剧集刷新后重试";
const char *const waitForAll = "请等待所有分镜生成完成后再下载";

// The index is taken as JSON so that rows can pass numbers, texts or nothing. An empty id is
// stored as a default JSON value, not as an empty text.
JSON board(const QString &id, const JSON &index, const JSON &video = JSON())
{
    return JSON::object({{"id", id.isEmpty() ? JSON() : JSON(id)}, {"index", index}, {"video", video}});
}

JSON video(const QString &id, const QString &status, const QString &url)
{
    return JSON::object({{"id", id.isEmpty() ? JSON() : JSON(id)}, {"status", JSON(status)}, {"videoUrl", JSON(url)}});
}

// The video gets the same id as its storyboard, which is why a key can read "ep1:b:b".
JSON done(const QString &id)
{
    return video(id, "completed", "https://oss.example/" + id + ".mp4");
}

// Reads the storyboards back in the order the next-storyboard walk visits them.
QStringList walkFrom(const QList<JSON> &boards, QString id)
{
    QStringList visited = {id};
    // The loop ends when the rule finds no next storyboard; a rule that led back to an earlier one
    // would keep it running for good.
    while (const std::optional<JSON> next = nextStoryboardInEpisode(boards, id)) {
        id = next->id();
        visited.append(id);
    }
    return visited;
}

// Catches InputError alone; other exceptions go through to the test. The fixed text for a call
// that did not throw makes a missing refusal fail the comparison.
QString inputErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const InputError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

class TestStoryboards final : public QObject {
    Q_OBJECT

private slots:
    void boardOrder_data()
    {
        QTest::addColumn<QList<JSON>>("boards");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("numbers") << QList<JSON>{board("a", 10), board("b", 2), board("c", 1)} << QStringList{"c", "b", "a"};
        // Sorted as text, "10" would come before "2" and the order would be c, a, b.
        QTest::newRow("texts compare as integers")
            << QList<JSON>{board("a", "10"), board("b", "2"), board("c", "1")} << QStringList{"c", "b", "a"};
        // "02" and "2" both read as 2, so a stays ahead of c because it came first in the input.
        QTest::newRow("2 and 02 are equal and stay in input order")
            << QList<JSON>{board("a", "02"), board("b", 1), board("c", "2")} << QStringList{"b", "a", "c"};
        // A missing index, a fraction (as text or number) and a word all count as unreadable, so n
        // with index 3 leads.
        QTest::newRow("unreadable indexes last, in input order")
            << QList<JSON>{board("x", JSON()), board("y", "1.5"), board("z", "abc"), board("n", 3), board("w", 1.5)}
            << QStringList{"n", "x", "y", "z", "w"};
        QTest::newRow("negative before zero") << QList<JSON>{board("z", 0), board("m", "-1")} << QStringList{"m", "z"};
    }
    void boardOrder()
    {
        QFETCH(QList<JSON>, boards);
        QFETCH(QStringList, order);
        // Starting at the expected first storyboard is enough: were another one sorted before it,
        // the walk would miss that one and come out too short.
        QCOMPARE(walkFrom(boards, order.first()), order);
        QList<JSON> finished;
        // One storyboard without a finished video would refuse the whole download, so all of them
        // get one here.
        for (const JSON &b : boards)
            finished.append(b.merging(QList<JSON::Member>{{"video", done(b.id())}}));
        QStringList downloaded;
        // Keys have the form episode:storyboard:video, and section 1 is the storyboard's id.
        for (const StoryboardDownload &download : storyboardDownloads("ep", finished))
            downloaded.append(download.key().section(u':', 1, 1));
        QCOMPARE(downloaded, order);
    }

    void nextStoryboard()
    {
        const QList<JSON> boards = {board("b", 2), JSON("junk"), board("", 3), board("a", 1)};
        QCOMPARE(nextStoryboardInEpisode(boards, "a"), std::optional<JSON>(board("b", 2)));
        // The storyboard without an id is never the next one: "b" is the last.
        QCOMPARE(nextStoryboardInEpisode(boards, "b"), std::optional<JSON>());
        // An unknown id, an empty id and an empty list are refused, not answered with "no next".
        // The empty id is refused although the list holds a storyboard without an id.
        QCOMPARE(inputErrorOf([&] { nextStoryboardInEpisode(boards, "zz"); }), QString::fromUtf8(notInList));
        QCOMPARE(inputErrorOf([&] { nextStoryboardInEpisode(boards, ""); }), QString::fromUtf8(notInList));
        QCOMPARE(inputErrorOf([&] { nextStoryboardInEpisode({}, "a"); }), QString::fromUtf8(notInList));
    }

    void downloadEntries_data()
    {
        QTest::addColumn<JSON>("board");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        const QString url = "https://oss.example/v.mp4";
        // The index is padded to three digits: 7 gives 007 and 12 gives 012, while 1234 keeps its
        // four.
        QTest::newRow("padded index") << board("sb9", 7, video("ver3", "completed", url)) << "ep1:sb9:ver3" << u"分镜_007.mp4"_s;
        QTest::newRow("padded text index") << board("sb9", "12", video("ver3", "completed", url)) << "ep1:sb9:ver3" << u"分镜_012.mp4"_s;
        QTest::newRow("long index") << board("sb9", 1234, video("ver3", "completed", url)) << "ep1:sb9:ver3" << u"分镜_1234.mp4"_s;
        QTest::newRow("no index") << board("sb9", JSON(), video("ver3", "completed", url)) << "ep1:sb9:ver3" << u"分镜_000.mp4"_s;
        // Without a video id the url takes its place in the key.
        QTest::newRow("video without id") << board("sb9", 1, video("", "completed", url)) << "ep1:sb9:" + url << u"分镜_001.mp4"_s;
        // The storyboard's part of the key stays empty but keeps its colon. The walk skips such a
        // storyboard, the download does not.
        QTest::newRow("storyboard without id") << board("", 1, video("v", "completed", url)) << "ep1::v" << u"分镜_001.mp4"_s;
    }
    void downloadEntries()
    {
        QFETCH(JSON, board);
        QFETCH(QString, key);
        QFETCH(QString, name);
        const QList<StoryboardDownload> downloads = storyboardDownloads("ep1", {board});
        // Must come before first(), which needs a non-empty list; a failure here leaves the
        // function.
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.first().key(), key);
        QCOMPARE(downloads.first().name(), name);
        QCOMPARE(downloads.first().url(), board.obj(u"video").text(u"videoUrl"));
    }

    void downloadRefusals_data()
    {
        QTest::addColumn<QList<JSON>>("boards");
        QTest::addColumn<QString>("message");
        // Put beside an unfinished storyboard to show that a single one refuses the whole list,
        // whichever of the two comes first.
        const JSON ready = board("a", 1, done("a"));
        QTest::newRow("no storyboards") << QList<JSON>{} << u"暂无分镜可下载"_s;
        QTest::newRow("one still processing")
            << QList<JSON>{ready, board("b", 2, video("v", "processing", "https://x/b.mp4"))} << QString::fromUtf8(waitForAll);
        QTest::newRow("plain http") << QList<JSON>{ready, board("b", 2, video("v", "completed", "http://x/b.mp4"))}
                                    << QString::fromUtf8(waitForAll);
        // The scheme is compared by case, so only a lower-case https prefix passes.
        QTest::newRow("upper-case scheme") << QList<JSON>{board("b", 2, video("v", "completed", "HTTPS://x/b.mp4")), ready}
                                           << QString::fromUtf8(waitForAll);
        QTest::newRow("no video") << QList<JSON>{ready, board("b", 2)} << QString::fromUtf8(waitForAll);
        QTest::newRow("status is case-sensitive")
            << QList<JSON>{board("b", 2, video("v", "Completed", "https://x/b.mp4"))} << QString::fromUtf8(waitForAll);
    }
    void downloadRefusals()
    {
        QFETCH(QList<JSON>, boards);
        QFETCH(QString, message);
        QCOMPARE(inputErrorOf([&] { storyboardDownloads("ep1", boards); }), message);
    }

    void sameIndexGivesTheSameName()
    {
        // 3 and "03" both pad to 003. The names may clash, so it is the key that tells two
        // downloads apart.
        const QList<StoryboardDownload> downloads =
            storyboardDownloads("ep1", {board("a", 3, done("a")), board("b", "03", done("b"))});
        QCOMPARE(downloads.size(), 2);
        QCOMPARE(downloads.at(0).name(), u"分镜_003.mp4"_s);
        QCOMPARE(downloads.at(1).name(), u"分镜_003.mp4"_s);
        QCOMPARE(downloads.at(1).key(), "ep1:b:b");
    }

    void downloadValueEquality()
    {
        const StoryboardDownload one("k", "n", "u");
        QVERIFY(one == StoryboardDownload("k", "n", "u"));
        QVERIFY(!(one == StoryboardDownload("k", "n", "v")));
        // Needs a hash that agrees with ==: the two equal entries fold into one, and the one with
        // another name stays, which gives 2.
        const QSet<StoryboardDownload> set = {one, StoryboardDownload("k", "n", "u"), StoryboardDownload("k", "m", "u")};
        QCOMPARE(set.size(), 2);
    }
};

MIRAVEL_TEST_MAIN(TestStoryboards, QCoreApplication)
#include "tst_Storyboards.moc"
