#include "platform/http/body_decoder.h"

#include <iconv.h>
#include <QStringDecoder>
#include <cerrno>

namespace vemo::platform {

namespace {

std::optional<QString> decodeStrictUtf8(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// glibc's iconv knows GB18030; a byte sequence it cannot map becomes U+FFFD and decoding goes on
// with the next byte, so a damaged page still shows its readable parts.
QString decodeGb18030(const QByteArray& body) {
    iconv_t cd = ::iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(body);
    QByteArray out;
    char buffer[4096];
    char* in = const_cast<char*>(body.constData());
    size_t inLeft = static_cast<size_t>(body.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
        out.append("\xEF\xBF\xBD");  // EILSEQ or a truncated sequence at the end
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return QString::fromUtf8(out);
}

}  // namespace

QString decodeResponseBody(const QByteArray& body) {
    if (auto utf8 = decodeStrictUtf8(body)) return *utf8;
    return decodeGb18030(body);
}

}  // namespace vemo::platform
