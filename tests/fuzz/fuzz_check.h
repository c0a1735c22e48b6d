#pragma once
// What the fuzz targets share: a property check that stops the run (libFuzzer keeps the input
// as a crash artifact), and the input as Qt types.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "fuzz property failed: %s (%s:%d)\n", #condition, __FILE__, \
                         __LINE__);                                                          \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace vemo::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// One character per byte (U+0000 to U+00FF), as the decoders produce text.
inline QString latin1Of(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

}  // namespace vemo::fuzz
