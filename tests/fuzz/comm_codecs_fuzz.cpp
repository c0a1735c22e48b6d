// The decoders the replies and the line list use (src/core/comm_codecs.cpp) and the body
// decoder: no crash on any input under any schedule the settings accept, and each decoder's
// output for the demo service's encoding of a text is that text.
#include "core/comm.h"
#include "demo_encoders.h"
#include "fuzz_check.h"
#include "platform/http/body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    // The first bytes pick the schedules (1 to 255 as the settings allow, drop 0 to 255).
    const std::array<int, 3> address{1 + data[0] % 255, 1 + data[1] % 255, 1 + data[2] % 255};
    const std::array<int, 4> password{1 + data[3] % 255, 1 + data[4] % 255, 1 + data[5] % 255,
                                      1 + data[6] % 255};
    const int drop = data[7];
    const QByteArray rest = vemo::fuzz::bytesOf(data + 8, size - 8);

    // Any text, as a reply brings it.
    const QString text = vemo::platform::decodeResponseBody(rest);
    vemo::decodeBase64(text);
    vemo::decodeAddress(text, address);
    vemo::decodePassword(text, password, drop);
    for (int k : address) FUZZ_CHECK(vemo::blockSwap(text, k).size() == text.size());

    // Round trips over the bytes as characters.
    const QString bytes = vemo::fuzz::latin1Of(rest);
    FUZZ_CHECK(vemo::decodeBase64(vemo::demo::encodebase64(bytes)) == bytes);
    for (int k : address) {
        FUZZ_CHECK(vemo::blockSwap(vemo::demo::unblockSwap(bytes, k), k) == bytes);
        FUZZ_CHECK(vemo::demo::unblockSwap(vemo::blockSwap(bytes, k), k) == bytes);
    }
    FUZZ_CHECK(vemo::decodeAddress(vemo::demo::encodeAddress(bytes, address), address) == bytes);
    FUZZ_CHECK(vemo::decodePassword(vemo::demo::encodePassword(bytes, password, drop), password,
                                    drop) == bytes);
    FUZZ_CHECK(vemo::decodeBase64(vemo::decodeBase64(vemo::demo::encodeDialUser(bytes))) == bytes);
    return 0;
}
