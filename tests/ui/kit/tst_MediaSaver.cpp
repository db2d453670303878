/*
 * Runs MediaSaver's downloads against a FakeService and looks at the returned URL, the error and
 * the files left on disk. init() wipes the product folder, the recorded requests and the caught
 * URLs before each test, so file counts and numbered names start from nothing. A typical test
 * registers an answer, runs save() to its end through runSync or runSyncError, then compares what
 * filesInProduct() lists. Revealing is observed through UrlCatcher, which handles file URLs from
 * initTestCase to cleanupTestCase.
 */
#include "support/FakeService.h"
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "ui/kit/media/MediaSaver.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include <vector>

namespace {

QString downloads()
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

// init() deletes this folder with everything in it before each test, so the tests need a home
// directory where that content may go.
QString product()
{
    return downloads() + QStringLiteral("/Miravel");
}

// Every file under the product folder, hidden ones included, relative to it.
QStringList filesInProduct()
{
    QStringList files;
    // Hidden and system entries are listed so that a leftover partial file counts as well,
    // whatever it is called.
    QDirIterator it(product(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(product()).relativeFilePath(it.next());
    // The iterator promises no order, so sorting is what lets callers compare whole lists.
    files.sort();
    return files;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers compare with content that is not
    // empty to tell the two apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString errorText(std::exception_ptr error)
{
    // A null pointer means the save succeeded. Giving it a text of its own makes a comparison with
    // an expected message fail readably.
    return error ? describe(error) : QStringLiteral("(no error)");
}

} // namespace

// Receives what QDesktopServices would hand to the desktop.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by name through the handler set in initTestCase, so it must remain a slot named open
    // that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

class tst_MediaSaver final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void refusesUnusableAddresses_data();
    void refusesUnusableAddresses();
    void savesUnderUniqueNames();
    void concurrentSavesNeverOverwrite();
    void namesFromServiceDataStayInside_data();
    void namesFromServiceDataStayInside();
    void defaultNameUsesTheClock();
    void failedAnswerLeavesNoFile_data();
    void failedAnswerLeavesNoFile();
    void droppedConnectionIsNetworkError();
    void droppedConnectionIsNotFetchedAgain();
    void requestCarriesNoServiceHeaders();
    void largeBodyStreamsToDisk();
    void permissionFailureSaysSo();
    void revealWithoutFileOpensProductFolder();

private:
    FakeService *m_service = nullptr;
    UrlCatcher m_catcher;
};

void tst_MediaSaver::initTestCase()
{
    m_service = new FakeService(this);
    // No file manager on a test bus: revealing falls back to opening the folder, caught here.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // From here on file URLs go to m_catcher and no desktop program starts. The registration is
    // global to the process, so cleanupTestCase takes it back.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
}

void tst_MediaSaver::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void tst_MediaSaver::init()
{
    // Name numbering depends on what is already in the folder, and the reveal test needs the
    // folder to be absent, so it is removed and not merely emptied.
    QDir(product()).removeRecursively();
    m_service->clearRequests();
    m_catcher.opened.clear();
}

void tst_MediaSaver::refusesUnusableAddresses_data()
{
    QTest::addColumn<QString>("address");
    // Uses the service's real port, so a request sent in spite of the refusal would reach it and
    // be recorded. The port is known because initTestCase runs before the data functions.
    const QString hostPath = QStringLiteral("127.0.0.1:%1/a.png").arg(m_service->port());
    QTest::newRow("http") << u"http://"_qs + hostPath;
    // Expected to be refused although QUrl turns a scheme into lower case when it parses an
    // address.
    QTest::newRow("upper-case scheme") << u"HTTPS://"_qs + hostPath;
    QTest::newRow("no scheme") << u"h/a.png"_qs;
    QTest::newRow("space") << u"https://a b/c"_qs;
    QTest::newRow("empty") << QString();
    QTest::newRow("ftp") << u"ftp://"_qs + hostPath;
}

void tst_MediaSaver::refusesUnusableAddresses()
{
    QFETCH(QString, address);
    // Answers whatever is asked, so an address that slipped through would show up as a recorded
    // request and a saved file.
    m_service->onAny([](const RecordedRequest &) { return FakeReply::raw("x"); });
    const auto error = runSyncError(MediaSaver::save(address, false, u"a"_qs, std::nullopt));
    QCOMPARE(errorText(error), u"下载地址不可用"_qs);
    // Gives a request sent late the time to arrive before the count is taken.
    QTest::qWait(50);
    QCOMPARE(m_service->requests().size(), 0);
    QVERIFY(filesInProduct().isEmpty());
}

void tst_MediaSaver::savesUnderUniqueNames()
{
    // The address ends in .mov, yet the expected names end in .mp4: for this video the suffix in
    // the address does not decide.
    m_service->on("GET", u"/media/v.mov"_qs, FakeReply::raw("video-bytes", 200, "video/mp4"));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QUrl saved = runSync(MediaSaver::save(m_service->url(u"/media/v.mov"_qs), true, u"clip"_qs, std::nullopt));
        QVERIFY(saved.isLocalFile());
        QCOMPARE(readAll(saved.toLocalFile()), QByteArray("video-bytes"));
        names << QDir(product()).relativeFilePath(saved.toLocalFile());
    }
    // The first save takes the plain name and later ones count from 2, so there is no "clip
    // 1.mp4".
    QCOMPARE(names, (QStringList{u"clip.mp4"_qs, u"clip 2.mp4"_qs, u"clip 3.mp4"_qs}));
    // Same three files in sorted order: a space sorts before a dot, which puts "clip 2.mp4" ahead
    // of "clip.mp4".
    QCOMPARE(filesInProduct(), (QStringList{u"clip 2.mp4"_qs, u"clip 3.mp4"_qs, u"clip.mp4"_qs}));
}

// Saves of one name finishing together each keep their own file and their own content.
void tst_MediaSaver::concurrentSavesNeverOverwrite()
{
    constexpr int saves = 8;
    // Numbers the answers 1 to 8, so a file overwritten by another save would show as a missing
    // number. The handler shares ownership of the counter, because the service can hold it after
    // this function returns.
    auto served = std::make_shared<int>(0);
    m_service->on("GET", u"/media/a.png"_qs, [served](const RecordedRequest &) {
        return FakeReply::raw(QByteArray::number(++*served));
    });
    // A QCoro task starts running when it is created, so all eight saves are under way before the
    // first is waited for.
    std::vector<QCoro::Task<QUrl>> running;
    for (int i = 0; i < saves; ++i)
        running.push_back(MediaSaver::save(m_service->url(u"/media/a.png"_qs), false, u"same"_qs, u"x"_qs));
    QSet<QString> paths;
    QSet<QByteArray> contents;
    for (QCoro::Task<QUrl> &task : running) {
        // Tasks can be moved but not copied, and waiting uses up the task, so each one is moved
        // out of the vector once.
        const QString path = runSync(std::move(task)).toLocalFile();
        paths.insert(path);
        contents.insert(readAll(path));
    }
    // The sets drop duplicates: two saves that returned the same path would leave fewer than eight
    // entries.
    QCOMPARE(paths.size(), saves);
    QCOMPARE(filesInProduct().size(), saves);
    QVERIFY(filesInProduct().contains(u"x/same.png"_qs));
    QVERIFY(filesInProduct().contains(u"x/same 8.png"_qs));
    QSet<QByteArray> expected;
    for (int i = 1; i <= saves; ++i)
        expected.insert(QByteArray::number(i));
    QCOMPARE(contents, expected);
}

void tst_MediaSaver::namesFromServiceDataStayInside_data()
{
    QTest::addColumn<std::optional<QString>>("fileName");
    QTest::addColumn<std::optional<QString>>("folder");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    // A slash or colon turns into an underscore, so the folder stays a single level: "a/b:c"
    // becomes "a_b_c" and then gets the .png of the address.
    QTest::newRow("separators") << std::optional(u"a/b:c"_qs) << std::optional(u"第1集/上"_qs) << "第1集_上/a_b_c.png";
    // The name already holds a dot, so no .png is added and the title is kept as it is.
    QTest::newRow("dotted title kept") << std::optional(u"第1.5集"_qs) << none << "第1.5集";
    QTest::newRow("empty folder") << std::optional(u"p"_qs) << std::optional(QString()) << "p.png";
    // Used as it stands, ".." would put the file beside the product folder; it becomes a folder
    // named "_" instead.
    QTest::newRow("parent folder") << std::optional(u"p"_qs) << std::optional(u".."_qs) << "_/p.png";
    QTest::newRow("current folder") << std::optional(u"p"_qs) << std::optional(u"."_qs) << "_/p.png";
    QTest::newRow("climbing name") << std::optional(u"../../x"_qs) << none << ".._.._x";
    // An empty expectation stands for a generated name, which contains the time and so can be
    // checked by its start alone.
    QTest::newRow("dot-dot name") << std::optional(u".."_qs) << std::optional(u"s"_qs) << "";
}

void tst_MediaSaver::namesFromServiceDataStayInside()
{
    QFETCH(std::optional<QString>, fileName);
    QFETCH(std::optional<QString>, folder);
    QFETCH(QString, expected);
    m_service->on("GET", u"/m/pic.png"_qs, FakeReply::raw("png"));
    const QUrl saved = runSync(MediaSaver::save(m_service->url(u"/m/pic.png"_qs), false, fileName, folder));
    const QString relative = QDir(product()).relativeFilePath(saved.toLocalFile());
    if (expected.isEmpty())
        QVERIFY2(relative.startsWith(u"s/miravel_"), qPrintable(relative));
    else
        QCOMPARE(relative, expected);
    // The slash is part of the check: without it, a sibling folder whose name merely begins with
    // the product's would pass.
    QVERIFY(saved.toLocalFile().startsWith(product() + u'/'));
    QCOMPARE(filesInProduct().size(), 1);
}

void tst_MediaSaver::defaultNameUsesTheClock()
{
    m_service->on("GET", u"/m/pic.webp"_qs, FakeReply::raw("webp"));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // The query must not reach the file name: the suffix is expected to be .webp, not .webp?x=1.
    const QUrl saved = runSync(MediaSaver::save(m_service->url(u"/m/pic.webp?x=1"_qs), false, std::nullopt, std::nullopt));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QString name = saved.fileName();
    QVERIFY2(name.startsWith(u"miravel_") && name.endsWith(u".webp"), qPrintable(name));
    // Cuts off the 8 characters of "miravel_" and the 5 of ".webp". In "miravel_1700000000.webp",
    // 23 characters long, that leaves the 10 digits from index 8.
    const qint64 seconds = name.mid(8, name.size() - 8 - 5).toLongLong();
    // The clock was read on both sides of the save, so the bounds hold even if a second ticks over
    // meanwhile.
    QVERIFY(seconds >= before && seconds <= after);
}

void tst_MediaSaver::failedAnswerLeavesNoFile_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    // Not an error status like the other two, but it brings no picture, so it has to fail in the
    // same way.
    QTest::newRow("304") << 304;
}

