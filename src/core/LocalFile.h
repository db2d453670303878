#pragma once

#include "MediaKind.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

// The private copy of a file the user picked: where it lies, the name it is uploaded under and
// its MIME type. Every pick gets its own folder <user temp>/uploads/<UUID>/ holding only the
// copy, so removing the copy means removing that folder.
class LocalFile final {
public:
    explicit LocalFile(QUrl url, QString name, QString mimeType);

    const QUrl &url() const { return m_url; }
    QString path() const { return m_url.toLocalFile(); }
    const QString &name() const { return m_name; }
    const QString &mimeType() const { return m_mimeType; }

    // Copies the file at the local path into a fresh private folder, off the calling thread.
    // For the image kind, a file whose extension names a type other than JPEG, PNG, WebP or GIF
    // is re-encoded as "<name without extension>.jpg" (quality 90, first frame only).
    // Throws InputError: "临时文件夹创建失败", "文件复制失败", "图片格式不受支持" or
    // "图片转换失败".
    // A failed copy leaves no folder behind.
    static QCoro::Task<LocalFile> copy(QString source, MediaKind kind);

    // This user's private folder for transfer copies, in the user's own cache folder (on disk,
    // so a large video fits; 0700, owned by the user, not a link).
    static QString userTemporaryDirectory();
    // <user temp>/uploads
    static QString uploadsDirectory();
    // Creates and returns a new <user temp>/uploads/<UPPER-CASE UUID> folder, making and
    // checking the private folders above it first. Throws InputError.
    static QString temporaryDirectory();
    // The MIME type the file's extension names; "application/octet-stream" when it names none.
    static QString mime(const QString &path);

    // Removes the copy's folder with everything in it, but only when that folder is a pick
    // folder (a UUID-named child of the uploads folder, not a link): a malformed value must not
    // delete anything else. Never fails; a failure to remove is ignored.
    void cleanup() const;

    // Removes the pick folders an earlier run left behind (a crash, a copy nobody took) whose
    // last change is before `cutoff`, on a pool thread: their size is unknown. Only folders a
    // cleanup() would remove are touched, and nothing when the private folders above them are
    // not this user's own real folders.
    static QFuture<void> sweep(QDateTime cutoff);

    bool operator==(const LocalFile &other) const = default;

private:
    QUrl m_url;
    QString m_name;
    QString m_mimeType;
};
