// The engine's texts where they are computed: the failure table, the traffic line and its
// wrapping online time, in the three languages.
#include <gtest/gtest.h>

#include "core/client_context.h"
#include "support/qt_print.h"
#include "vpn/connection_texts.h"

namespace vemo {
namespace {

class ConnectionTexts : public ::testing::Test {
  protected:
    Language language = Language::English;
};

struct FailureRow {
    quint32 code;
    const char* english;
};

TEST_F(ConnectionTexts, EachDialFailureCodeGetsTheTextOfItsRow) {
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
    language = Language::Simplified;
    EXPECT_EQ(dialFailureText(language, 691), QStringLiteral("错误：691 用户名和密码无法验证"));
    language = Language::Traditional;
    EXPECT_EQ(dialFailureText(language, 633),
              QStringLiteral("錯誤：633 系統故障，請重新打開客戶端或重新啓動電腦"));
}

TEST_F(ConnectionTexts, TrafficIsInKilobytesRoundedHalfToEvenAndTheTimeWrapsAfterADay) {
    const qint64 hms = ((1 * 60 + 2) * 60 + 3) * 1000LL;
    EXPECT_EQ(trafficText(language, 1523000, 20481000, hms), "Data:1523KB/20481KB  Time:01:02:03");
    EXPECT_EQ(trafficText(language, 2500, 3500, 0), "Data:2KB/4KB  Time:00:00:00");
    EXPECT_EQ(trafficText(language, 1499, 1501, 25 * 3600 * 1000LL), "Data:1KB/2KB  Time:01:00:00");
    language = Language::Simplified;
    EXPECT_EQ(trafficText(language, 0, 0, 59000),
              QStringLiteral("已加速:0KB/0KB  在线时间:00:00:59"));
}

TEST_F(ConnectionTexts, TheNoticeConvertsTheAccountInformationButNeverTheUserName) {
    EXPECT_EQ(connectedNotice(language, "张三", "包月用户"),
              QStringLiteral("UserName:张三\n包月用户"));
    language = Language::Traditional;
    EXPECT_EQ(connectedNotice(language, "张三", "包月用户"),
              QStringLiteral("用戶名:张三\n包月用戶"));
}

TEST_F(ConnectionTexts, TheTroubleshootingMessageHasSevenPartsAndTheQuotedWord) {
    EXPECT_EQ(troubleshootingMessage(language).split("\r\n\r\n").size(), 7);
    language = Language::Simplified;
    EXPECT_TRUE(
        troubleshootingMessage(language).contains(QStringLiteral("选择\"安全\",添加SYSTEM")));
}

}  // namespace
}  // namespace vemo
