/*
 * Builds form bodies and posts them, with one retry on the backup host. formBody() encodes the
 * values, postForm() turns a transfer into text or an empty failure, and postFormFallback()
 * reports which host took over. The caller then hands that host to keepAnsweringHost(), since the
 * fallback itself leaves the hosts unchanged.
 */
#include "account/postform.h"

#include <QList>

#include "platform/http/body_decoder.h"
#include "platform/http/form_post.h"

namespace vemo {

namespace {

bool keptAsIs(char32_t c) {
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

// Works on UTF-8 bytes, not on the code point: "#" becomes %23, while U+00E9 becomes two groups,
// %C3%A9.
void appendPercentEncoded(QByteArray* out, char32_t c) {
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

QByteArray encodeFormValue(const QString& value) {
    QByteArray out;
    // Going through UCS-4 keeps a surrogate pair together as one character; its halves could not
    // be encoded separately.
    for (const char32_t c : value.toUcs4()) {
        if (keptAsIs(c)) {
            out.append(QString::fromUcs4(&c, 1).toUtf8());
        } else {
            appendPercentEncoded(&out, c);
        }
    }
    return out;
}

QByteArray formBody(const FormFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // The body is empty only before the first pair, because each pair adds at least its "=".
        if (!body.isEmpty()) body.append('&');
        body.append(name.toUtf8());
        body.append('=');
        body.append(encodeFormValue(value));
    }
    return body;
}

PostReply postForm(const QString& url, const FormFields& fields, int readTimeoutMs) {
    const platform::FormPostResponse response = platform::postFormBody(
        url.toUtf8(), formBody(fields), readTimeoutMs, kFormReplyMaxBodyBytes);
    if (!response.ok) return {};
    return {true, platform::decodeResponseBody(response.body)};
}

void keepAnsweringHost(AccountHosts& hosts, const QString& switchedHost) {
    if (!switchedHost.isEmpty()) hosts.main = switchedHost;
}

FallbackReply postFormFallback(const AccountHosts& hosts, const QString& path,
                               const FormFields& fields, int readTimeoutMs) {
    FallbackReply result{postForm("http://" + hosts.main + path, fields, readTimeoutMs), {}};
    if (result.reply.ok) return result;
    result.reply = postForm("http://" + hosts.backup + path, fields, readTimeoutMs);
    // When both hosts fail, switchedHost stays empty and the reply is the backup's failure.
    if (result.reply.ok) result.switchedHost = hosts.backup;
    return result;
}

}  // namespace vemo
