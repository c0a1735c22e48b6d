/*
 * Checks the conversion between simplified and traditional Chinese, and the number that
 * systemLanguageClass() gives for a locale. The conversion tests compare literal strings and then
 * lengths, so a converter that rewrites whole phrases fails them. The locale test changes the
 * environment of the whole process, so its fixture saves three variables before the test and puts
 * them back afterwards.
 */
#include <gtest/gtest.h>

#include "platform/chinese/chinese.h"

namespace vemo::platform {
namespace {

TEST(Chinese, ConvertsCharacterForCharacter) {
    EXPECT_EQ(simpToTrad(QString::fromUtf8("汉字繁简转换")), QString::fromUtf8("漢字繁簡轉換"));
    EXPECT_EQ(tradToSimp(QString::fromUtf8("漢字繁簡轉換")), QString::fromUtf8("汉字繁简转换"));
    // Latin text, digits and an unpaired surrogate pass through unchanged.
    const QString mixed = QString::fromUtf8("Line 3: 线路") + QChar(0xd800) + "!";
    EXPECT_EQ(simpToTrad(mixed), QString::fromUtf8("Line 3: 線路") + QChar(0xd800) + "!");
}

// size() counts UTF-16 units, so 𠮷野家 is 4 long: its first character is a surrogate pair that must
// stay whole. The null string must stay at 0.
TEST(Chinese, LengthNeverChanges) {
    // Phrases that a phrase table would rewrite into a different number of characters.
    const QString samples[] = {QString::fromUtf8("鼠标和软件的内存"),
                               QString::fromUtf8("账户已过期，请充值"), QString::fromUtf8("𠮷野家"),
                               QString()};
    for (const QString& s : samples) {
        EXPECT_EQ(simpToTrad(s).size(), s.size()) << s.toStdString();
        EXPECT_EQ(tradToSimp(s).size(), s.size()) << s.toStdString();
    }
}

TEST(Chinese, UsesCharacterTablesNotPhraseTables) {
    // A phrase table would turn 鼠标 into 滑鼠; the character table keeps the characters.
    EXPECT_EQ(simpToTrad(QString::fromUtf8("鼠标")), QString::fromUtf8("鼠標"));
}

class LocaleEnv : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kNames) saved_.emplace_back(name, qgetenv(name));
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // Null marks a variable that was not set; it is removed again rather than left behind
            // empty.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // A null value unsets the variable, while "" leaves it set but empty; the cases below need
    // both.
    static void set(const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(LocaleEnv, SystemLanguageClassFollowsLocalePrecedence) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        int expected;
    };
    // LC_ALL comes before LC_MESSAGES, and that before LANG. An empty LC_ALL counts as unset, so
    // {"", "en_US.utf8", "zh_CN"} is decided by LC_MESSAGES and gives 0. Of the English locales
    // en_US gives 0, but en_GB gives 3 like German or C.
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", 0}, {nullptr, nullptr, "zh_CN.UTF-8", 1},
        {nullptr, nullptr, "zh_TW.Big5", 2},  {nullptr, nullptr, "de_DE@euro", 3},
        {nullptr, nullptr, "C", 3},           {nullptr, nullptr, nullptr, 3},
        {nullptr, "zh_TW", "en_US", 2},       {"zh_CN", "zh_TW", "en_US", 1},
        {"", "en_US.utf8", "zh_CN", 0},       {nullptr, nullptr, "en_GB.UTF-8", 3}};
    for (const Case& c : cases) {
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        EXPECT_EQ(systemLanguageClass(), c.expected)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace vemo::platform
