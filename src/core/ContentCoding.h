#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The content codings of the service's answers that the client reads itself. Asking for them
// ourselves keeps the network layer from inflating an answer on the interface thread as it
// arrives; the client inflates it where it parses it, a large one on a worker.
namespace ContentCoding {

// The Accept-Encoding the client sends.
QByteArray accepted();

// Whether a Content-Encoding value names a coding inflated(): gzip (or its old name x-gzip), or
// deflate. Absent and "identity" are not.
bool isCompressed(QByteArrayView contentEncoding);

struct Inflated {
    enum class Status { complete, overLimit, broken };
    Status status = Status::broken;
    QByteArray bytes; // complete only
};

// The bytes of a gzip or zlib stream (several gzip members in a row read as one), inflated until
// they would pass `limit`: an answer that would grow beyond it stops there, so a small stream
// cannot take unbounded memory. A stream that is cut short or damaged is broken.
Inflated inflated(QByteArrayView compressed, qint64 limit);

} // namespace ContentCoding
