#pragma once
// MD5 digest (RFC 1321) through Qt Core, which the process has loaded anyway.

#include <QByteArray>

namespace vemo::platform {

// The 16 raw digest bytes.
QByteArray md5Digest(const QByteArray& data);

}  // namespace vemo::platform
