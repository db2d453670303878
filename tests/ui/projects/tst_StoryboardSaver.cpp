/*
 * Checks StoryboardSaver's counters, its remembered keys, its handling of failures and its
 * lifetime. Most tests give the saver a fake writer that follows a shared Script: the test sets
 * failures and a delay before a run, then reads back which addresses were attempted. Saved keys go
 * through a QSettings file in a temporary directory, which a test can fill beforehand to stand for
 * earlier runs. The last test leaves the writer out, so the default one fetches from a FakeService
 * and puts real files on disk.
 */
#include "support/FakeService.h"
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/InputError.h"
#include "core/NetworkError.h"
#include "ui/projects/StoryboardSaver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

using Failures = QMap<QString, QString>;

// What the fake writer does with each address, and what it was asked.
struct Script {
    // An address with no entry here succeeds, because looking it up gives an empty string.
    QMap<QString, QString> failures; // url -> "network", or the text of an input error
    std::chrono::milliseconds delay{0};
    // Filled in call order and including attempts that then fail, so a test can tell a skipped
    // entry from a failed one.
    QStringList attempted;
    QStringList folders;
};

// The parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the coroutine suspends for the delay.
QCoro::Task<QUrl> fakeSave(std::shared_ptr<Script> script, QString url, std::optional<QString> fileName,
                           std::optional<QString> folder)
{
    script->attempted.append(url);
    script->folders.append(folder.value_or(QString()));
    // With no delay the coroutine never suspends, so a run needs no timer; a positive delay keeps
    // it unfinished while the test acts on the saver.
    if (script->delay.count() > 0)
        co_await QCoro::sleepFor(script->delay);
    const QString failure = script->failures.value(url);
    if (failure == u"network")
        throw NetworkError(NetworkError::timedOut);
    if (!failure.isEmpty())
        throw InputError(failure);
    co_return QUrl::fromLocalFile(QStringLiteral("/tmp/") + fileName.value_or(QString()));
}

StoryboardSaver::SaveFunction writer(std::shared_ptr<Script> script)
{
    // This lambda is not a coroutine itself: it copies the shared script into fakeSave's frame, so
    // a pending save doesn't depend on the lambda still existing.
    return [script](QString url, bool, std::optional<QString> fileName, std::optional<QString> folder) {
        return fakeSave(script, url, fileName, folder);
    };
}

// Entries are numbered from 1: the second has key "e1:s2:v2", file name "分镜_002.mp4" and the
// address that url(2) returns.
QList<StoryboardDownload> entries(int count)
{
    QList<StoryboardDownload> list;
    for (int i = 1; i <= count; ++i)
        list.append(StoryboardDownload(QStringLiteral("e1:s%1:v%1").arg(i), QStringLiteral("分镜_%1.mp4").arg(i, 3, 10, QLatin1Char('0')),
                                       QStringLiteral("https://cdn.example/%1.mp4").arg(i)));
    return list;
}

// Must build the same string as entries(), since scripted failures and recorded attempts are
// matched by the full address.
QString url(int i)
{
    return QStringLiteral("https://cdn.example/%1.mp4").arg(i);
}

// Member order matters: settings needs dir, and saver needs settings and script. Destruction runs
// the other way, so the fixture lets go of the saver before the settings it was given a plain
// pointer to.
struct Fixture {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<StoryboardSaver> saver = StoryboardSaver::create(&settings, writer(script));
};

} // namespace

class StoryboardSaverTest final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the _data slot first, then runs the slot of the same name once for each row.
    void run_data();
    void run();
    void summarize();
    void newestTwoThousandKept();
    void oneRunAtATime();
    void runOutlivesItsPage();
    void savesIntoTheEpisodeFolder();
};

