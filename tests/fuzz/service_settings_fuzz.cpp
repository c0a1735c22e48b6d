// The service settings loader (src/core/service_settings.cpp): no crash; whatever it accepts
// holds only values within the documented bounds, and a refusal names a line.
#include <algorithm>

#include "core/service_settings.h"
#include "fuzz_check.h"

namespace {

// Capital digits fail on purpose: the loader refuses them too, as the separator1 row of the
// settings tests expects.
bool isLowerHex32(const QString& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Splits at the last colon, so [::1]:18083 gives port 18083. A position of -1 (no colon) or 0
// (empty host) fails, and toInt clears ok for a port such as 80x.
bool isServer(const QString& text) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) return false;
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    return ok && port >= 1 && port <= 65535 && !text.contains(u'/') && !text.contains(u'?') &&
           !text.contains(u'@') && !text.contains(u' ');
}

}  // namespace

// Parses the input from memory; the name passed in serves as the start of the error text, in place
// of a path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const auto s = vemo::parseServiceSettings(vemo::fuzz::bytesOf(data, size),
                                              QStringLiteral("service.ini"), &error);
    if (!s) {
        FUZZ_CHECK(error.startsWith(QStringLiteral("service.ini:")));
        // Leaves before the checks below, which dereference the optional.
        return 0;
    }
    for (const QString* server :
         {&s->discovery, &s->fallback, &s->banner, &s->registration, &s->recharge})
        FUZZ_CHECK(isServer(*server));
    FUZZ_CHECK(s->userSalt.size() == 4 && s->passwordSalt.size() == 5);
    FUZZ_CHECK(s->sessionSalt1.size() == 7 && s->sessionSalt2.size() == 7);
    FUZZ_CHECK(s->checkSalt.size() == 3 && s->ownCredentials.size() == 32);
    FUZZ_CHECK(isLowerHex32(s->separator1) && isLowerHex32(s->separator2) &&
               isLowerHex32(s->limitAnswer));
    // Both ends are allowed, but 0 is not; the drop below may be 0.
    for (int k : s->addressSchedule) FUZZ_CHECK(k >= 1 && k <= 255);
    for (int k : s->passwordSchedule) FUZZ_CHECK(k >= 1 && k <= 255);
    FUZZ_CHECK(s->passwordDrop >= 0 && s->passwordDrop <= 255);
    return 0;
}
