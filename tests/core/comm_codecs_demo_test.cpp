// The demo service encodes line addresses and dial credentials with the inverse of the client's
// decoders; if they drift apart the demo lines cannot be dialled. Also its form reader, which
// must cope with values that carry "&", "=" and "+" unencoded.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/comm.h"
#include "demo_encoders.h"
#include "demo_form.h"

namespace vemo {
namespace {

QStringList sampleTexts() {
    QStringList texts{"",
                      "1",
                      "12",
                      "127.0.0.2",
                      "vpn.example.com",
                      "Dial+Pw&2",
                      "a-much-longer-password-with-many-characters-0123456789",
                      demo::bytesAsText("张三"),
                      demo::bytesAsText("密码 123456"),
                      demo::bytesAsText("線路用戶名"),
                      demo::bytesAsText("\U0001F600 emoji")};
    // The fixed seed yields the same 300 strings on every run, so a failure can be repeated.
    // Lengths run from 1 to 59, as the upper bound is exclusive, and characters from 0 to 255, so
    // each still fits in one Latin-1 byte.
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i) {
        QString bytes;
        const int length = static_cast<int>(random.bounded(1, 60));
        for (int j = 0; j < length; ++j) bytes += QChar(static_cast<char16_t>(random.bounded(256)));
        texts << bytes;
    }
    return texts;
}

// A swap is its own inverse only when two whole blocks exist. With k = 2, "abc" becomes "cab", and
// swapping again gives "bca", so shorter texts need a real inverse; lengths 0 to 20 cover that
// range for each k up to 7.
TEST(DemoEncoders, UnblockswapUndoesBlockswapForEveryLength) {
    for (int k = 1; k <= 7; ++k) {
        for (int length = 0; length <= 20; ++length) {
            const QString text = QString("abcdefghijklmnopqrstu").left(length);
            EXPECT_EQ(demo::unblockSwap(blockSwap(text, k), k), text)
                << "k=" << k << " n=" << length;
            EXPECT_EQ(blockSwap(demo::unblockSwap(text, k), k), text)
                << "k=" << k << " n=" << length;
        }
    }
}

TEST(DemoEncoders, AddressRoundTripUnderSeveralSchedules) {
    const std::array<int, 3> schedules[] = {{3, 5, 2}, {1, 1, 1}, {7, 4, 9}, {2, 13, 6}};
    for (const auto& schedule : schedules) {
        for (const QString& text : sampleTexts()) {
            // Both sides get the same schedule. The samples contain control bytes, hence the hex
            // in the failure text.
            EXPECT_EQ(decodeAddress(demo::encodeAddress(text, schedule), schedule), text)
                << text.toLatin1().toHex().toStdString();
        }
    }
}

TEST(DemoEncoders, PasswordRoundTripUnderSeveralSchedules) {
    struct Schedule {
        std::array<int, 4> blocks;
        int drop;
    } const schedules[] = {
        {{4, 2, 6, 3}, 2}, {{1, 1, 1, 1}, 0}, {{5, 9, 3, 7}, 4}, {{2, 3, 4, 5}, 1}};
    for (const auto& schedule : schedules) {
        for (const QString& text : sampleTexts()) {
            EXPECT_EQ(decodePassword(demo::encodePassword(text, schedule.blocks, schedule.drop),
                                     schedule.blocks, schedule.drop),
                      text)
                << text.toLatin1().toHex().toStdString();
        }
    }
}

TEST(DemoEncoders, DialUserIsTwoBase64Layers) {
    for (const QString& text : sampleTexts()) {
        EXPECT_EQ(decodeBase64(decodeBase64(demo::encodeDialUser(text))), text);
    }
    // "vpn" encodes to "dnBu" and that to "ZG5CdQ==". The literal pins the format, which the round
    // trip above leaves to the agreement of the two sides.
    EXPECT_EQ(demo::encodeDialUser("vpn"), "ZG5CdQ==");
}

TEST(DemoForm, PercentDecoding) {
    // A plus stays a plus instead of turning into a space as in ordinary form decoding; only
    // percent escapes are replaced.
    EXPECT_EQ(demo::percentDecode("a+b&c%20d"), QString("a+b&c d"));
    EXPECT_EQ(demo::percentDecode("%E5%BC%A0%e4%b8%89"), QString("张三"));
    EXPECT_EQ(demo::percentDecode(""), QString(""));
    // The last two are well-formed escapes, but the bytes they give are not complete UTF-8, so
    // they fail like the malformed ones.
    for (const char* broken : {"%", "%4", "%G0", "abc%zz", "%FF", "%C3"}) {
        EXPECT_FALSE(demo::percentDecode(broken).has_value()) << broken;
    }
}

TEST(DemoForm, ReadsFieldsByTheirExpectedNames) {
    // The names act as ordered delimiters: in "UserID=a&b=c&Upassword=x=y&z" the first value runs
    // up to "&Upassword=", giving "a&b=c", and the last takes the rest, "x=y&z".
    const QStringList names{"UserID", "Upassword"};
    struct Case {
        const char* body;
        // No value means the whole form is refused, which differs from fields that are present but
        // empty.
        std::optional<QStringList> values;
    } const cases[] = {
        {"UserID=demo&Upassword=demo123", QStringList{"demo", "demo123"}},
        {"UserID=plus&Upassword=p+ss&w0rd", QStringList{"plus", "p+ss&w0rd"}},
        {"UserID=a&b=c&Upassword=x=y&z", QStringList{"a&b=c", "x=y&z"}},
        {"UserID=&Upassword=", QStringList{"", ""}},
        {"UserID=%E5%BC%A0%E4%B8%89&Upassword=%20", QStringList{"张三", " "}},
        {"Upassword=x&UserID=y", std::nullopt},
        {"UserID=x", std::nullopt},
        {"UserID=x&Upassword=%ZZ", std::nullopt},
        {"", std::nullopt},
        {"junk", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(demo::readOrderedForm(c.body, names), c.values) << c.body;
    }
}

}  // namespace
}  // namespace vemo
