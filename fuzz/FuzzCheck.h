#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken property is a crash for libFuzzer: it keeps the input and stops.
#define FUZZ_CHECK(condition, what)                                                                       \
    do {                                                                                                  \
        if (!(condition)) {                                                                               \
            std::fprintf(stderr, "property broken: %s (%s)\n", what, #condition);                         \
            std::abort();                                                                                 \
        }                                                                                                 \
    } while (false)

// The fuzzer's bytes as UTF-8 text; invalid sequences become U+FFFD as they would from the service.
inline QString fuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
