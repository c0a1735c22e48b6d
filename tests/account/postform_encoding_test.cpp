// The body of every POST exchange is built by the service's own encoding rule; a client that is
// one byte off is refused, so each class of character is pinned here.
#include <gtest/gtest.h>

#include "account/postform.h"

namespace vemo {
namespace {

struct EncodingCase {
    const char16_t* value;
    const char* wire;
};

class FormValueEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(FormValueEncoding, MatchesTheServiceRule) {
    EXPECT_EQ(encodeFormValue(QString::fromUtf16(GetParam().value)), QByteArray(GetParam().wire));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, FormValueEncoding,
    ::testing::Values(EncodingCase{u"demo123", "demo123"},
                      // "&", "=", "+" go unencoded, as the service's peers expect.
                      EncodingCase{u"p+ss&w0rd=x", "p+ss&w0rd=x"}, EncodingCase{u"a b", "a%20b"},
                      EncodingCase{u"*#%<>[]", "%2A%23%25%3C%3E%5B%5D"},
                      EncodingCase{u"!\"$'(),-./:;?@\\^_`{|}~", "!\"$'(),-./:;?@\\^_`{|}~"},
                      EncodingCase{u"\t\r\n\x1f", "%09%0D%0A%1F"}, EncodingCase{u"\x7f", "\x7f"},
                      // Code 128 is not above 128: its UTF-8 bytes go as they are.
                      EncodingCase{u"\x80", "\xC2\x80"}, EncodingCase{u"\x81", "%C2%81"},
                      EncodingCase{u"é", "%C3%A9"}, EncodingCase{u"张三", "%E5%BC%A0%E4%B8%89"},
                      EncodingCase{u"密码 123456", "%E5%AF%86%E7%A0%81%20123456"},
                      EncodingCase{u"\U0001F600", "%F0%9F%98%80"}, EncodingCase{u"", ""}));

TEST(FormBody, KeepsFieldOrderAndNamesUnchanged) {
    const FormFields fields{{"UserID", "张三"}, {"Upassword", "a+b&c d"}, {"Empty", ""}};
    EXPECT_EQ(formBody(fields), QByteArray("UserID=%E5%BC%A0%E4%B8%89&Upassword=a+b&c%20d&Empty="));
    EXPECT_EQ(formBody({}), QByteArray());
}

}  // namespace
}  // namespace vemo
