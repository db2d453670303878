#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The content codings of the service's answers that the client reads itself. Asking for them
// ourselves keeps the network layer from inflating an answer on the interface thread as it
// arrives; the client inflates it where it parses it, a large one on a worker.
namespace ContentCoding {

// The Accept-Encoding the client sends.
QByteArray accepted();

enum class Coding {
    gzip,    // a gzip member, or a zlib stream as sent by servers that label it so (also "x-gzip")
    deflate, // a zlib stream, or a raw deflate stream as sent by servers that leave out the wrapper
};

// The most codings an answer may list once "identity" is left out. A server applies one, rarely
// two; each listed coding costs a pass over the body, so a long list is refused before any is undone.
inline constexpr qsizetype mostCodings = 2;

// The codings a Content-Encoding value lists, in the order they were applied, with "identity"
// (a no-op) left out: empty for a body sent as it is. nullopt when it lists a coding the client
// cannot undo, or more than mostCodings.
std::optional<QList<Coding>> codings(QByteArrayView contentEncoding);

struct Inflated {
    enum class Status { complete, overLimit, broken };
    Status status = Status::broken;
    QByteArray bytes; // complete only
};

// The body with its codings undone, the last applied first, each inflated until it would pass
// `limit`: an answer that would grow beyond it stops there, so a small body cannot take unbounded
// memory. Several gzip members in a row read as one; bytes after a complete gzip member that do
// not begin another are ignored, as gzip readers do. A stream that is cut short (a gzip member
// without its trailer) or damaged is broken, and so is a body that lists more codings than were
// applied to it.
Inflated inflated(QByteArrayView body, const QList<Coding> &codings, qint64 limit);

} // namespace ContentCoding
