#pragma once
// The service side of the client's decoders: each function is the exact inverse of its decoder
// under the same schedule. Texts hold one byte per character (U+0000 to U+00FF), as the
// decoders produce them; use bytesastext() for text that is not ASCII.

#include <QString>
#include <array>

namespace vemo::demo {

// The UTF-8 bytes of text, one character per byte.
QString bytesAsText(const QString& text);

QString encodebase64(const QString& bytes);
// Inverse of blockswap(text, k) for every length.
QString unblockSwap(const QString& text, int k);
QString encodeAddress(const QString& bytes, const std::array<int, 3>& schedule);
QString encodePassword(const QString& bytes, const std::array<int, 4>& schedule, int drop);
// The dial user name as ipcheck sends it: two Base64 layers.
QString encodeDialUser(const QString& bytes);

}  // namespace vemo::demo
