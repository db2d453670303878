// labels: media
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "core/LocalFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class LocalFileTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pick_data();
    void pick();
    void failedPick_data();
    void failedPick();
    void everyPickGetsItsOwnFolder();
    void copyRunsOffTheCallingThread();
    void cleanupRemovesThePickFolder();
    void cleanupRefusesOtherFolders_data();
    void cleanupRefusesOtherFolders();
    void cleanupIgnoresALinkedFolder();
    void uploadsFolderIsPrivate();
    void uploadsFolderRefusesALink();
    void sweepRemovesOnlyOldPickFolders();

private:
    QString source(const QString &name) const { return m_sources->filePath(name); }
    // A real image in the format the name's extension says.
    void writeImage(const QString &name, const char *format);
    void writeBytes(const QString &name, const QByteArray &bytes);
    static QStringList pickFolders();

    std::unique_ptr<QTemporaryDir> m_sources;
};

void LocalFileTest::init()
{
    m_sources = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sources->isValid());
}

void LocalFileTest::writeImage(const QString &name, const char *format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    if (!image.save(source(name), format))
        QSKIP(qPrintable(QStringLiteral("no writer for %1 here").arg(QLatin1String(format))));
}

void LocalFileTest::writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(source(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList LocalFileTest::pickFolders()
{
    return QDir(LocalFile::uploadsDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void LocalFileTest::pick_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("imageFormat"); // empty: arbitrary bytes, which must arrive unchanged
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mimeType");

    const auto image = MediaKind::image;
    QTest::newRow("bmp becomes jpeg") << "photo.bmp" << QByteArray("bmp") << image << "photo.jpg" << "image/jpeg";
    QTest::newRow("only the last extension goes")
        << "my.photo.bmp" << QByteArray("bmp") << image << "my.photo.jpg" << "image/jpeg";
    QTest::newRow("tiff becomes jpeg") << "scan.tiff" << QByteArray("tiff") << image << "scan.jpg" << "image/jpeg";
    QTest::newRow("png kept") << "a.png" << QByteArray() << image << "a.png" << "image/png";
    QTest::newRow("webp kept") << "b.webp" << QByteArray() << image << "b.webp" << "image/webp";
    QTest::newRow("gif kept") << "c.gif" << QByteArray() << image << "c.gif" << "image/gif";
    QTest::newRow("jpeg kept") << "d.jpeg" << QByteArray() << image << "d.jpeg" << "image/jpeg";
    QTest::newRow("upper-case extension kept") << "E.JPG" << QByteArray() << image << "E.JPG" << "image/jpeg";
    QTest::newRow("unknown extension kept")
        << "picture.zzqx" << QByteArray() << image << "picture.zzqx" << "application/octet-stream";
    QTest::newRow("no extension kept") << "picture" << QByteArray() << image << "picture" << "application/octet-stream";
    QTest::newRow("pdf script kept") << "story.pdf" << QByteArray() << MediaKind::script << "story.pdf"
                                     << "application/pdf";
    QTest::newRow("text script kept") << "story.txt" << QByteArray() << MediaKind::script << "story.txt"
                                      << "text/plain";
    QTest::newRow("mp4 video kept") << "clip.mp4" << QByteArray() << MediaKind::video << "clip.mp4" << "video/mp4";
    QTest::newRow("bmp as a script is not converted")
        << "diagram.bmp" << QByteArray() << MediaKind::script << "diagram.bmp" << "image/bmp";
}

void LocalFileTest::pick()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, imageFormat);
    QFETCH(MediaKind, kind);
    QFETCH(QString, name);
    QFETCH(QString, mimeType);

    const QByteArray bytes = "not re-encoded: " + fileName.toUtf8() + QByteArray(300, '\x7f');
    if (imageFormat.isEmpty())
        writeBytes(fileName, bytes);
    else
        writeImage(fileName, imageFormat.constData());

    const LocalFile file = runSync(LocalFile::copy(source(fileName), kind));

    QCOMPARE(file.name(), name);
    QCOMPARE(file.mimeType(), mimeType);
    // The copy is the only file of a fresh upper-case UUID folder right under <temp>/uploads.
    const QFileInfo copy(file.path());
    QCOMPARE(copy.fileName(), name);
    const QDir folder = copy.dir();
    QCOMPARE(QFileInfo(folder.absolutePath()).absolutePath(), QDir::cleanPath(LocalFile::uploadsDirectory()));
    QCOMPARE(folder.dirName(), QUuid::fromString(folder.dirName()).toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});

    QFile copied(file.path());
    QVERIFY(copied.open(QIODevice::ReadOnly));
    if (imageFormat.isEmpty()) {
        QCOMPARE(copied.readAll(), bytes);
    } else {
        QImageReader reader(file.path());
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage decoded = reader.read();
        QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(decoded.size(), QSize(24, 16));
    }
    QVERIFY(QFile::exists(source(fileName))); // the user's file is never touched
    file.cleanup();
    QVERIFY(!folder.exists());
}

