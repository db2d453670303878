#include "ContentCoding.h"

#include <QScopeGuard>

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace ContentCoding {

namespace {

bool beginsGzipMember(QByteArrayView bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b;
}

// A zlib header: deflate, a window of at most 32 KiB, and the check that makes the two bytes a
// multiple of 31.
bool beginsZlibStream(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return false;
    const uint method = uchar(bytes[0]);
    const uint flags = uchar(bytes[1]);
    return (method & 0x0f) == Z_DEFLATED && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0;
}

// One coding undone: see inflated().
Inflated inflatedLayer(QByteArrayView compressed, Coding coding, qint64 limit)
{
    // A deflate body without the zlib wrapper is a raw deflate stream; anything else is told by its
    // header (32 more window bits: gzip or zlib).
    const bool raw = coding == Coding::deflate && !beginsGzipMember(compressed) && !beginsZlibStream(compressed);
    z_stream stream{};
    if (inflateInit2(&stream, raw ? -MAX_WBITS : MAX_WBITS + 32) != Z_OK)
        return {};
    const auto end = qScopeGuard([&stream] { inflateEnd(&stream); });
    // zlib counts in 32 bits: the input is handed over in pieces no larger.
    constexpr qint64 step = INT_MAX;
    const char *next = compressed.data();
    const char *const last = compressed.data() + compressed.size();
    const bool gzipMember = beginsGzipMember(compressed);
    // One byte past the limit tells an answer that would pass it.
    const qint64 room = limit + 1;
    QByteArray out;
    qint64 produced = 0;
    for (;;) {
        if (stream.avail_in == 0 && next < last) {
            const qint64 piece = std::min<qint64>(last - next, step);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(next));
            stream.avail_in = uInt(piece);
            next += piece;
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
            const QByteArrayView rest(reinterpret_cast<const char *>(stream.next_in), last);
            if (rest.isEmpty())
                break;
            // Bytes after a zlib or raw stream are not part of the answer.
            if (!gzipMember)
                return {};
            // After a gzip member comes another, or bytes gzip readers ignore.
            if (!beginsGzipMember(rest))
                break;
            if (inflateReset(&stream) != Z_OK)
                return {};
        } else if (result == Z_BUF_ERROR) {
            // No progress: all input is spent before the stream's end (cut short), or the output
            // is full (made larger above).
            if (stream.avail_in == 0 && next == last)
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

} // namespace

QByteArray accepted()
{
    return QByteArrayLiteral("gzip");
}

std::optional<QList<Coding>> codings(QByteArrayView contentEncoding)
{
    QList<Coding> listed;
    // A list of names, in any case; empty elements are allowed and mean nothing.
    for (const QByteArray &element : contentEncoding.toByteArray().split(',')) {
        const QByteArray name = element.trimmed().toLower();
        if (name.isEmpty() || name == "identity")
            continue;
        if (listed.size() == mostCodings)
            return std::nullopt;
        if (name == "gzip" || name == "x-gzip")
            listed.append(Coding::gzip);
        else if (name == "deflate")
            listed.append(Coding::deflate);
        else
            return std::nullopt;
    }
    return listed;
}

Inflated inflated(QByteArrayView body, const QList<Coding> &codings, qint64 limit)
{
    if (codings.isEmpty())
        return {Inflated::Status::complete, body.toByteArray()};
    // Each layer is given back as soon as the next is undone.
    QByteArray layer;
    QByteArrayView next = body;
    for (auto coding = codings.crbegin(); coding != codings.crend(); ++coding) {
        Inflated undone = inflatedLayer(next, *coding, limit);
        if (undone.status != Inflated::Status::complete)
            return undone;
        layer = std::move(undone.bytes);
        next = layer;
    }
    return {Inflated::Status::complete, std::move(layer)};
}

} // namespace ContentCoding
