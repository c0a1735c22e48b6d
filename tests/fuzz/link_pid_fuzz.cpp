// The link pid file reader (src/platform/dialer/link_files.cpp): no crash on any bytes; the
// interface it names is one trimmed line of the text, never longer than what was read.
#include "fuzz_check.h"
#include "platform/dialer/link_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = vemo::fuzz::bytesOf(data, size);
    const QString name = vemo::platform::interfaceFromLinkPidText(bytes);
    const QByteArray encoded = name.toUtf8();
    FUZZ_CHECK(!encoded.contains('\n'));
    FUZZ_CHECK(encoded.trimmed() == encoded);
    FUZZ_CHECK(name.isEmpty() || bytes.left(4096).count('\n') >= 1);
    return 0;
}
