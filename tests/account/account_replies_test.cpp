// Parsers of the service's replies: the discovery answer (with the shifted pieces of a malformed
// one), the dial credentials, the validity and current-address replies, and the reply forms of
// each exchange, which are compared whole, exactly, case-sensitively and untrimmed.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "account/account_replies.h"
#include "account/dial_credentials.h"
#include "account/discovery_answer.h"
#include "account/exchanges.h"
#include "core/client_context.h"
#include "core/service_settings.h"
#include "demo_encoders.h"

namespace vemo {
namespace {

// One row of the discovery table. The last member is filled by position, in the order peer
// address, relay address, new version, update mode, address query host, account server, download
// URL, line change flag. A row in another order would still compile, since the values are all
// text.
struct DiscoveryCase {
    const char* name;
    // A UTF-16 literal, so the Chinese row reaches the parser unchanged; QString::fromUtf16
    // without a length reads up to the terminating zero.
    const char16_t* answer;
    DiscoveryAnswer expected;
};

class DiscoveryParsing : public ::testing::TestWithParam<DiscoveryCase> {};

// Compares field by field rather than as one value, so a failure names the field that took a
// neighbour's text when the pieces shift.
TEST_P(DiscoveryParsing, SplitsLikeTheService) {
    const DiscoveryAnswer got = parseDiscoveryAnswer(QString::fromUtf16(GetParam().answer));
    const DiscoveryAnswer& want = GetParam().expected;
    EXPECT_EQ(got.peerAddress, want.peerAddress);
    EXPECT_EQ(got.relayAddress, want.relayAddress);
    EXPECT_EQ(got.newVersion, want.newVersion);
    EXPECT_EQ(got.updateMode, want.updateMode);
    EXPECT_EQ(got.addressQueryHost, want.addressQueryHost);
    EXPECT_EQ(got.accountServer, want.accountServer);
    EXPECT_EQ(got.downloadUrl, want.downloadUrl);
    EXPECT_EQ(got.lineChangeFlag, want.lineChangeFlag);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DiscoveryParsing,
    ::testing::Values(
        DiscoveryCase{"Complete",
                      u"1.2.3.4-5.6.7.8|8.1-2-x-y-9.9.9.9:81|10.0.0.1:8080|(http://dl.example/"
                      u"get)|1",
                      {"1.2.3.4", "5.6.7.8", "8.1", "2", "9.9.9.9:81", "10.0.0.1:8080",
                       "http://dl.example/get", "1"}},
        // Without "|" only the two addresses are read; the account server stays empty.
        DiscoveryCase{"NoBar", u"1.2.3.4-5.6.7.8", {"1.2.3.4", "5.6.7.8", "", "", "", "", "", ""}},
        // A "-" inside a piece shifts the later pieces: the host "z-host:1" splits, so
        // ipshowhost becomes "z".
        DiscoveryCase{"DashShiftsVersionPieces",
                      u"a-b|8.1-3-x-y-z-host:1|m:2|(u)|0",
                      {"a", "b", "8.1", "3", "z", "m:2", "u", "0"}},
        // An empty piece between two "|" vanishes and the later fields move forward.
        DiscoveryCase{
            "EmptyFieldShifts", u"a-b||m:2|(u)|0", {"a", "b", "m:2", "", "", "(u)", "0", ""}},
        DiscoveryCase{"DownloadWithoutParentheses",
                      u"a-b|v-m-x-x-h|s|http://dl|1",
                      {"a", "b", "v", "m", "h", "s", "http://dl", "1"}},
        DiscoveryCase{"Empty", u"", {}}, DiscoveryCase{"OnlyBars", u"|||||", {}},
        DiscoveryCase{"ChineseKeptAsIs",
                      u"甲-乙|8.2-1-0-0-丙|丁|(戊)|己",
                      {"甲", "乙", "8.2", "1", "丙", "丁", "戊", "己"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ApplyingDiscovery : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so every test starts from a default session;
    // repeated calls inside one test act on the same session.
    AccountSession account;
};

TEST_F(ApplyingDiscovery, AccountServerDependsOnWhoAnswered) {
    const DiscoveryAnswer answer =
        parseDiscoveryAnswer("p-d|8.1-1-0-0-ipshow:1|account:2|(http://dl)|1");
    // When the discovery server itself answered, the account server it named becomes the main host
    // and the fallback passed in becomes the backup.
    applyDiscoveryAnswer(account, answer, DiscoverySource::DiscoveryServer, "fallback:3");
    EXPECT_EQ(account.hosts.main, "account:2");
    EXPECT_EQ(account.hosts.backup, "fallback:3");
    EXPECT_EQ(account.peerAddress, "p");
    EXPECT_EQ(account.relayAddress, "d");
    EXPECT_EQ(account.newVersion, "8.1");
    // Update mode "1" only announces version 8.1, and flag "1" below likewise offers no line
    // change; the next test shows the values that do.
    EXPECT_FALSE(account.updateRequired);
    EXPECT_EQ(account.addressQueryHost, "ipshow:1");
    EXPECT_EQ(account.downloadUrl, "http://dl");
    EXPECT_FALSE(account.lineChangeOffered);

    // The same answer coming from the fallback server swaps the two hosts: the server that
    // answered is now main and the one it named is backup.
    applyDiscoveryAnswer(account, answer, DiscoverySource::FallbackServer, "fallback:3");
    EXPECT_EQ(account.hosts.main, "fallback:3");
    EXPECT_EQ(account.hosts.backup, "account:2");
}

TEST_F(ApplyingDiscovery, UpdateModeThreeRequiresTheUpdateAndFlagTwoOffersLineChanges) {
    applyDiscoveryAnswer(account,
                         parseDiscoveryAnswer("p-d|8.2-3-0-0-ipshow:1|account:2|(http://dl)|2"),
                         DiscoverySource::DiscoveryServer, "fallback:3");
    EXPECT_TRUE(account.updateRequired);
    EXPECT_TRUE(account.lineChangeOffered);
    // Applied to the same session on purpose: both flags are true at this point, so the checks
    // below also prove that a later answer sets them back to false.
    applyDiscoveryAnswer(account,
                         parseDiscoveryAnswer("p-d|8.2-33-0-0-ipshow:1|account:2|(http://dl)|22"),
                         DiscoverySource::DiscoveryServer, "fallback:3");
    EXPECT_FALSE(account.updateRequired) << "the mode is compared whole";
    EXPECT_FALSE(account.lineChangeOffered) << "the flag is compared whole";
}

TEST_F(ApplyingDiscovery, AnswerWithoutBarLeavesMainhostEmpty) {
    // The parser finds no account server here, and the empty value is still stored as the main
    // host. The fallback is not promoted in its place; it stays the backup.
    applyDiscoveryAnswer(account, parseDiscoveryAnswer("1.2.3.4-5.6.7.8"),
                         DiscoverySource::DiscoveryServer, "fallback:3");
    EXPECT_EQ(account.peerAddress, "1.2.3.4");
    EXPECT_EQ(account.relayAddress, "5.6.7.8");
    EXPECT_TRUE(account.hosts.main.isEmpty());
    EXPECT_EQ(account.hosts.backup, "fallback:3");
}

TEST_F(ApplyingDiscovery, NoAnswerChangesNothing) {
    // A preset value tells "left alone" apart from "cleared", which an empty default could not.
    account.hosts.main = "kept:1";
    // The answer text has content, so it is the source None, not an empty answer, that stops the
    // session from being written.
    applyDiscoveryAnswer(account, parseDiscoveryAnswer("a-b|c|d"), DiscoverySource::None,
                         "fallback:3");
    EXPECT_EQ(account.hosts.main, "kept:1");
    EXPECT_TRUE(account.peerAddress.isEmpty());
}

// Settings shared by the dial credentials and limit answer tests. The two separators must differ,
// because which one splits a reply decides whether a password was issued along with the user.
ServiceSettings replySettings() {
    ServiceSettings s;
    s.ownCredentials = "OWNCREDENTIALS_USE_ACCOUNT_PASS1";
    s.separator1 = "5f2c8e1a9b7d4c3e6a0f1b2d3c4e5f60";
    s.separator2 = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    s.limitAnswer = "0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a";
    // The schedule and the drop go to the demo encoder as well as to the parser; an issued
    // password only comes back intact when both sides use the same values.
    s.passwordSchedule = {4, 2, 6, 3};
    s.passwordDrop = 2;
    return s;
}

// Encodes a user name the way dial replies carry it, as Base64 applied twice: "x" becomes "eA=="
// and then "ZUE9PQ==". The result is plain ASCII, so the Latin-1 conversion loses nothing.
QString twoLayers(const QByteArray& user) {
    return QString::fromLatin1(user.toBase64().toBase64());
}

TEST(DialCredentials, EveryReplyForm) {
    const ServiceSettings s = replySettings();
    // The "+" and "&" in the password show that it is returned literally, not treated as form
    // encoding.
    const QString issuedPassword =
        demo::encodePassword("Dial+Pw&2", s.passwordSchedule, s.passwordDrop);
    struct Case {
        const char* name;
        QString reply;
        // Filled by position: outcome, user, password, then whether the account's own credentials
        // are in use. That flag is false only when the reply issued both user and password.
        DialCredentials expected;
    };
    // The password falls back to the account's own whenever a non-empty reply issues none, even
    // for NoUser, where the user stays empty. Only the empty reply leaves both blank. Callers
    // therefore have to look at the outcome, not at whether a password is present.
    const Case cases[] = {
        {"empty", "", {DialOutcome::NoAnswer, "", "", true}},
        {"own", s.ownCredentials, {DialOutcome::OwnCredentials, "acct", "acctpass", true}},
        {"own with a line break is not own",
         s.ownCredentials + "\n",
         {DialOutcome::NoUser, "", "acctpass", true}},
        {"S1 issues user and password",
         twoLayers("vpnsh2") + s.separator1 + issuedPassword,
         {DialOutcome::IssuedBoth, "vpnsh2", "Dial+Pw&2", false}},
        {"S2 issues the user only",
         "0" + s.separator2 + twoLayers("vpnbj1"),
         {DialOutcome::IssuedUser, "vpnbj1", "acctpass", true}},
        // S1 with nothing after it is read the S2 way.
        {"S1 with empty piece 2",
         twoLayers("x") + s.separator1,
         {DialOutcome::NoUser, "", "acctpass", true}},
        // splitFive skips the empty piece before a leading S2: the user piece moves to slot 1.
        {"leading S2",
         s.separator2 + twoLayers("vpnbj1"),
         {DialOutcome::NoUser, "", "acctpass", true}},
        {"unknown text", "error", {DialOutcome::NoUser, "", "acctpass", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialCredentials got = parseDialCredentials(c.reply, "acct", "acctpass", s);
        EXPECT_EQ(got.outcome, c.expected.outcome);
        EXPECT_EQ(got.user, c.expected.user);
        EXPECT_EQ(got.password, c.expected.password);
        EXPECT_EQ(got.ownCredentials, c.expected.ownCredentials);
    }
}

TEST(DialCredentials, UserIsBytesAsCharacters) {
    const ServiceSettings s = replySettings();
    // A non-ASCII user name comes back one character per byte, as decodeBase64 gives it.
    const QString reply = "0" + s.separator2 + twoLayers(QString("用户").toUtf8());
    // The two Chinese characters take three UTF-8 bytes each, so the expected user is six
    // characters long, not two.
    EXPECT_EQ(parseDialCredentials(reply, "a", "p", s).user, demo::bytesAsText("用户"));
}

// The reply is split at ":" and empty pieces are skipped, so ":5" gives the label "5" and no days.
// A third piece is ignored, as "a:b:c" shows, and the days stay text: "x" is passed on without a
// number check.
TEST(ValidityReply, LabelAndDays) {
    struct Case {
        const char16_t* reply;
        const char16_t* label;
        const char16_t* days;
    } const cases[] = {
        {u"剩余天数:30", u"剩余天数", u"30"},
        {u"remaind day:3", u"remaind day", u"3"},
        {u"剩餘天數:x", u"剩餘天數", u"x"},
        {u"expire", u"expire", u""},
        {u":5", u"5", u""},
        {u"a:b:c", u"a", u"b"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        const ValidityReply got = parseValidityReply(QString::fromUtf16(c.reply));
        EXPECT_EQ(got.label, QString::fromUtf16(c.label))
            << QString::fromUtf16(c.reply).toStdString();
        EXPECT_EQ(got.days, QString::fromUtf16(c.days))
            << QString::fromUtf16(c.reply).toStdString();
    }
}

// Only the piece after the first ":" counts, whatever the label says. A bare address without a
// label therefore gives an empty result, the same as no reply.
TEST(CurrentAddressReply, SecondPiece) {
    EXPECT_EQ(parseCurrentAddress("ip:1.2.3.4"), "1.2.3.4");
    EXPECT_EQ(parseCurrentAddress("当前IP:10.0.0.1"), "10.0.0.1");
    EXPECT_EQ(parseCurrentAddress("1.2.3.4"), "");
    EXPECT_EQ(parseCurrentAddress("ip:"), "");
    EXPECT_EQ(parseCurrentAddress(""), "");
}

TEST(ReplyForms, ComparedWholeAndExactly) {
    EXPECT_EQ(classifyUserCheck(""), UsercheckReply::NoAnswer);
    EXPECT_EQ(classifyUserCheck("error"), UsercheckReply::WrongCredentials);
    EXPECT_EQ(classifyUserCheck("useup"), UsercheckReply::UsedUp);
    EXPECT_EQ(classifyUserCheck("expire"), UsercheckReply::Expired);
    // For the user check, any non-empty text other than the three exact refusals counts as
    // accepted, including a refusal with different case or an extra space or line break.
    for (const char* accepted : {"error\n", "Error", " error", "expire ", "USEUP", "monthly"}) {
        EXPECT_EQ(classifyUserCheck(accepted), UsercheckReply::Accepted) << accepted;
    }

    EXPECT_EQ(classifyDateCheck("expire"), DatecheckReply::Expired);
    EXPECT_EQ(classifyDateCheck("useup"), DatecheckReply::UsedUp);
    EXPECT_EQ(classifyDateCheck("error"), DatecheckReply::Error);
    // Unlike the user check, an empty reply has no value of its own here and falls under Other,
    // together with a normal validity text such as "remaind day:3".
    for (const char* other : {"", "error\r\n", "Expire", "remaind day:3"}) {
        EXPECT_EQ(classifyDateCheck(other), DatecheckReply::Other) << other;
    }

    EXPECT_EQ(classifyRegistration("1"), RegistrationReply::Closed);
    EXPECT_EQ(classifyRegistration("2"), RegistrationReply::NameTaken);
    EXPECT_EQ(classifyRegistration("ok"), RegistrationReply::Registered);
    for (const char* other : {"ok\n", "OK", "", "3", " 1"}) {
        EXPECT_EQ(classifyRegistration(other), RegistrationReply::Other) << other;
    }

    // The codes belong to their exchange: "1" means wrong credentials here but closed registration
    // above, and "2", a taken name there, is just Other here. The classifiers cannot stand in for
    // each other.
    EXPECT_EQ(classifyPasswordChange("1"), PasswordChangeReply::WrongCredentials);
    EXPECT_EQ(classifyPasswordChange("ok"), PasswordChangeReply::Changed);
    for (const char* other : {"ok\n", "2", "", "Ok"}) {
        EXPECT_EQ(classifyPasswordChange(other), PasswordChangeReply::Other) << other;
    }
}

TEST(ReplyForms, LimitAnswerNeedsTheExactSetting) {
    ServiceSettings s = replySettings();
    EXPECT_EQ(classifyStatusCheck(s.limitAnswer, s.limitAnswer), StatuscheckReply::LimitReached);
    // The setting contains letters, so upper case really changes the text and the check is
    // meaningful.
    EXPECT_EQ(classifyStatusCheck(s.limitAnswer.toUpper(), s.limitAnswer), StatuscheckReply::Other);
    EXPECT_EQ(classifyStatusCheck(s.limitAnswer + "\n", s.limitAnswer), StatuscheckReply::Other);
    EXPECT_EQ(classifyStatusCheck("", s.limitAnswer), StatuscheckReply::Other);
    s.limitAnswer.clear();
    // With both sides empty a plain comparison would report the limit as reached, so an empty
    // setting has to be ruled out separately.
    EXPECT_EQ(classifyStatusCheck("", s.limitAnswer), StatuscheckReply::Other)
        << "no setting never matches";
}

}  // namespace
}  // namespace vemo
