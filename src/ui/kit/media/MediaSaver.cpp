#include "MediaSaver.h"

#include "core/Errors.h"
#include "core/NetworkErrorCode.h"
#include "ui/kit/media/DesktopOpener.h"
#include "ui/kit/media/MediaDownload.h"
#include "ui/kit/media/MediaNaming.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Where a finished download ended up, or why it could not be put there.
struct Placement {
    QString path;
    QString error;
    bool permission = false;
};

QString permissionText()
{
    return QStringLiteral("没有权限写入「下载/Miravel」，请检查文件夹的权限后重试");
}

QString failureText(const QString &detail)
{
    return QStringLiteral("无法保存到「下载/Miravel」（") + detail + QStringLiteral("）");
}

[[noreturn]] void throwPlacement(const Placement &placement)
{
    throw InputError(placement.permission ? permissionText() : failureText(placement.error));
}

bool isPermissionError(const std::error_code &error)
{
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted
           || error == std::errc::read_only_file_system;
}

// The nearest existing folder on the way to path may not be written to.
bool lacksWritePermission(const QString &path)
{
    QFileInfo info(path);
    while (!info.exists() && !info.isRoot())
        info.setFile(info.absolutePath());
    return !info.isWritable();
}

Placement makeFolder(const QString &path)
{
    std::error_code error;
    // toStdU16String keeps non-ASCII names intact on every platform; a narrow string would be
    // read in the system code page on Windows.
    std::filesystem::create_directories(std::filesystem::path(path.toStdU16String()), error);
    if (error)
        return Placement{{}, QString::fromStdString(error.message()), isPermissionError(error)};
    if (!QFileInfo(path).isDir())
        return Placement{{}, QStringLiteral("不是文件夹"), false};
    return Placement{path, {}, false};
}

// Moves the downloaded file into the target folder under the first free name. The name is taken
// by creating it exclusively, which is atomic, so two saves running at once never pick the same
// one; the download then replaces its own empty placeholder in one step.
Placement placeFile(QString downloaded, QString product, QString folder, QString fileName)
{
    const QString target = folder.isEmpty() ? product : product + u'/' + folder;
    if (!folder.isEmpty() && !MediaNaming::isInside(target, product))
        return Placement{{}, QStringLiteral("文件夹名称无效"), false};
    if (Placement made = makeFolder(target); !made.error.isEmpty())
        return made;
    for (int counter = 1; counter < 100000; ++counter) {
        const QString name = counter == 1 ? fileName : MediaNaming::numbered(fileName, counter);
        const QString candidate = target + u'/' + name;
        if (!MediaNaming::isInside(candidate, target))
            return Placement{{}, QStringLiteral("文件名称无效"), false};
        QFile placeholder(candidate);
        if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
                continue; // taken, perhaps by a save running at the same time
            return Placement{{}, placeholder.errorString(), lacksWritePermission(target)};
        }
        placeholder.close();
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(downloaded.toStdU16String()),
                                std::filesystem::path(candidate.toStdU16String()), error);
        if (!error)
            return Placement{candidate, {}, false};
        QFile::remove(candidate);
        return Placement{{}, QString::fromLocal8Bit(error.message()), lacksWritePermission(target)};
    }
    return Placement{{}, QStringLiteral("同名文件过多"), false};
}

QString downloadsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

} // namespace

namespace MediaSaver {

QString productFolderPath()
{
    const QString downloads = downloadsFolder();
    return downloads.isEmpty() ? QString() : downloads + u'/' + MediaNaming::productFolder();
}

QCoro::Task<QUrl> save(QString urlString, bool isVideo, std::optional<QString> fileName,
                       std::optional<QString> folder)
{
    const std::optional<QUrl> source = MediaNaming::downloadURL(urlString);
    if (!source)
        throw InputError(QStringLiteral("下载地址不可用"));
    const QString product = productFolderPath();
    if (product.isEmpty())
        throw InputError(QStringLiteral("找不到“下载”文件夹"));

    // The product folder holds the partial file, so the final move is a rename.
    const Placement productFolder = co_await QtConcurrent::run(makeFolder, product);
    if (!productFolder.error.isEmpty())
        throwPlacement(productFolder);

    std::unique_ptr<MediaDownload, DeleteLater> download(new MediaDownload(*source, product));
    if (!download->start())
        throwPlacement(Placement{{}, download->fileError(), lacksWritePermission(product)});
    QNetworkReply *reply = download->reply();
    co_await qCoro(reply).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw InputError(QStringLiteral("下载失败"));
    if (const QString writeError = download->finishFile(); !writeError.isEmpty())
        throwPlacement(Placement{{}, writeError, lacksWritePermission(product)});
    // Only the idle timer aborts a download, so an abort reads as a time-out.
    if (const QNetworkReply::NetworkError error = reply->error(); error == QNetworkReply::OperationCanceledError)
        throw NetworkError(NetworkError::timedOut);
    else if (error != QNetworkReply::NoError)
        throw NetworkError(urlErrorCode(error));
    if (!status.isValid())
        throw InputError(QStringLiteral("下载失败"));

    const QString name = MediaNaming::fileName(fileName, isVideo, *source, QDateTime::currentSecsSinceEpoch());
    const Placement placed = co_await QtConcurrent::run(placeFile, download->filePath(), product,
                                                        MediaNaming::folderName(folder), name);
    if (!placed.error.isEmpty())
        throwPlacement(placed);
    download->release();
    co_return QUrl::fromLocalFile(placed.path);
}

void reveal(std::optional<QUrl> file)
{
    if (file && file->isLocalFile()) {
        DesktopOpener::showFile(file->toLocalFile());
        return;
    }
    const QString product = productFolderPath();
    if (product.isEmpty())
        return;
    QDir().mkpath(product);
    DesktopOpener::openFolder(product);
}

} // namespace MediaSaver
