/*
 * Cuts a form body into the values of an expected list of names and decodes them.
 * readOrderedForm() finds the borders on the raw bytes first and passes each piece to
 * percentDecode(), so an escaped "&" inside a value cannot be taken for a border.
 */
#include "demo_form.h"

#include <QStringDecoder>

namespace vemo::demo {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%41" gives 4 * 16 + 1 = 65, the byte "A". An escape cut short by the end of the input, such as
// "%4", fails.
std::optional<QByteArray> percentBytes(const QByteArray& encoded) {
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes.append(encoded[i]);
            continue;
        }
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

}  // namespace

std::optional<QString> percentDecode(const QByteArray& encoded) {
    const std::optional<QByteArray> bytes = percentBytes(encoded);
    if (!bytes) return std::nullopt;
    // Stateless makes an incomplete sequence at the end an error instead of keeping it for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() has to be asked afterwards.
    QString text = utf8.decode(*bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

std::optional<QStringList> readOrderedForm(const QByteArray& body, const QStringList& names) {
    QStringList values;
    qsizetype at = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray lead = (i == 0 ? QByteArray() : QByteArray("&")) + names[i].toUtf8() + '=';
        if (!body.mid(at).startsWith(lead)) return std::nullopt;
        const qsizetype start = at + lead.size();
        qsizetype end = body.size();
        if (i + 1 < names.size()) {
            // For "UserID=plus&Upassword=p+ss&w0rd" the first value spans 7 to 11, where
            // "&Upassword=" starts; the last one runs from 22 to the end, "&" included.
            end = body.indexOf("&" + names[i + 1].toUtf8() + '=', start);
            if (end < 0) return std::nullopt;
        }
        const std::optional<QString> value = percentDecode(body.mid(start, end - start));
        if (!value) return std::nullopt;
        values.append(*value);
        at = end;
    }
    if (at != body.size()) return std::nullopt;
    return values;
}

}  // namespace vemo::demo
