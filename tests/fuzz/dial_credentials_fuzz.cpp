// The dial credentials (src/account/dial_credentials.cpp) over a reply body as the client
// decodes it: no crash, an outcome that agrees with what it carries; and a reply the demo
// service's encoders make gives back exactly what was encoded.
#include "account/dial_credentials.h"
#include "demo_encoders.h"
#include "fuzz_check.h"
#include "platform/http/body_decoder.h"
#include "reply_support.h"

using vemo::DialOutcome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& s = vemo::fuzz::serviceSettings();
    const QByteArray bytes = vemo::fuzz::bytesOf(data, size);
    const QString reply = vemo::platform::decodeResponseBody(bytes);
    const auto got =
        vemo::parseDialCredentials(reply, QStringLiteral("acct"), QStringLiteral("acctpass"), s);
    FUZZ_CHECK((got.outcome == DialOutcome::NoAnswer) == reply.isEmpty());
    switch (got.outcome) {
        case DialOutcome::NoAnswer:
            FUZZ_CHECK(got.user.isEmpty());
            break;
        case DialOutcome::OwnCredentials:
            FUZZ_CHECK(got.user == "acct" && got.password == "acctpass" && got.ownCredentials);
            break;
        case DialOutcome::IssuedBoth:
            FUZZ_CHECK(!got.user.isEmpty() && !got.ownCredentials);
            break;
        case DialOutcome::IssuedUser:
            FUZZ_CHECK(!got.user.isEmpty() && got.password == "acctpass" && got.ownCredentials);
            break;
        case DialOutcome::NoUser:
            FUZZ_CHECK(got.user.isEmpty());
            break;
    }

    // The input split in two as a user name and a password, sent the S1 and S2 ways.
    const qsizetype half = bytes.size() / 2;
    const QString user = vemo::fuzz::latin1Of(bytes.left(half));
    const QString password = vemo::fuzz::latin1Of(bytes.mid(half));
    const QString encodedUser = vemo::demo::encodeDialUser(user);
    const QString encodedPassword =
        vemo::demo::encodePassword(password, s.passwordSchedule, s.passwordDrop);
    if (!user.isEmpty() && !encodedPassword.isEmpty()) {
        const auto s1 = vemo::parseDialCredentials(encodedUser + s.separator1 + encodedPassword,
                                                   "acct", "acctpass", s);
        FUZZ_CHECK(s1.outcome == DialOutcome::IssuedBoth);
        FUZZ_CHECK(s1.user == user && s1.password == password);
    }
    if (!user.isEmpty()) {
        const auto s2 =
            vemo::parseDialCredentials("0" + s.separator2 + encodedUser, "acct", "acctpass", s);
        FUZZ_CHECK(s2.outcome == DialOutcome::IssuedUser);
        FUZZ_CHECK(s2.user == user && s2.password == "acctpass");
    }
    return 0;
}
