#include "LocalFile.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What a pick on the worker thread hands back: exceptions do not cross a QFuture unless they
// are QExceptions, so the error travels as a value and is rethrown by the awaiting side.
struct Outcome {
    std::optional<LocalFile> file;
    std::exception_ptr error;
};

QMimeType typeByExtension(const QString &fileName)
{
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

// Formats the service takes as they are; every other image is re-encoded as JPEG.
bool keepsFormat(const QMimeType &type)
{
    for (const char *kept : {"image/jpeg", "image/png", "image/webp", "image/gif"}) {
        if (type.inherits(QLatin1String(kept)))
            return true;
    }
    return false;
}

void convertToJPEG(const QString &source, const QString &destination)
{
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read(); // the first frame only
    if (image.isNull())
        throw InputError(QStringLiteral("图片格式不受支持"));
    QImageWriter writer(destination, "jpeg");
    if (!writer.canWrite())
        throw InputError(QStringLiteral("图片格式不受支持"));
    writer.setQuality(90);
    if (!writer.write(image))
        throw InputError(QStringLiteral("图片转换失败"));
}

LocalFile copyInto(const QString &source, MediaKind kind, const QString &folder)
{
    const QFileInfo info(source);
    const QMimeType type = typeByExtension(info.fileName());
    if (kind == MediaKind::image && !type.isDefault() && !keepsFormat(type)) {
        const QString name = info.completeBaseName() + QStringLiteral(".jpg");
        const QString destination = folder + u'/' + name;
        convertToJPEG(source, destination);
        return LocalFile(QUrl::fromLocalFile(destination), name, QStringLiteral("image/jpeg"));
    }
    const QString destination = folder + u'/' + info.fileName();
    if (!QFile::copy(source, destination))
        throw InputError(QStringLiteral("文件复制失败"));
    return LocalFile(QUrl::fromLocalFile(destination), info.fileName(), LocalFile::mime(source));
}

// Runs on a pool thread: large copies and re-encoding never hold up the interface.
Outcome pick(const QString &source, MediaKind kind)
{
    QString folder;
    try {
        folder = LocalFile::temporaryDirectory();
        return {copyInto(source, kind, folder), nullptr};
    } catch (...) {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        return {std::nullopt, std::current_exception()};
    }
}

// A folder only this user can enter: made 0700 when missing; an existing one must be a real
// folder (no link) owned by this user, and loses any access others had. Another user who made
// the name first, or a link planted there, makes the pick fail rather than follow it.
void makePrivateFolder(const QString &path)
{
    const QString failed = QStringLiteral("临时文件夹创建失败");
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw InputError(failed);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        throw InputError(failed);
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(native.constData(), S_IRWXU) != 0)
        throw InputError(failed);
#else
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()) || !QDir().mkpath(path))
        throw InputError(failed);
#endif
}

bool isPickFolder(const QFileInfo &folder)
{
    if (QDir::cleanPath(folder.absolutePath()) != QDir::cleanPath(LocalFile::uploadsDirectory()))
        return false;
    const QString name = folder.fileName();
    const QUuid id = QUuid::fromString(name);
    return !id.isNull() && name == id.toString(QUuid::WithoutBraces).toUpper() && folder.isDir()
           && !folder.isSymLink();
}

// An existing real folder (no link) owned by this user; nothing is created or changed.
bool isOwnFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == ::geteuid();
#else
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
#endif
}

void removeLeftovers(const QDateTime &cutoff)
{
    if (!isOwnFolder(LocalFile::userTemporaryDirectory()) || !isOwnFolder(LocalFile::uploadsDirectory()))
        return;
    const QFileInfoList entries = QDir(LocalFile::uploadsDirectory())
                                      .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (isPickFolder(entry) && entry.lastModified() < cutoff)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

LocalFile::LocalFile(QUrl url, QString name, QString mimeType)
    : m_url(std::move(url)), m_name(std::move(name)), m_mimeType(std::move(mimeType))
{
}

QCoro::Task<LocalFile> LocalFile::copy(QString source, MediaKind kind)
{
    Outcome outcome = co_await QtConcurrent::run(pick, source, kind);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.file);
}

QString LocalFile::userTemporaryDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/transfers");
}

QString LocalFile::uploadsDirectory()
{
    return userTemporaryDirectory() + QStringLiteral("/uploads");
}

QString LocalFile::temporaryDirectory()
{
    // The cache folder itself may not exist yet on a new account.
    if (!QDir().mkpath(QFileInfo(userTemporaryDirectory()).absolutePath()))
        throw InputError(QStringLiteral("临时文件夹创建失败"));
    makePrivateFolder(userTemporaryDirectory());
    makePrivateFolder(uploadsDirectory());
    const QString folder =
        uploadsDirectory() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw InputError(QStringLiteral("临时文件夹创建失败"));
    return folder;
}

QString LocalFile::mime(const QString &path)
{
    const QMimeType type = typeByExtension(QFileInfo(path).fileName());
    if (type.isDefault() || type.name().isEmpty())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

QFuture<void> LocalFile::sweep(QDateTime cutoff)
{
    return QtConcurrent::run(removeLeftovers, std::move(cutoff));
}

void LocalFile::cleanup() const
{
    const QString file = path();
    if (file.isEmpty())
        return;
    const QFileInfo folder(QFileInfo(QDir::cleanPath(file)).absolutePath());
    if (isPickFolder(folder))
        QDir(folder.absoluteFilePath()).removeRecursively();
}
