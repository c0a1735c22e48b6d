/*
 * Checks the account service decoders and the small text helpers beside them. Local encoders build
 * the service's side with the client's own blockSwap, and the parameterized round trips push a
 * text through encoding and decoding under one schedule. The text travels as one character per
 * UTF-8 byte, so those tests convert it before encoding and again after decoding. Literal tables
 * pin Base64, the block swap, MD5 and blank removal, which a round trip alone would not fix.
 */
#include <gtest/gtest.h>

#include "core/client_context.h"
#include "core/comm.h"
#include "core/service_settings.h"

namespace vemo {
namespace {

// The account service's side of the codecs, written from the decoders' definitions: each
// decoding round "block swap, then Base64 decode" is undone by "Base64 encode, then the inverse
// block swap", applied in reverse order.
QString encodeBase64(const QString& latin1) {
    return QString::fromLatin1(latin1.toLatin1().toBase64());
}

// With k = 2, blockSwap turns "abc" into "cab"; here n - k = 1, so "ab" + "c" restores it. A text
// no longer than k has no second block and was left as it was.
QString inverseBlockswap(const QString& t, int k) {
    const qsizetype n = t.size();
    if (n >= 2 * k) return blockSwap(t, k);          // swapping two whole blocks undoes itself
    if (n > k) return t.mid(n - k) + t.left(n - k);  // a short text was rotated by k
    return t;
}

QString encodeRound(const QString& t, int k) {
    return inverseBlockswap(encodeBase64(t), k);
}

QString encodeAddr(const QString& plain, const std::array<int, 3>& s) {
    QString t = plain;
    // Runs backwards through the schedule, because the decoder's first round uses s[0] and must
    // meet the layer added last.
    for (int i = 2; i >= 0; --i) t = encodeRound(t, s[i]);
    return t;
}

QString encodePass(const QString& plain, const std::array<int, 4>& s, int drop) {
    QString t = encodeRound(plain, s[3]);
    // The filler goes in front after the s[2] round and before the s[1] round, so it can be
    // dropped only between undoing those two. At another point the drop would cut into real data.
    t = QString(drop, u'Z') + encodeRound(t, s[2]);
    t = encodeRound(t, s[1]);
    t = encodeRound(t, s[0]);
    for (int i = 0; i < 4; ++i) t = encodeBase64(t);
    return t;
}

// Text as the decoders see it: one character per UTF-8 byte.
QString asBytes(const QString& text) {
    // Without this step toLatin1 in encodeBase64 would lose characters above U+00FF; "线" becomes
    // three characters instead.
    return QString::fromLatin1(text.toUtf8());
}

TEST(DecodeBase64, FollowsTheStandardWithOrWithoutPadding) {
    // Two or three characters left over without padding still give one or two bytes, but a lone
    // "T" holds just 6 bits and yields nothing.
    const std::pair<QString, QString> cases[] = {
        {"", ""},          {"TWFu", "Man"}, {"TWE=", "Ma"}, {"TWE", "Ma"},
        {"TQ==", "M"},     {"TQ", "M"},     {"T", ""},      {"aGVsbG8gd29ybGQ=", "hello world"},
        {"TWFuTQ", "ManM"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(decodeBase64(in), out) << in.toStdString();
}

TEST(DecodeBase64, GivesOneCharacterPerByteWithoutCharsetDecoding) {
    EXPECT_EQ(decodeBase64("5A=="), QString(QChar(0xE4)));
    // UTF-8 of "中" stays three characters.
    EXPECT_EQ(decodeBase64("5Lit"), QString::fromLatin1("\xe4\xb8\xad"));
}

TEST(Blockswap, TakesSecondBlockThenFirstThenRest) {
    const std::tuple<QString, int, QString> cases[] = {
        {"abcde", 2, "cdabe"}, {"abc", 2, "cab"},         {"abcdef", 3, "defabc"}, {"a", 2, "a"},
        {"", 3, ""},           {"abcdefg", 1, "bacdefg"}, {"ab", 2, "ab"}};
    for (const auto& [in, k, out] : cases)
        EXPECT_EQ(blockSwap(in, k), out) << in.toStdString() << " k=" << k;
}

struct AddrCase {
    QString address;
    std::array<int, 3> schedule;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the type it prints.
void PrintTo(const AddrCase& c, std::ostream* os) {
    *os << c.address.toStdString();
}

class DecodeAddrRoundTrip : public ::testing::TestWithParam<AddrCase> {};

TEST_P(DecodeAddrRoundTrip, UndoesTheServiceEncoding) {
    const AddrCase& c = GetParam();
    const QString encoded = encodeAddr(asBytes(c.address), c.schedule);
    EXPECT_EQ(QString::fromUtf8(decodeAddress(encoded, c.schedule).toLatin1()), c.address);
}

// With blocks of 40 the single "a" grows to 4, 8 and 12 characters, so no round swaps anything and
// Base64 alone is undone.
INSTANTIATE_TEST_SUITE_P(Table, DecodeAddrRoundTrip,
                         ::testing::Values(AddrCase{"10.0.0.1", {3, 5, 2}},
                                           AddrCase{"vpn1.example.net", {1, 1, 1}},
                                           AddrCase{"203.0.113.250", {7, 2, 9}},
                                           AddrCase{"a", {40, 40, 40}},
                                           AddrCase{"线路一.example", {3, 5, 2}}));

struct PassCase {
    QString password;
    std::array<int, 4> schedule;
    int drop;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << "drop " << c.drop;
}

class DecodePassRoundTrip : public ::testing::TestWithParam<PassCase> {};

TEST_P(DecodePassRoundTrip, UndoesTheServiceEncoding) {
    const PassCase& c = GetParam();
    const QString encoded = encodePass(asBytes(c.password), c.schedule, c.drop);
    EXPECT_EQ(QString::fromUtf8(decodePassword(encoded, c.schedule, c.drop).toLatin1()),
              c.password);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodePassRoundTrip,
                         ::testing::Values(PassCase{"s3cret!", {4, 2, 6, 3}, 2},
                                           PassCase{"p", {1, 1, 1, 1}, 0},
                                           PassCase{"long-password-0123456789", {9, 3, 5, 11}, 7},
                                           PassCase{"密码口令", {4, 2, 6, 3}, 2}));

TEST(DecodeWithServiceSettings, UsesTheSchedulesOfTheLoadedSettings) {
    ServiceSettings service;
    service.addressSchedule = {2, 4, 1};
    service.passwordSchedule = {3, 1, 2, 5};
    service.passwordDrop = 3;
    EXPECT_EQ(decodeAddress(encodeAddr("192.0.2.7", service.addressSchedule), &service),
              "192.0.2.7");
    EXPECT_EQ(decodePassword(encodePass("pw", service.passwordSchedule, 3), &service), "pw");
    // Without loaded settings there is no schedule, and the decoders return an empty text instead
    // of the undecoded input.
    EXPECT_EQ(decodeAddress(encodeAddr("192.0.2.7", service.addressSchedule), nullptr), "");
    EXPECT_EQ(decodePassword(encodePass("pw", service.passwordSchedule, 3), nullptr), "");
}

TEST(Md5Hex, GivesLowercaseDigestOfUtf8) {
    // The Chinese inputs fix UTF-8 as the hashed form; another encoding would give other digests.
    const std::pair<QString, QString> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
        {"汉字繁简转换", "37d49eba57bba401123d39983621cbe0"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(md5Hex(in), out);
}

TEST(Delspace, RemovesEverySpace) {
    EXPECT_EQ(deleteSpaces("  10.  0.  0.  1"), "10.0.0.1");
    EXPECT_EQ(deleteSpaces("255.255.255.  0"), "255.255.255.0");
    EXPECT_EQ(deleteSpaces("a  \tb"), "a\tb");
    EXPECT_EQ(deleteSpaces(""), "");
}

TEST(TrimBlanks, RemovesOnlyCharactersUpToTheSpaceAtEitherEnd) {
    // The no-break space and the ideographic space survive, though QString::trimmed would remove
    // them; in the last case trimming stops at the no-break space.
    const std::pair<QString, QString> cases[] = {
        {" \t\r\n user \x01", "user"},
        {"a b", "a b"},
        {"   ", ""},
        {"", ""},
        {QStringLiteral("\u3000user\u3000"), QStringLiteral("\u3000user\u3000")},
        {QStringLiteral(" pass\u00a0 "), QStringLiteral("pass\u00a0")},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(trimBlanks(text), trimmed) << text.toStdString();
}

}  // namespace
}  // namespace vemo
