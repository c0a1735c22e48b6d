/*
 * Computes an MD5 digest in one call; empty input hashes too.
 */
#include "platform/crypto/md5.h"

#include <QCryptographicHash>

namespace vemo::platform {

QByteArray md5Digest(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

}  // namespace vemo::platform