void tst_MediaSaver::failedAnswerLeavesNoFile()
{
    QFETCH(int, status);
    m_service->on("GET", u"/m/gone.png"_qs, FakeReply::httpStatus(status, "not here"));
    const auto error = runSyncError(MediaSaver::save(m_service->url(u"/m/gone.png"_qs), false, u"g"_qs, u"f"_qs));
    QCOMPARE(errorText(error), u"下载失败"_qs);
    QTest::qWait(20); // the partial file goes with its download object
    QCOMPARE(filesInProduct(), QStringList());
}

void tst_MediaSaver::droppedConnectionIsNetworkError()
{
    m_service->on("GET", u"/m/drop.png"_qs, FakeReply::drop());
    const auto error = runSyncError(MediaSaver::save(m_service->url(u"/m/drop.png"_qs), false, u"d"_qs, std::nullopt));
    // Rethrowing a null exception_ptr is undefined, so its presence is checked first.
    QVERIFY(error);
    QVERIFY_THROWS_EXCEPTION(NetworkError, std::rethrow_exception(error));
    QTest::qWait(20);
    QCOMPARE(filesInProduct(), QStringList());
}

// The connection an earlier download kept open went down before any byte of the answer: the
// download failed, and is reported so; it is not fetched again unseen and reported as saved.
void tst_MediaSaver::droppedConnectionIsNotFetchedAgain()
{
    // Kept alive so that the next save can go out on this connection, the situation in which an
    // HTTP client may silently repeat a GET.
    m_service->on("GET", u"/m/first.png"_qs, FakeReply::raw("first", 200, "image/png").keptAlive());
    runSync(MediaSaver::save(m_service->url(u"/m/first.png"_qs), false, u"f"_qs, std::nullopt));
    // The queued drop serves the first request and the standing answer serves later ones. A hidden
    // repeat would therefore succeed, and the test would see a second request and a saved file.
    m_service->enqueue("GET", u"/m/once.png"_qs, FakeReply::drop());
    m_service->on("GET", u"/m/once.png"_qs, FakeReply::raw("picture", 200, "image/png"));
    const auto error = runSyncError(MediaSaver::save(m_service->url(u"/m/once.png"_qs), false, u"o"_qs, std::nullopt));
    QCOMPARE(errorText(error), u"网络连接已断开，请检查网络"_qs);
    QTest::qWait(200); // a late second fetch would land here
    QCOMPARE(m_service->requestsTo(u"/m/once.png"_qs).size(), 1);
    QCOMPARE(filesInProduct().size(), 1); // the first picture only

    // The next save is a fresh request and keeps the file.
    const QUrl saved = runSync(MediaSaver::save(m_service->url(u"/m/once.png"_qs), false, u"o"_qs, std::nullopt));
    QCOMPARE(readAll(saved.toLocalFile()), QByteArray("picture"));
    QCOMPARE(m_service->requestsTo(u"/m/once.png"_qs).size(), 2);
}

