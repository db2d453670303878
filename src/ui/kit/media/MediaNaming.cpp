#include "MediaNaming.h"

#include "core/Graphemes.h"

#include <QDir>

namespace {

// File systems allow 255 bytes per name; room is kept for the " N" of de-duplication.
constexpr qsizetype nameBytes = 255;
constexpr qsizetype counterBytes = 11; // " " and up to ten digits

bool isImageExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    for (const char16_t *known : {u"png", u"jpg", u"jpeg", u"webp", u"gif", u"heic"}) {
        if (lower == QStringView(known))
            return true;
    }
    return false;
}

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The longest prefix that ends on a character boundary and fits the byte budget. When not even
// the first character fits (a base with hundreds of marks), it is cut between code points.
QString cutToBytes(const QString &text, qsizetype budget)
{
    if (utf8Size(text) <= budget)
        return text;
    qsizetype fitting = 0;
    for (const qsizetype end : Graphemes::ends(text)) {
        if (utf8Size(QStringView(text).left(end)) > budget)
            break;
        fitting = end;
    }
    if (fitting == 0) {
        for (qsizetype end = 1; end <= text.size(); ++end) {
            if (end < text.size() && text[end].isLowSurrogate() && text[end - 1].isHighSurrogate())
                continue;
            if (utf8Size(QStringView(text).left(end)) > budget)
                break;
            fitting = end;
        }
    }
    return text.left(fitting);
}

bool onlyDots(const QString &text)
{
    for (const QChar c : text) {
        if (c != u'.')
            return false;
    }
    return true;
}

// The index of the dot that starts the extension of a file name, or -1. A leading dot starts
// no extension (".hidden").
qsizetype extensionDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

// Cuts a file name so that it and " N" fit one name; the extension survives when it can.
QString fittedFileName(const QString &name)
{
    const qsizetype budget = nameBytes - counterBytes;
    if (utf8Size(name) <= budget)
        return name;
    const qsizetype dot = extensionDot(name);
    if (dot > 0) {
        const QString tail = name.mid(dot);
        const qsizetype tailBytes = utf8Size(tail);
        if (tailBytes < budget / 2) {
            const QString stem = cutToBytes(name.left(dot), budget - tailBytes);
            if (!stem.isEmpty())
                return stem + tail;
        }
    }
    return cutToBytes(name, budget);
}

QString lastPathComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

namespace MediaNaming {

std::optional<QUrl> downloadURL(const QString &urlString)
{
    // QUrl lower-cases the scheme, so "HTTPS://" would pass a check on the parsed value.
    if (!urlString.startsWith(u"https:"))
        return std::nullopt;
    const QUrl url(urlString, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString sanitized(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c == u'/' || c == u':' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return result;
}

QString fileExtension(const QUrl &source, bool isVideo)
{
    if (isVideo)
        return QStringLiteral("mp4");
    const QString last = lastPathComponent(source.path(QUrl::FullyDecoded));
    const qsizetype dot = extensionDot(last);
    if (dot < 0)
        return QStringLiteral("jpg");
    const QString extension = last.mid(dot + 1);
    return isImageExtension(extension) ? extension : QStringLiteral("jpg");
}

QString folderName(const std::optional<QString> &folder)
{
    if (!folder || folder->isEmpty())
        return QString();
    const QString name = cutToBytes(sanitized(*folder), nameBytes);
    // "." or ".." would name the product folder itself or its parent.
    return onlyDots(name) ? QStringLiteral("_") : name;
}

QString fileName(const std::optional<QString> &fileName, bool isVideo, const QUrl &source, qint64 nowSeconds)
{
    const QString generated = QStringLiteral("miravel_") + QString::number(nowSeconds);
    QString base = fileName ? sanitized(*fileName) : QString();
    if (base.isEmpty() || onlyDots(base))
        base = generated;
    const QString extension = fileExtension(source, isVideo);
    const QString fitted = fittedFileName(base.contains(u'.') ? base : base + u'.' + extension);
    // Cutting a long name can leave only dots ("." or ".." before one oversized character).
    return onlyDots(fitted) ? generated + u'.' + extension : fitted;
}

QString numbered(const QString &fileName, int counter)
{
    const qsizetype dot = extensionDot(fileName);
    if (dot < 0)
        return fileName + u' ' + QString::number(counter);
    return fileName.left(dot) + u' ' + QString::number(counter) + fileName.mid(dot);
}

bool isInside(const QString &path, const QString &folder)
{
    const QString root = QDir::cleanPath(folder);
    const QString cleaned = QDir::cleanPath(path);
    return cleaned.startsWith(root + u'/') && cleaned.size() > root.size() + 1;
}

} // namespace MediaNaming
