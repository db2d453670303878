#pragma once

#include "core/JSON.h"

#include <QString>

// Media addresses on the object store (thumbnails and video snapshots through its processing
// parameter) and a few small display rules for assets, videos, points and money.
namespace MediaRules {

// The address with an image-resize step for the wanted width (clamped to 64..1600). Addresses
// without a host, and signed or already processed ones, come back unchanged.
QString thumbnailURL(const QString &address, int width);

// The tile picture of an asset: a 480-wide thumbnail for an image, a snapshot for a video;
// empty for a signed video, which cannot take a snapshot step.
QString assetCover(const JSON &asset);

// The reference item {"url", "mediaType", "name"} for reusing an asset.
JSON assetReference(const JSON &asset);

// Width over height, swapped for a quarter-turn rotation; 16/9 when a dimension is unusable.
double videoDisplayRatio(double width, double height, int rotationDegrees);

// A points balance with at most two fraction digits and no grouping; "—" when not a number.
QString pointsAmount(const QString &points);

// The text led by "0"s up to `length` characters.
QString padded(const QString &text, int length);

// A money amount with exactly two fraction digits, halves rounded away from zero; "—" when
// not a decimal number.
QString yuan(const QString &amount);

// The label of a payment order's status word.
QString paymentStatus(const QString &status, bool demo);

} // namespace MediaRules