void LocalFileTest::failedPick_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("corrupt bmp") << "broken.bmp" << true << MediaKind::image << "图片格式不受支持";
    QTest::newRow("missing image to convert") << "gone.bmp" << false << MediaKind::image << "图片格式不受支持";
    QTest::newRow("missing video") << "gone.mp4" << false << MediaKind::video << "文件复制失败";
}

void LocalFileTest::failedPick()
{
    QFETCH(QString, fileName);
    QFETCH(bool, exists);
    QFETCH(MediaKind, kind);
    QFETCH(QString, message);

    if (exists)
        writeBytes(fileName, "BM this is no bitmap at all");
    const QStringList before = pickFolders();

    const std::exception_ptr error = runSyncError(LocalFile::copy(source(fileName), kind));

    QVERIFY(error);
    QCOMPARE(describe(error), message);
    QCOMPARE(pickFolders(), before); // the folder made for the pick is gone again
}

void LocalFileTest::everyPickGetsItsOwnFolder()
{
    writeBytes(QStringLiteral("same.png"), "png bytes");

    const LocalFile first = runSync(LocalFile::copy(source(QStringLiteral("same.png")), MediaKind::image));
    const LocalFile second = runSync(LocalFile::copy(source(QStringLiteral("same.png")), MediaKind::image));

    QCOMPARE(first.name(), second.name());
    QVERIFY(QFileInfo(first.path()).absolutePath() != QFileInfo(second.path()).absolutePath());
    first.cleanup();
    QVERIFY(!QFile::exists(first.path()));
    QVERIFY(QFile::exists(second.path())); // independent copies
    second.cleanup();
}

void LocalFileTest::copyRunsOffTheCallingThread()
{
    // A pipe as the source: its reader waits for a writer, so the copy cannot finish before this
    // thread writes. Were the copy run on this thread, the call would never return.
    const QString path = source(QStringLiteral("clip.mp4"));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

    auto task = LocalFile::copy(path, MediaKind::video);
    QVERIFY(!task.isReady());

    // Opening without blocking succeeds once the copy has the pipe open for reading. The copy may
    // open and close the source once before it reads it: a write in between finds no reader
    // (EPIPE, not the signal) and is made again when the reader is back.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const QByteArray bytes(4096, 'v');
    const auto delivered = [&] {
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer < 0)
            return false;
        const bool whole = ::write(writer, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
        ::close(writer);
        return whole;
    };
    // A copy waits for a free worker thread, which a loaded machine may take long to give it.
    QTRY_VERIFY_WITH_TIMEOUT(delivered(), 60000);
    std::signal(SIGPIPE, previous);

    const LocalFile file = runSync(std::move(task));
    QVERIFY(QFile::exists(file.path()));
    file.cleanup();
}

