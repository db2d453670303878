/*
 * Maps each media kind to its text name, its MIME types and the file patterns derived from them.
 * The patterns are built from the content types and Qt's MIME database, so they vary with what
 * that database knows. The switches have no default branch, which lets the compiler warn when a
 * new kind is left out.
 */
#include "MediaKind.h"

#include <QMimeDatabase>

QString rawValue(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("image");
    case MediaKind::video:
        return QStringLiteral("video");
    case MediaKind::audio:
        return QStringLiteral("audio");
    case MediaKind::script:
        return QStringLiteral("script");
    }
    return {};
}

std::optional<MediaKind> mediaKind(const QString &rawValue)
{
    // This list is separate from the enum: a kind missing here would have a raw value that never
    // parses back.
    for (MediaKind kind : {MediaKind::image, MediaKind::video, MediaKind::audio, MediaKind::script}) {
        // The parameter hides the function of the same name, hence the leading "::".
        if (::rawValue(kind) == rawValue)
            return kind;
    }
    return std::nullopt;
}

QStringList contentTypes(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return {QStringLiteral("image/*")};
    case MediaKind::video:
        return {QStringLiteral("video/*")};
    case MediaKind::audio:
        return {QStringLiteral("audio/*")};
    case MediaKind::script: {
        QStringList types{QStringLiteral("text/plain"), QStringLiteral("application/pdf")};
        // Only the name is matched, so no such file has to exist.
        const QMimeType docx =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("document.docx"), QMimeDatabase::MatchExtension);
        if (!docx.isDefault())
            types.append(docx.name());
        return types;
    }
    }
    return {};
}

QStringList filePatterns(MediaKind kind)
{
    const QMimeDatabase database;
    QStringList patterns;
    for (const QString &type : contentTypes(kind)) {
        if (type.endsWith(QLatin1String("/*"))) {
            const QString family = type.chopped(1); // "image/"
            for (const QMimeType &known : database.allMimeTypes()) {
                if (known.name().startsWith(family))
                    patterns += known.globPatterns();
            }
        } else {
            // A name the database does not know gives an invalid type with no patterns, so it adds
            // nothing.
            patterns += database.mimeTypeForName(type).globPatterns();
        }
    }
    patterns.sort();
    patterns.removeDuplicates();
    return patterns;
}
