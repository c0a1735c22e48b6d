// The discovery answer (src/account/discovery_answer.cpp) over a reply body as the client
// decodes it: no crash, and every field is a piece of the answer holding none of the
// separators it was split on.
#include "account/discovery_answer.h"
#include "fuzz_check.h"
#include "platform/http/body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString answer = vemo::platform::decodeResponseBody(vemo::fuzz::bytesOf(data, size));
    const vemo::DiscoveryAnswer a = vemo::parseDiscoveryAnswer(answer);
    for (const QString* field :
         {&a.peerAddress, &a.relayAddress, &a.newVersion, &a.updateMode, &a.addressQueryHost,
          &a.accountServer, &a.downloadUrl, &a.lineChangeFlag}) {
        FUZZ_CHECK(answer.contains(*field));
        FUZZ_CHECK(!field->contains(u'|'));
    }
    for (const QString* field :
         {&a.peerAddress, &a.relayAddress, &a.newVersion, &a.updateMode, &a.addressQueryHost})
        FUZZ_CHECK(!field->contains(u'-'));
    FUZZ_CHECK(!a.downloadUrl.contains(u'(') && !a.downloadUrl.contains(u')'));
    return 0;
}
