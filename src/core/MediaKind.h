#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The kind of file a screen asks the user for; it decides which file types the picker offers.
enum class MediaKind { image, video, audio, script };

// "image", "video", "audio" or "script".
QString rawValue(MediaKind kind);

// Exactly the four raw values, case-sensitive; nothing for any other text.
std::optional<MediaKind> mediaKind(const QString &rawValue);

// The MIME types the picker offers for the kind, in order. A whole media family is written
// "image/*", "video/*" or "audio/*". Scripts: plain text, PDF, and Word documents when the
// MIME database knows the "docx" extension.
QStringList contentTypes(MediaKind kind);

// The file-name patterns ("*.png", ...) of the kind's content types, sorted and without repeats.
QStringList filePatterns(MediaKind kind);
