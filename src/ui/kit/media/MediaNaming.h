#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Where a downloaded medium goes and what it is called: pure rules, no file system.
// Names that come from service data always end up as one safe path component.
namespace MediaNaming {

// The product folder inside the user's Downloads folder.
inline QString productFolder()
{
    return QStringLiteral("Miravel");
}

// The address to download, or nothing when the text is not a usable "https" address. The
// scheme is compared on the raw text: QUrl lower-cases it.
std::optional<QUrl> downloadURL(const QString &urlString);

// "/", ":", "\" and control characters each become "_"; nothing else changes.
QString sanitized(const QString &text);

// "mp4" for a video; for an image the extension of the address's path as written when it is
// a known image type, else "jpg".
QString fileExtension(const QUrl &source, bool isVideo);

// The sub-folder inside the product folder; empty when the medium goes into the product folder itself.
QString folderName(const std::optional<QString> &folder);

// The first-choice file name (before de-duplication).
QString fileName(const std::optional<QString> &fileName, bool isVideo, const QUrl &source, qint64 nowSeconds);

// The candidate for the counter (2, 3, …): "clip.mp4" -> "clip 2.mp4", "第1.5集" -> "第1 2.5集".
QString numbered(const QString &fileName, int counter);

// Whether the path lies strictly inside the folder (after resolving "." and "..").
bool isInside(const QString &path, const QString &folder);

} // namespace MediaNaming
