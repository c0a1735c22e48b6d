#include "account/postform.h"

#include <QList>

#include "platform/http/body_decoder.h"
#include "platform/http/form_post.h"

namespace vemo {

namespace {

bool keptasis(char32_t c) {
    if (c < 33 || c > 128) return false;
    switch (c) {
        case '*':
        case '#':
        case '%':
        case '<':
        case '>':
        case ' ':
        case '[':
        case ']':
            return false;
        default:
            return true;
    }
}

void appendpercentencoded(QByteArray* out, char32_t c) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        out->append('%');
        out->append(hex[b >> 4]);
        out->append(hex[b & 0x0F]);
    }
}

}  // namespace

QByteArray encodeformvalue(const QString& value) {
    QByteArray out;
    for (const char32_t c : value.toUcs4()) {
        if (keptasis(c)) {
            out.append(QString::fromUcs4(&c, 1).toUtf8());
        } else {
            appendpercentencoded(&out, c);
        }
    }
    return out;
}

QByteArray formbody(const FormFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body.append('&');
        body.append(name.toUtf8());
        body.append('=');
        body.append(encodeformvalue(value));
    }
    return body;
}

PostReply postform(const QString& url, const FormFields& fields, int readtimeoutms) {
    const platform::FormPostResponse response = platform::postFormBody(
        url.toUtf8(), formbody(fields), readtimeoutms, kFormReplyMaxBodyBytes);
    if (!response.ok) return {};
    return {true, platform::decodeResponseBody(response.body)};
}

void keepansweringhost(AccountHosts& hosts, const QString& switchedhost) {
    if (!switchedhost.isEmpty()) hosts.main = switchedhost;
}

FallbackReply postformfallback(const AccountHosts& hosts, const QString& path,
                               const FormFields& fields, int readtimeoutms) {
    FallbackReply result{postform("http://" + hosts.main + path, fields, readtimeoutms), {}};
    if (result.reply.ok) return result;
    result.reply = postform("http://" + hosts.backup + path, fields, readtimeoutms);
    if (result.reply.ok) result.switchedhost = hosts.backup;
    return result;
}

}  // namespace vemo
