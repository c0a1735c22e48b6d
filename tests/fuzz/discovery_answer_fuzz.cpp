// The discovery answer (src/account/discovery_answer.cpp) over a reply body as the client
// decodes it: no crash, and every field is a piece of the answer holding none of the
// separators it was split on.
#include "account/discovery_answer.h"
#include "fuzz_check.h"
#include "platform/http/body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString answer = vemo::platform::decodeResponseBody(vemo::fuzz::bytesOf(data, size));
    const vemo::DiscoveryAnswer a = vemo::parsediscoveryanswer(answer);
    for (const QString* field :
         {&a.userpeerip, &a.directip, &a.newversion, &a.updatemode, &a.ipshowhost, &a.accountserver,
          &a.downloadurl, &a.changeipflag}) {
        FUZZ_CHECK(answer.contains(*field));
        FUZZ_CHECK(!field->contains(u'|'));
    }
    for (const QString* field :
         {&a.userpeerip, &a.directip, &a.newversion, &a.updatemode, &a.ipshowhost})
        FUZZ_CHECK(!field->contains(u'-'));
    FUZZ_CHECK(!a.downloadurl.contains(u'(') && !a.downloadurl.contains(u')'));
    return 0;
}
