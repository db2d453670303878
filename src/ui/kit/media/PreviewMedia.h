#pragma once

#include <QHashFunctions>
#include <QString>

// A medium to show in a large preview. Its identity is its address: another address is another
// preview. Equal, and hashed, over all three fields.
struct PreviewMedia {
    QString url;
    QString title; // also the file name when the medium is downloaded
    bool isVideo = false;

    QString id() const { return url; }

    friend bool operator==(const PreviewMedia &, const PreviewMedia &) = default;
};

inline size_t qHash(const PreviewMedia &media, size_t seed = 0)
{
    return qHashMulti(seed, media.url, media.title, media.isVideo);
}