void StoryboardSaverTest::run_data()
{
    QTest::addColumn<QList<int>>("savedBefore");
    QTest::addColumn<Failures>("failures");
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QList<int>>("attempted");

    QTest::newRow("all new") << QList<int>{} << Failures{} << 5 << 0 << QList<int>{1, 2, 3, 4, 5};
    // Entries saved earlier count as completed although nothing is fetched, hence 5 completed with
    // no attempts.
    QTest::newRow("all saved before") << QList<int>{1, 2, 3, 4, 5} << Failures{} << 5 << 0 << QList<int>{};
    QTest::newRow("network failure goes on") << QList<int>{} << Failures{{url(3), "network"}} << 4 << 1
                                             << QList<int>{1, 2, 3, 4, 5};
    // Entries 1 and 4 are skipped, 2 and 5 are fetched and 3 fails: 2 + 2 gives 4 completed, from
    // 3 attempts.
    QTest::newRow("network failure, some saved before")
        << QList<int>{1, 4} << Failures{{url(3), "network"}} << 4 << 1 << QList<int>{2, 3, 5};
    QTest::newRow("refused address goes on") << QList<int>{} << Failures{{url(2), "下载失败"}} << 4 << 1
                                             << QList<int>{1, 2, 3, 4, 5};
    // Unlike the failures above, this message ends the run: entry 1 is saved, entry 2 fails, and 3
    // to 5 are never asked for.
    QTest::newRow("permission stops") << QList<int>{} << Failures{{url(2), "没有写入下载文件夹的权限"}} << 1 << 1
                                      << QList<int>{1, 2};
}

void StoryboardSaverTest::run()
{
    QFETCH(QList<int>, savedBefore);
    // The alias is needed here because QFETCH is a macro, and the comma in QMap<QString, QString>
    // would split its argument.
    QFETCH(Failures, failures);
    QFETCH(int, completed);
    QFETCH(int, failed);
    QFETCH(QList<int>, attempted);
    Fixture f;
    QStringList keys;
    for (int i : savedBefore)
        keys.append(QStringLiteral("e1:s%1:v%1").arg(i));
    // The saver already exists at this point, so the expected skips depend on the keys being read
    // later than its creation.
    f.settings.setValue(StoryboardSaver::preferenceKey(), keys);
    f.script->failures = failures;

    runSync(f.saver->save(entries(5), QStringLiteral("第一集")));
    QCOMPARE(f.saver->total(), 5);
    QCOMPARE(f.saver->completed(), completed);
    QCOMPARE(f.saver->failed(), failed);
    QVERIFY(!f.saver->active());
    QStringList urls;
    for (int i : attempted)
        urls.append(url(i));
    QCOMPARE(f.script->attempted, urls);
    for (const QString &folder : std::as_const(f.script->folders))
        QCOMPARE(folder, QStringLiteral("第一集"));
    // Exactly the saved ones are remembered, each once.
    QCOMPARE(f.saver->savedKeys().size(), keys.size() + completed - int(savedBefore.size()));

    // A retry fetches only what is still missing; the failure count starts again.
    f.script->failures.clear();
    f.script->attempted.clear();
    runSync(f.saver->save(entries(5), QStringLiteral("第一集")));
    QCOMPARE(f.saver->completed(), 5);
    QCOMPARE(f.saver->failed(), 0);
    QCOMPARE(f.script->attempted.size(), 5 - completed);
}

void StoryboardSaverTest::summarize()
{
    Fixture f;
    f.saver->summarize({});
    QCOMPARE(f.saver->total(), 0);
    QCOMPARE(f.saver->completed(), 0);
    // Just one of the two stored keys belongs to entries(3), so a key from elsewhere must not
    // raise the count.
    f.settings.setValue(StoryboardSaver::preferenceKey(), QStringList{"e1:s2:v2", "other:s1:v1"});
    f.saver->summarize(entries(3));
    QCOMPARE(f.saver->total(), 3);
    QCOMPARE(f.saver->completed(), 1);
    // A new video of a saved storyboard has a new key and counts as not saved.
    f.saver->summarize({StoryboardDownload(QStringLiteral("e1:s2:v9"), QStringLiteral("分镜_002.mp4"), url(2))});
    QCOMPARE(f.saver->completed(), 0);
    // An unreadable preference counts as nothing saved.
    f.settings.setValue(StoryboardSaver::preferenceKey(), 42);
    f.saver->summarize(entries(3));
    QCOMPARE(f.saver->completed(), 0);
}

