// The engine's texts where they are computed: the failure table, the words of the failures only
// this system has, the traffic line and its wrapping online time, in the three languages.
#include <gtest/gtest.h>

#include "core/client_context.h"
#include "support/qt_print.h"
#include "vpn/connection_texts.h"

namespace vemo {
namespace {

// Calls the text functions directly with a language and plain numbers and compares the resulting
// strings, so no engine, dial or clock takes part. The fixture holds the language alone. It is
// English until a test changes it, and since each test gets a fresh fixture, such a change does
// not reach the next one. The failure codes are walked through in local tables, and the code
// printed with a failed check tells which row was wrong.
class ConnectionTexts : public ::testing::Test {
  protected:
    Language language = Language::English;
};

struct FailureRow {
    quint32 code;
    const char* english;
};

TEST_F(ConnectionTexts, EachDialFailureCodeGetsTheTextOfItsRow) {
    // Some codes share their words: 619 with 800, 633 with 756, and 720 with 602. The number in
    // the text still has to be the code passed in, so each of them has a row.
    const FailureRow rows[] = {
        {691, "Error:691 Username or password cannot be verified"},
        {930, "Error:930 cannot be authenticated"},
        {619, "Error:619 May your network to limit or the line fault"},
        {800, "Error:800 May your network to limit or the line fault"},
        {633, "Error:633 System fault, please open the client or restart the computer"},
        {756, "Error:756 System fault, please open the client or restart the computer"},
        {720, "Error:720 Unable to connect, please replace the line"},
        {602, "Error:602 Unable to connect, please replace the line"},
    };
    for (const FailureRow& row : rows)
        EXPECT_EQ(dialFailureText(language, row.code), QString::fromUtf8(row.english)) << row.code;
    // The other languages are sampled with one row each. Their prefix ends in a full-width colon,
    // which the comparison covers too.
    language = Language::Simplified;
    EXPECT_EQ(dialFailureText(language, 691), QStringLiteral("错误：691 用户名和密码无法验证"));
    language = Language::Traditional;
    EXPECT_EQ(dialFailureText(language, 633),
              QStringLiteral("錯誤：633 系統故障，請重新打開客戶端或重新啓動電腦"));
}

// Holds the bare words without prefix or code, unlike FailureRow, because two different texts are
// built around them.
struct LinuxFailureRow {
    quint32 code;
    const char* english;
    const char* simplified;
    const char* traditional;
};

// The failure text and the start error put the words after the code, in place of the row's
// words and of the dialer's English text.
TEST_F(ConnectionTexts, EachLinuxOnlyFailureHasWordsOfItsOwnInTheThreeLanguages) {
    const LinuxFailureRow rows[] = {
        {20001,
         "No PPP support in the system kernel (/dev/ppp is missing): load the PPP module or ask "
         "your administrator",
         "系统内核不支持PPP（缺少/dev/ppp），请加载PPP模块或向管理员求助",
         "系統內核不支持PPP（缺少/dev/ppp），請加載PPP模塊或向管理員求助"},
        {20002,
         "Your account is not allowed to change the network settings: log in at this computer "
         "rather than remotely, or ask an administrator for permission",
         "您的账户无权更改网络设置，请直接在本机登录（不要远程登录），或请管理员为您授权",
         "您的賬戶無權更改網絡設置，請直接在本機登錄（不要遠程登錄），或請管理員爲您授權"},
        {20003,
         "The system service vemoipclient-helper is not installed or not running: reinstall the "
         "client or ask your administrator",
         "系统服务 vemoipclient-helper 未安装或未运行，请重新安装客户端或向管理员求助",
         "系統服務 vemoipclient-helper 未安裝或未運行，請重新安裝客戶端或向管理員求助"},
    };
    struct Prefixes {
        Language language;
        QString failure;
        QString start;
    };
    // The order must match the words array in the loop below, since one index picks both the
    // language and its words. For 20002 in English the failure text begins "Error:20002 " and the
    // start error begins "Error cole:20002-".
    const Prefixes languages[] = {{Language::English, "Error:", "Error cole:"},
                                  {Language::Simplified, "错误：", "错误代码"},
                                  {Language::Traditional, "錯誤：", "錯誤代碼"}};
    for (const LinuxFailureRow& row : rows) {
        const QString code = QString::number(row.code);
        const char* const words[] = {row.english, row.simplified, row.traditional};
        for (int i = 0; i < 3; ++i) {
            const Prefixes& p = languages[i];
            const QString expected = QString::fromUtf8(words[i]);
            EXPECT_EQ(linuxFailureMessage(p.language, row.code), expected) << row.code;
            EXPECT_EQ(dialFailureText(p.language, row.code), p.failure + code + ' ' + expected);
            EXPECT_EQ(dialStartErrorText(p.language, row.code, "The dialer's text."),
                      p.start + code + '-' + expected);
        }
    }
}

TEST_F(ConnectionTexts, EveryOtherCodeKeepsItsTextsAndHasNoLinuxWords) {
    // 20000 and 20004 lie directly beside the three Linux codes 20001 to 20003, so a range that is
    // one too wide at either end shows up here.
    for (const quint32 code : {0u, 602u, 633u, 691u, 800u, 1000u, 19999u, 20000u, 20004u})
        EXPECT_TRUE(linuxFailureMessage(language, code).isEmpty()) << code;
    // With no Linux words for the code, the text handed in by the dialer is used as it is.
    EXPECT_EQ(dialStartErrorText(language, 633, "The dialer's text."),
              "Error cole:633-The dialer's text.");
    // A code without a row of its own gets the same words as 720 and 602, with its own number in
    // front.
    EXPECT_EQ(dialFailureText(language, 20004),
              "Error:20004 Unable to connect, please replace the line");
}

TEST_F(ConnectionTexts, TrafficIsInKilobytesRoundedHalfToEvenAndTheTimeWrapsAfterADay) {
    // 3723000 ms, that is 1 h, 2 min and 3 s. The three parts differ, so swapped fields would be
    // noticed.
    const qint64 hms = ((1 * 60 + 2) * 60 + 3) * 1000LL;
    EXPECT_EQ(trafficText(language, 1523000, 20481000, hms), "Data:1523KB/20481KB  Time:01:02:03");
    // A kilobyte is 1000 bytes here. 2.5 goes down to 2 and 3.5 up to 4: rounding halves up would
    // give 3 for the first, cutting off would give 3 for the second.
    EXPECT_EQ(trafficText(language, 2500, 3500, 0), "Data:2KB/4KB  Time:00:00:00");
    // 1.499 and 1.501 lie just beside the half and go to 1 and 2. The 25 hours are a full day and
    // one hour, so the display starts again and shows 01:00:00.
    EXPECT_EQ(trafficText(language, 1499, 1501, 25 * 3600 * 1000LL), "Data:1KB/2KB  Time:01:00:00");
    language = Language::Simplified;
    EXPECT_EQ(trafficText(language, 0, 0, 59000),
              QStringLiteral("已加速:0KB/0KB  在线时间:00:00:59"));
}

TEST_F(ConnectionTexts, TheNoticeConvertsTheAccountInformationButNeverTheUserName) {
    EXPECT_EQ(connectedNotice(language, "张三", "包月用户"),
              QStringLiteral("UserName:张三\n包月用户"));
    language = Language::Traditional;
    // The name contains a character with a different traditional form, so a conversion of the
    // whole notice would change it. The account information does change, in its last character.
    EXPECT_EQ(connectedNotice(language, "张三", "包月用户"),
              QStringLiteral("用戶名:张三\n包月用戶"));
}

TEST_F(ConnectionTexts, TheTroubleshootingMessageHasSevenPartsAndTheQuotedWord) {
    // Blank lines separate the parts, so seven parts mean six separators.
    EXPECT_EQ(troubleshootingMessage(language).split("\r\n\r\n").size(), 7);
    language = Language::Simplified;
    EXPECT_TRUE(
        troubleshootingMessage(language).contains(QStringLiteral("选择\"安全\",添加SYSTEM")));
}

}  // namespace
}  // namespace vemo