void tst_MediaSaver::requestCarriesNoServiceHeaders()
{
    m_service->on("GET", u"/m/h.png"_qs, FakeReply::raw("h"));
    runSync(MediaSaver::save(m_service->url(u"/m/h.png"_qs), false, u"h"_qs, std::nullopt));
    // With exactly one request recorded, the first entry is certain to be the download itself.
    QCOMPARE(m_service->requests().size(), 1);
    const RecordedRequest request = m_service->requests().constFirst();
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(!request.hasHeader("authorization"));
    QVERIFY(!request.hasHeader("cookie"));
    for (const auto &[name, value] : request.headers)
        QVERIFY2(!name.startsWith("i-"), name.constData());
}

void tst_MediaSaver::largeBodyStreamsToDisk()
{
    // The peak-memory figure for 1 GB comes from benchmarks/bench_media_download; here the
    // streamed body must arrive whole.
    constexpr qint64 size = 64LL * 1024 * 1024;
    m_service->on("GET", u"/m/big.mp4"_qs, FakeReply::streamed(size));
    const QUrl saved = runSync(MediaSaver::save(m_service->url(u"/m/big.mp4"_qs), true, u"big"_qs, std::nullopt), 60000);
    QFile file(saved.toLocalFile());
    QCOMPARE(file.size(), size);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The size alone does not prove that the end was written. This reads the last 4 of 67108864
    // bytes, from offset 67108860, and expects the filler byte there.
    QVERIFY(file.seek(size - 4));
    QCOMPARE(file.read(4), QByteArray(4, 'm'));
    file.close();
    // Frees the 64 MiB now; otherwise they would stay on disk until the next init(), or for good
    // after a run of this test alone.
    file.remove();
}