void LocalFileTest::cleanupRemovesThePickFolder()
{
    const QString folder = LocalFile::temporaryDirectory();
    QFile file(folder + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const LocalFile copy(QUrl::fromLocalFile(file.fileName()), QStringLiteral("notes.txt"), QStringLiteral("text/plain"));
    copy.cleanup();

    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(QFileInfo::exists(LocalFile::uploadsDirectory()));
}

void LocalFileTest::cleanupRefusesOtherFolders_data()
{
    QTest::addColumn<QString>("folder"); // relative to the temporary folder; made with a file inside
    QTest::addColumn<QString>("copy");   // the path the value points at, relative to the temporary folder

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QTest::newRow("plain folder") << "foreign" << "foreign/file.txt";
    QTest::newRow("uuid folder elsewhere") << "other/" + id << "other/" + id + "/file.txt";
    QTest::newRow("other name in uploads") << "uploads/keep" << "uploads/keep/file.txt";
    QTest::newRow("lower-case uuid in uploads")
        << "uploads/" + id.toLower() << "uploads/" + id.toLower() + "/file.txt";
    QTest::newRow("uploads itself") << "uploads" << "uploads/file.txt";
    QTest::newRow("the temporary folder") << "" << "file.txt";
    QTest::newRow("climbing out of a pick folder")
        << "foreign" << "uploads/" + id + "/../../../foreign/file.txt";
    QTest::newRow("nested uuid folder") << "uploads/" + id + "/" + id << "uploads/" + id + "/" + id + "/file.txt";
}

void LocalFileTest::cleanupRefusesOtherFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, copy);
    // "uploads" in the rows stands for the uploads folder, wherever it lies in the temporary folder.
    const QString uploads = QDir(QDir::tempPath()).relativeFilePath(LocalFile::uploadsDirectory());
    folder.replace(QStringLiteral("uploads"), uploads);
    copy.replace(QStringLiteral("uploads"), uploads);

    const QDir temp(QDir::tempPath());
    const QString kept =
        temp.filePath(folder.isEmpty() ? QStringLiteral("kept.txt") : folder + QStringLiteral("/kept.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    LocalFile(QUrl::fromLocalFile(temp.filePath(copy)), QStringLiteral("file.txt"), QStringLiteral("text/plain"))
        .cleanup();

    QVERIFY(QFile::exists(kept));
    QFile::remove(kept);
}

// A link named like a pick folder must not lead the removal into the folder it points at.
void LocalFileTest::cleanupIgnoresALinkedFolder()
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString target = m_sources->filePath(QStringLiteral("precious"));
    QVERIFY(QDir().mkpath(target));
    QFile file(target + QStringLiteral("/kept.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir().mkpath(LocalFile::uploadsDirectory()));
    const QString link = LocalFile::uploadsDirectory() + u'/' + id;
    QVERIFY(QFile::link(target, link));

    LocalFile(QUrl::fromLocalFile(link + QStringLiteral("/kept.txt")), QStringLiteral("kept.txt"), QString()).cleanup();
    LocalFile(QUrl(), QString(), QString()).cleanup(); // no path at all: nothing to do

    QVERIFY(QFile::exists(file.fileName()));
    QFile::remove(link);
}

// Copies of picked files are the user's own: they live in a folder
// only this user can enter.
void LocalFileTest::uploadsFolderIsPrivate()
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // A private folder left with wider access (made by hand, an older run) is tightened.
    QVERIFY(QDir().mkpath(LocalFile::uploadsDirectory()));
    QVERIFY(QFile::setPermissions(LocalFile::userTemporaryDirectory(), ownerOnly | QFile::ReadOther | QFile::ExeOther));
    writeBytes(QStringLiteral("a.txt"), "text");

    const LocalFile file = runSync(LocalFile::copy(source(QStringLiteral("a.txt")), MediaKind::script));

    const QString pickFolder = QFileInfo(file.path()).absolutePath();
    QVERIFY(QDir::cleanPath(LocalFile::uploadsDirectory()) != QDir::cleanPath(QDir::tempPath() + "/uploads"));
    for (const QString &folder : {LocalFile::userTemporaryDirectory(), LocalFile::uploadsDirectory(), pickFolder}) {
        const QFileInfo info(folder);
        QVERIFY2(info.isDir() && !info.isSymLink(), qPrintable(folder));
#ifdef Q_OS_UNIX
        QCOMPARE(info.permissions() & others, QFile::Permissions());
        QCOMPARE(info.ownerId(), QFileInfo(m_sources->path()).ownerId());
#endif
    }
    file.cleanup();
    QVERIFY(!QFileInfo::exists(pickFolder));
    QVERIFY(QFileInfo::exists(LocalFile::uploadsDirectory()));
}

// A link planted where the private folder belongs is not followed: the pick fails and nothing
// lands in the folder the link points at.
void LocalFileTest::uploadsFolderRefusesALink()
{
#ifndef Q_OS_UNIX
    QSKIP("the temporary folder is private to the user here");
#endif
    const QString root = LocalFile::userTemporaryDirectory();
    QDir(root).removeRecursively();
    const QString target = m_sources->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::link(target, root));
    writeBytes(QStringLiteral("a.txt"), "text");

    const std::exception_ptr error = runSyncError(LocalFile::copy(source(QStringLiteral("a.txt")), MediaKind::script));

    QFile::remove(root);
    QCOMPARE(describe(error), QStringLiteral("临时文件夹创建失败"));
    QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

namespace {

// Dates the entry (not what a link points at) `days` back.
bool backdate(const QString &path, int days)
{
    const time_t when = ::time(nullptr) - time_t(days) * 24 * 3600;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QString withFile(const QString &folder)
{
    QFile file(folder + QStringLiteral("/copy.bin"));
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write("bytes") != 5)
        qFatal("cannot write into %s", qPrintable(folder));
    return file.fileName();
}

} // namespace

// Copies an earlier run left behind go once they are a day old; a fresh pick, anything not
// named like a pick folder and what a link points at stay.
void LocalFileTest::sweepRemovesOnlyOldPickFolders()
{
#ifndef Q_OS_UNIX
    QSKIP("dates entries with the POSIX call");
#endif
    const QString oldPick = LocalFile::temporaryDirectory();
    withFile(oldPick);
    QVERIFY(backdate(oldPick, 2));
    const QString freshPick = LocalFile::temporaryDirectory();
    withFile(freshPick);
    const QString foreign = LocalFile::uploadsDirectory() + QStringLiteral("/keep");
    const QString foreignFile = withFile(foreign);
    QVERIFY(backdate(foreign, 2));
    const QString target = m_sources->filePath(QStringLiteral("precious"));
    const QString targetFile = withFile(target);
    QVERIFY(backdate(target, 2));
    const QString link = LocalFile::uploadsDirectory() + u'/'
                         + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QVERIFY(QFile::link(target, link));
    QVERIFY(backdate(link, 2));

    LocalFile::sweep(QDateTime::currentDateTimeUtc().addDays(-1)).waitForFinished();

    QVERIFY(!QFileInfo::exists(oldPick));
    QVERIFY(QFileInfo::exists(freshPick + QStringLiteral("/copy.bin")));
    QVERIFY(QFileInfo::exists(foreignFile));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(targetFile));
    QFile::remove(link);
    QDir(foreign).removeRecursively();
    QDir(freshPick).removeRecursively();
}

MIRAVEL_TEST_MAIN(LocalFileTest, QCoreApplication)
#include "tst_LocalFile.moc"
