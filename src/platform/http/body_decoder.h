#pragma once
// Turns an HTTP response body into text the way the service's pages are written: UTF-8 when the
// bytes are valid UTF-8, otherwise GB18030 (the Chinese code page, a superset of GBK and GB2312).

#include <QByteArray>
#include <QString>

namespace vemo::platform {

QString decodeResponseBody(const QByteArray& body);

}  // namespace vemo::platform