void tst_MediaSaver::permissionFailureSaysSo()
{
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the super-user");
    QDir().mkpath(product());
    // Without the owner's write permission the "sub" folder cannot be created inside; the execute
    // permission still lets the path be entered.
    QFile::setPermissions(product(), QFile::ReadOwner | QFile::ExeOwner);
    m_service->on("GET", u"/m/p.png"_qs, FakeReply::raw("p"));
    const auto error = runSyncError(MediaSaver::save(m_service->url(u"/m/p.png"_qs), false, u"p"_qs, u"sub"_qs));
    // Restored before the checks, because a failing check returns at once and would leave a folder
    // that the next init() cannot empty.
    QFile::setPermissions(product(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY_THROWS_EXCEPTION(InputError, std::rethrow_exception(error));
    QVERIFY2(errorText(error).contains(u"权限"), qPrintable(errorText(error)));
}

void tst_MediaSaver::revealWithoutFileOpensProductFolder()
{
    // init() removed the folder, so its presence after reveal() shows that reveal() created it.
    QVERIFY(!QFileInfo::exists(product()));
    MediaSaver::reveal();
    QVERIFY(QFileInfo(product()).isDir());
    QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl::fromLocalFile(product())});

    // A saved file: with no file manager service the folder holding it is opened.
    m_catcher.opened.clear();
    MediaSaver::reveal(QUrl::fromLocalFile(product() + u"/clip.mp4"_qs));
    // Polled, unlike the first call, since the fallback may come after reveal() has returned. The
    // clip is not created in this test, and its folder is opened all the same.
    QTRY_COMPARE(m_catcher.opened, QList<QUrl>{QUrl::fromLocalFile(product())});
}

MIRAVEL_TEST_MAIN(tst_MediaSaver, QGuiApplication)
#include "tst_MediaSaver.moc"
