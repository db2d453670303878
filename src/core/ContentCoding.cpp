#include "ContentCoding.h"

#include <QScopeGuard>

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace ContentCoding {

QByteArray accepted()
{
    return QByteArrayLiteral("gzip");
}

bool isCompressed(QByteArrayView contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toByteArray().toLower();
    return coding == "gzip" || coding == "x-gzip" || coding == "deflate";
}

Inflated inflated(QByteArrayView compressed, qint64 limit)
{
    z_stream stream{};
    // 32 more window bits: the header tells a gzip wrapper from a zlib one.
    if (inflateInit2(&stream, MAX_WBITS + 32) != Z_OK)
        return {};
    const auto end = qScopeGuard([&stream] { inflateEnd(&stream); });
    // zlib counts in 32 bits: the input is handed over in pieces no larger.
    constexpr qint64 step = INT_MAX;
    const char *next = compressed.data();
    qint64 left = compressed.size();
    // One byte past the limit tells an answer that would pass it.
    const qint64 room = limit + 1;
    QByteArray out;
    qint64 produced = 0;
    for (;;) {
        if (stream.avail_in == 0 && left > 0) {
            const qint64 piece = std::min(left, step);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(next));
            stream.avail_in = uInt(piece);
            next += piece;
            left -= piece;
        }
        if (produced == out.size()) {
            if (out.size() >= room)
                return {Inflated::Status::overLimit, {}};
            // Pages the stream never writes to are never taken from the system.
            const qint64 grown = std::max<qint64>({out.size() * 2, compressed.size() * 4, 64 * 1024});
            out.resize(qsizetype(std::min(grown, room)));
        }
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        stream.avail_out = uInt(std::min(qint64(out.size()) - produced, step));
        const uInt before = stream.avail_out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0 && left == 0)
                break;
            // Another gzip member follows.
            if (inflateReset(&stream) != Z_OK)
                return {};
        } else if (result == Z_BUF_ERROR) {
            // No progress: all input is spent before the stream's end (cut short), or the output
            // is full (made larger above).
            if (stream.avail_in == 0 && left == 0)
                return {};
        } else if (result != Z_OK) {
            return {};
        }
    }
    if (produced > limit)
        return {Inflated::Status::overLimit, {}};
    out.truncate(qsizetype(produced));
    return {Inflated::Status::complete, std::move(out)};
}

} // namespace ContentCoding
