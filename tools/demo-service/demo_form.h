#pragma once
// Reads the form bodies and queries the client sends. Values go over the wire with "&", "=" and
// "+" unencoded, so a body is cut by the names the script expects, in their order, rather than
// at every "&".

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vemo::demo {

// %XX (either case) as bytes, "+" kept as "+"; then UTF-8. Nothing on a broken escape or on
// bytes that are not UTF-8.
std::optional<QString> percentDecode(const QByteArray& encoded);

// The values of `names` from "name1=v1&name2=v2...", in that order; nothing when a name is
// missing, out of order, or a value is badly encoded.
std::optional<QStringList> readOrderedForm(const QByteArray& body, const QStringList& names);

}  // namespace vemo::demo
