// Any stored address: the thumbnail and cover rules keep the host, add at most one processing
// step and leave an address they produced unchanged.
#include "FuzzCheck.h"

#include "core/rules/MediaRules.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Three bytes are the header: two for the width and one for the kind. With exactly three the
    // address is empty, which is still tested.
    if (size < 3)
        return 0;
    // Read as signed, high byte first, so zero and negative widths are tried too: 0x01 0x2C gives
    // 300, 0xFF 0xFF gives -1.
    const int width = qint16((data[0] << 8) | data[1]);
    const bool video = data[2] & 1;
    const QString address = fuzzText(data + 3, size - 3);

    const QString thumbnail = MediaRules::thumbnailURL(address, width);
    if (thumbnail != address) {
        const QUrl before(address, QUrl::StrictMode);
        const QUrl after(thumbnail, QUrl::StrictMode);
        FUZZ_CHECK(after.isValid() && after.host() == before.host(), "a thumbnail keeps the host");
        // Counted against the input, since the typed address may already contain this text: one
        // before means two after.
        FUZZ_CHECK(thumbnail.count(QStringLiteral("x-oss-process=")) == address.count(QStringLiteral("x-oss-process=")) + 1,
                   "one processing step is added");
        FUZZ_CHECK(MediaRules::thumbnailURL(thumbnail, width) == thumbnail, "a processed address stays");
    }

    const JSON asset = JSON::object({{"fileUrl", address}, {"type", video ? "video" : "image"}});
    const QString cover = MediaRules::assetCover(asset);
    if (!cover.isEmpty() && cover != address) {
        const QUrl before(address, QUrl::StrictMode);
        const QUrl after(cover, QUrl::StrictMode);
        FUZZ_CHECK(after.isValid() && after.host() == before.host(), "a cover keeps the host");
        const JSON processed = JSON::object({{"fileUrl", cover}, {"type", video ? "video" : "image"}});
        const QString again = MediaRules::assetCover(processed);
        // The first cover goes back in as the stored address with the same type; an empty answer
        // is accepted, a different address is not.
        FUZZ_CHECK(again == cover || again.isEmpty(), "a cover is not processed twice");
    }
    return 0;
}