void StoryboardSaverTest::newestTwoThousandKept()
{
    Fixture f;
    QStringList keys;
    // Fills the list exactly to its limit, so one more save must push out the oldest key, "old:0",
    // and leave "old:1" first.
    for (int i = 0; i < StoryboardSaver::savedKeysLimit; ++i)
        keys.append(QStringLiteral("old:%1").arg(i));
    f.settings.setValue(StoryboardSaver::preferenceKey(), keys);
    runSync(f.saver->save(entries(1), QStringLiteral("f")));
    const QStringList saved = f.saver->savedKeys();
    QCOMPARE(saved.size(), StoryboardSaver::savedKeysLimit);
    QCOMPARE(saved.first(), QStringLiteral("old:1"));
    QCOMPARE(saved.last(), QStringLiteral("e1:s1:v1"));
}

void StoryboardSaverTest::oneRunAtATime()
{
    Fixture f;
    f.script->delay = 30ms;
    f.saver->start(entries(3), QStringLiteral("f"));
    // No event loop has run since start(), so the run must be marked active before start()
    // returns.
    QVERIFY(f.saver->active());
    QCOMPARE(f.saver->total(), 3);
    // The delay keeps the first run going, so this second request must be dropped, not queued: the
    // attempts below stay at the first three addresses.
    runSync(f.saver->save(entries(5), QStringLiteral("g")));
    f.saver->summarize(entries(5));
    QCOMPARE(f.saver->total(), 3);
    QTRY_VERIFY(!f.saver->active());
    QCOMPARE(f.script->attempted, (QStringList{url(1), url(2), url(3)}));
    QCOMPARE(f.saver->completed(), 3);
}

void StoryboardSaverTest::runOutlivesItsPage()
{
    Fixture f;
    f.script->delay = 30ms;
    std::weak_ptr<StoryboardSaver> watch = f.saver;
    f.saver->start(entries(3), QStringLiteral("f"));
    f.saver.reset(); // the page went away
    // With the fixture's pointer gone, the run itself must be what keeps the saver alive. Its
    // expiry then marks the end of the run, after which the keys can be read from the settings.
    QVERIFY(!watch.expired());
    QTRY_VERIFY(watch.expired());
    QCOMPARE(f.settings.value(StoryboardSaver::preferenceKey()).toStringList(),
             (QStringList{"e1:s1:v1", "e1:s2:v2", "e1:s3:v3"}));
}

void StoryboardSaverTest::savesIntoTheEpisodeFolder()
{
    FakeService service;
    service.on("GET", QStringLiteral("/v/7.mp4"), FakeReply::raw(QByteArray("video-7"), 200, "video/mp4"));
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    auto saver = StoryboardSaver::create(&settings);
    const StoryboardDownload first(QStringLiteral("e1:s7:v1"), QStringLiteral("分镜_007.mp4"), service.url(QStringLiteral("/v/7.mp4")));
    const StoryboardDownload regenerated(QStringLiteral("e1:s7:v2"), QStringLiteral("分镜_007.mp4"),
                                         service.url(QStringLiteral("/v/7.mp4")));
    runSync(saver->save({first}, QStringLiteral("第1集: 开/端")));
    // The first entry's key is remembered, so it counts as completed without a request; the new
    // key is fetched. That makes 2 completed here and 2 requests over both runs.
    runSync(saver->save({first, regenerated}, QStringLiteral("第1集: 开/端")));
    QCOMPARE(saver->completed(), 2);
    QCOMPARE(service.requestsTo(QStringLiteral("/v/7.mp4")).size(), 2);
    // The colon and the slash of the episode name each become an underscore, while the space
    // stays.
    const QString folder = QDir::homePath() + QStringLiteral("/Downloads/Miravel/第1集_ 开_端");
    QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/分镜_007.mp4")), qPrintable(folder));
    // Both entries share a file name, so the later one gets " 2" before its extension and the
    // earlier video is not overwritten.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/分镜_007 2.mp4")));
}

// The test class is declared in this .cpp, so the moc output has to be included here, after the
// class.
MIRAVEL_TEST_MAIN(StoryboardSaverTest, QApplication)
#include "tst_StoryboardSaver.moc"
