// The validity and current-address replies (src/account/account_replies.cpp) over a reply body
// as the client decodes it: no crash, and the pieces are pieces of the reply without ':'.
#include "account/account_replies.h"
#include "fuzz_check.h"
#include "platform/http/body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString reply = vemo::platform::decodeResponseBody(vemo::fuzz::bytesOf(data, size));
    const vemo::ValidityReply validity = vemo::parseValidityReply(reply);
    const QString address = vemo::parseCurrentAddress(reply);
    for (const QString* piece : {&validity.label, &validity.days, &address}) {
        FUZZ_CHECK(reply.contains(*piece));
        FUZZ_CHECK(!piece->contains(u':'));
    }
    FUZZ_CHECK(address == validity.days);  // both are piece 2
    return 0;
}
