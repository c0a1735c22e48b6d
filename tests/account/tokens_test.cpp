// Request tokens against digests computed independently (Python hashlib) for fixed salts.
#include <gtest/gtest.h>

#include "account/tokens.h"
#include "core/client_context.h"
#include "core/service_settings.h"
#include "demo_tokens.h"

namespace vemo {
namespace {

// The expected digests hold for these values only. Changing one means working out anew each column
// derived from it; viewToken and secStr are made without settings and would stay.
ServiceSettings salts() {
    ServiceSettings s;
    s.userSalt = "vm4s";
    s.passwordSalt = "pw5sa";
    s.sessionSalt1 = "sess7a1";
    s.sessionSalt2 = "sess7b2";
    s.checkSalt = "ck3";
    return s;
}

struct TokenCase {
    const char16_t* user;
    const char16_t* pass;
    const char* userToken;
    const char* passwordToken;
    const char* viewToken;
    const char* sessionToken;
    const char* sessionToken2;
    const char* checkCode;
    const char* secStr;
};

// GoogleTest builds a new fixture for every test, so account starts without tokens each time.
class RequestTokens : public ::testing::TestWithParam<TokenCase> {
  protected:
    ServiceSettings m_service = salts();
    AccountSession account;
};

TEST_P(RequestTokens, PureDerivations) {
    const TokenCase& c = GetParam();
    const QString user = QString::fromUtf16(c.user);
    const QString pass = QString::fromUtf16(c.pass);
    EXPECT_EQ(userTokenOf(user, m_service), c.userToken);
    EXPECT_EQ(passwordTokenOf(pass, m_service), c.passwordToken);
    EXPECT_EQ(viewTokenOf(user, pass), c.viewToken);
    // From here on the table's own tokens go in, not the results just computed, so a broken step
    // fails alone instead of pulling down those after it. The chain runs from user and password
    // token to session, from session to session2, and from both of these to the check code.
    EXPECT_EQ(sessionTokenOf(c.userToken, c.passwordToken, m_service), c.sessionToken);
    EXPECT_EQ(sessionToken2Of(c.sessionToken, m_service), c.sessionToken2);
    EXPECT_EQ(checkCodeOf(c.sessionToken, c.sessionToken2, m_service), c.checkCode);
    EXPECT_EQ(makeSecStr(user), c.secStr);
}

TEST_P(RequestTokens, SessionStateChain) {
    const TokenCase& c = GetParam();
    makeTokens(account.tokens, QString::fromUtf16(c.user), QString::fromUtf16(c.pass), m_service);
    EXPECT_EQ(account.tokens.user, c.userToken);
    EXPECT_EQ(account.tokens.password, c.passwordToken);
    EXPECT_EQ(account.tokens.view, c.viewToken);
    EXPECT_TRUE(account.tokens.session.isEmpty()) << "session tokens come later, at first show";
    // Works on the user and password tokens that makeTokens left in account.tokens, so the two
    // calls can't change places. makeCheckCode in turn needs the session pair filled in here.
    makeSessionTokens(account.tokens, m_service);
    EXPECT_EQ(account.tokens.session, c.sessionToken);
    EXPECT_EQ(account.tokens.session2, c.sessionToken2);
    EXPECT_EQ(makeCheckCode(account.tokens, m_service), c.checkCode);
}

// The demo service checks what clients send with tokens of its own making.
TEST_P(RequestTokens, TheDemoServiceDerivesTheSame) {
    const TokenCase& c = GetParam();
    const QString user = QString::fromUtf16(c.user);
    const QString pass = QString::fromUtf16(c.pass);
    EXPECT_EQ(demo::viewTokenFor(user, pass), c.viewToken);
    // Starts from the plain name and password, so the service has to walk the chain of tokens by
    // itself to reach the same code.
    EXPECT_EQ(demo::checkCodeFor(user, pass, m_service), c.checkCode);
    EXPECT_EQ(demo::secStrFor(user), c.secStr);
}

// Each row goes through the three TEST_P bodies above, twelve tests for four rows. The rows differ
// in what might upset hashing: plain ASCII, Chinese with a blank, form characters, and no text at
// all, which still gives tokens of full length.
INSTANTIATE_TEST_SUITE_P(
    Accounts, RequestTokens,
    ::testing::Values(
        TokenCase{u"demo", u"demo123", "f409631f7a31c12ae537ffa4170d7f97",
                  "1c8e7f355fb782639d94549dd67b5471", "3bbed32f",
                  "ebe6b61d9d5f1399c22d602384622024", "e36a0b62b7fdf41e496549a5bf75e65a",
                  "3a6c0f00085f3e09d7a5a6fec883df9e", "c486b5"},
        // Chinese is hashed as UTF-8.
        TokenCase{u"张三", u"密码 123456", "daa750ee7bf5c489083fffb494b3a634",
                  "1521a88977919574cf2b9466e2c5fec4", "a1cd49a2",
                  "ccb9ee764d0e0335986a7e802df1016f", "c8e4f4063939bdfcf83505ef38d63659",
                  "877f85da31cd86b35992b8c820874aa6", "51b214"},
        TokenCase{u"plus", u"p+ss&w0rd", "25068827fac943b2766f88944be11da8",
                  "20e882c7bc53a4edaab0cb2733590c0a", "8f1746ef",
                  "8f9eb7b3351288f832794b77e61a60d2", "8815275a2dfa94e5407b82e4b85d0d0d",
                  "b2e2d28905985b36c8fbcf3fb91abec5", "eae40c"},
        TokenCase{u"", u"", "eb58b42ae69abe72b24fea58fc7461d1", "494ae56c8403ba3edc0e53e256e97182",
                  "38ace244", "2c4c05b74c49d4073f507ccfab235c1e",
                  "6e7f6e0dc5570d497c520a149943713e", "6681617cccb10c88303f27a4e9004154",
                  "598526"}));

TEST(RequestTokensWithoutSettings, DoNotCrash) {
    const Env env;  // no service settings were loaded
    AccountSession account;
    makeTokens(account.tokens, "demo", "demo123", serviceOf(env));
    makeSessionTokens(account.tokens, serviceOf(env));
    // Only the length is compared, since without loaded settings the table's digests don't apply;
    // 32 characters are a full token.
    EXPECT_EQ(account.tokens.user.size(), 32);
    EXPECT_EQ(makeCheckCode(account.tokens, serviceOf(env)).size(), 32);
}

}  // namespace
}  // namespace vemo
