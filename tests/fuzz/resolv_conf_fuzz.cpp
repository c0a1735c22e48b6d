// The resolv.conf reader (src/platform/resolver/resolv_conf_text.cpp): no crash on any bytes;
// the client's servers set and taken back give every line it does not manage back byte for
// byte; the client's own lines, kept or not, never count as the file's own servers.
#include "fuzz_check.h"
#include "platform/resolver/ipv4_text.h"
#include "platform/resolver/resolv_conf_text.h"

namespace rc = vemo::platform::resolvconf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = vemo::fuzz::bytesOf(data, size);
    const rc::Text file = rc::split(bytes);
    FUZZ_CHECK(rc::join(file) == bytes);

    const QStringList active = rc::activeServers(file);
    const QStringList automatic = rc::automaticServers(file);
    const QStringList client = rc::clientServers(file);
    for (const QStringList* list : {&active, &automatic, &client}) {
        FUZZ_CHECK(list->size() <= rc::kMaxServers);
        for (const QString& server : *list) FUZZ_CHECK(vemo::platform::isIpv4Text(server));
    }

    const QStringList ours{QStringLiteral("192.0.2.53"), QStringLiteral("198.51.100.53")};
    const auto set = rc::withServers(file, ours);
    FUZZ_CHECK(set.has_value());
    FUZZ_CHECK(rc::activeServers(*set) == ours);
    FUZZ_CHECK(rc::clientServers(*set) == ours);
    const rc::Text back = rc::reverted(*set, {});
    FUZZ_CHECK(rc::join(back) == rc::join(rc::reverted(file, {})));
    // Taking back twice changes nothing.
    FUZZ_CHECK(rc::join(rc::reverted(back, {})) == rc::join(back));
    // Nothing of the client's is left to be read as the file's own.
    FUZZ_CHECK(rc::clientServers(back).isEmpty());
    for (const QByteArray& line : back.lines) FUZZ_CHECK(!rc::isKeptLine(line));

    bool clientFree = true;
    for (const QByteArray& line : file.lines)
        clientFree = clientFree && !rc::isClientLine(line) && !rc::isKeptLine(line) &&
                     !line.contains("vemoipclient");
    if (clientFree) {
        // A file the client never touched comes back exactly, and its servers stay its own.
        FUZZ_CHECK(rc::join(back) == bytes);
        FUZZ_CHECK(rc::automaticServers(*set) == active);
        FUZZ_CHECK(automatic == active && client.isEmpty());
    }
    return 0;
}
