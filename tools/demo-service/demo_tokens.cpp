/*
 * Derives the request tokens as nested MD5 digests. Each digest is passed on as lowercase hex
 * text, not raw bytes, so offsets and lengths count characters out of 32.
 */
#include "demo_tokens.h"

#include <QCryptographicHash>

#include "core/service_settings.h"

namespace vemo::demo {

namespace {

QString md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace

QString viewTokenFor(const QString& user, const QString& password) {
    // Offset 10 plus 22 characters reaches exactly the end of the 32-character digest.
    return md5(md5(md5(user + password)).mid(10, 22)).left(8);
}

QString checkCodeFor(const QString& user, const QString& password, const ServiceSettings& service) {
    const QString userToken = md5(md5(user) + service.userSalt);
    const QString passwordToken = md5(md5(password) + service.passwordSalt);
    const QString session = md5(userToken + passwordToken + service.sessionSalt1);
    return md5(session + service.checkSalt + md5(session + service.sessionSalt2));
}

QString secStrFor(const QString& user) {
    return md5(md5(user).mid(6, 6)).mid(8, 6);
}

}  // namespace vemo::demo
