#include "settings/settings_texts.h"

#include <QStringList>

#include "settings/preference_checks.h"

namespace vemo {

namespace {

constexpr const char16_t* kClearBrowserDataEn = u"Auto clean  IE cache and Cookies when change ip";
constexpr const char16_t* kClearBrowserDataZh = u"换IP时自动清理IE缓存和Cookies(首次使用会卡一下)";

constexpr CaptionRow kSettingsCaptions[] = {
    {"sGroupBox1", -1, u"Auto Change IP setting", u"自动换IP", nullptr},
    {"aclcheck", -1, u"Enable Auto Change IP", u"启用自动换IP", nullptr},
    // The Traditional caption is converted from the text with a narrow colon.
    {"sLabel1", -1, u"Interval:", u"时间间隔为：", u"时间间隔为:"},
    {"sLabel2", -1, u"seconds", u"秒", nullptr},
    {"sLabel4", -1, u"seconds", u"秒", nullptr},
    {"acldelcheck", -1, kClearBrowserDataEn, kClearBrowserDataZh, nullptr},
    {"shortcutdelcheck", -1, kClearBrowserDataEn, kClearBrowserDataZh, nullptr},
    {"sGroupBox2", -1, u"Change Line Hotkey setting", u"手工换IP热键设置", nullptr},
    {"shortcutkeycheck", -1, u"Enable Hotkey", u"启用手工换IP热键", nullptr},
    {"sButton1", -1, u"OK", u"确认", nullptr},
    {"sButton2", -1, u"Cancel", u"取消", nullptr},
    {"sGroupBox3", -1, u"Auto Redial", u"自动断线设定", nullptr},
    {"redialcheck", -1, u"Enable auto redial", u"启用断线自动重拨", nullptr},
    {"sLabel3", -1, u"redial interval:", u"重拨间隔时间：", u"重拨间隔时间:"},
    {"stoplocalcheck", -1, u"Automatically disable local networks when disconnected",
     u"断线状态时自动禁止本地IP网络(掉线断网)", nullptr},
    {"sGroupBox4", -1, u"Other", u"其它", nullptr},
    {"taskmincheck", -1, u"Minimized to the tray After successful", u"连接成功后最小化到任务栏",
     nullptr},
    {"sGroupBox5", -1, u"DNS Settings", u"DNS设置", nullptr},
    {"sRadioButton1", -1, u"Maintain the current DNS settings", u"保持当前DNS设置", nullptr},
    {"sRadioButton2", -1, u"Recover the local default DNS settings", u"恢复默认本地DNS设置",
     nullptr},
    {"sRadioButton3", -1, u"Set to DNSPodDNS(119.29.29.29,182.254.116.116)",
     u"设置为DNSPodDNS(119.29.29.29,182.254.116.116)", nullptr},
    {"sRadioButton4", -1, u"Set to OpenDNS(208.67.222.222,208.67.220.220)",
     u"设置为OpenDNS(208.67.222.222,208.67.220.220)", nullptr},
    {"sRadioButton5", -1, u"Set to security DNS(114.114.114.119,114.114.115.119)",
     u"设置为安全DNS(114.114.114.119,114.114.115.119)", nullptr},
    {"sRadioButton7", -1, u"Set to Ali DNS(223.5.5.5,223.6.6.6)",
     u"设置为阿里DNS(223.5.5.5,223.6.6.6)", nullptr},
    {"sRadioButton6", -1, u"Custom setting:", u"手工设置为:", nullptr},
};

}  // namespace

std::span<const CaptionRow> settingsCaptions() {
    return kSettingsCaptions;
}

QString settingsTitle(Language language) {
    return localized(language, QStringLiteral("Advanced settings"), QStringLiteral("高级设置"));
}

QString cutOffLocalNetworkHint() {
    return QStringList{
        QStringLiteral("说明："),
        QStringLiteral("1、当断开或无连接状态时，本机IP不能访问外网，仅能连接列表中的线路，"
                       "当连接线路成功后才能访问外网。"),
        QString(),
        QStringLiteral("2、注意：当你在远程电脑或VPS上使用时，启用此功能可能会导致你无法远程连接"
                       "你的电脑或VPS。"),
        QString(),
        QStringLiteral("3、软件关闭后会自动恢复本地IP网络"),
        QString(),
        QStringLiteral("4、IPv6：启用此功能时以及连接线路期间，IPv6流量只能在本地链路内通行"
                       "（防火墙表 inet vemoipclient），不会绕过线路泄露本机地址。")}
        .join(QLatin1Char('\n'));
}

QString secureDnsHint() {
    return QStringLiteral(
        "此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全");
}

QString customDnsHint() {
    return QStringLiteral("输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开");
}

QString emptyDnsMessage(Language language) {
    return localized(language, QStringLiteral("DNS IP can not be empty"),
                     QStringLiteral("DNS IP不能为空"));
}

QString dnsNotAddressesMessage(Language language) {
    return localized(
        language,
        QStringLiteral("DNS IP must be IPv4 addresses separated by commas, for example "
                       "202.96.128.86,202.96.134.33"),
        QStringLiteral("DNS IP必须是用逗号分开的IPv4地址，例如202.96.128.86,202.96.134.33"));
}

QString bothSwitchesMessage(Language language) {
    return localized(language,
                     QStringLiteral("Auto redial and Auto Change IP cannot simultaneously enabled"),
                     QStringLiteral("自动换IP和自动重拨不能同时启用"));
}

QString lineChangeIntervalEmptyMessage(Language language) {
    return localized(language, QStringLiteral("Interval can not be empty"),
                     QStringLiteral("间隔时间不能为空"));
}

QString lineChangeIntervalNotWholeMessage(Language language) {
    return localized(language,
                     QStringLiteral("Interval must be a whole number of seconds, at most %1")
                         .arg(kLongestIntervalSeconds),
                     QStringLiteral("间隔时间必须是不超过%1的整数秒").arg(kLongestIntervalSeconds));
}

QString lineChangeIntervalTooShortMessage(Language language) {
    return localized(language, QStringLiteral("Interval Time cannot be less than 30 seconds"),
                     QStringLiteral("间隔时间不能小于30秒"));
}

QString redialIntervalEmptyMessage(Language language) {
    return localized(language, QStringLiteral("auto redial Interval can not be empty"),
                     QStringLiteral("自动重拨间隔时间不能为空"));
}

QString redialIntervalNotWholeMessage(Language language) {
    return localized(
        language,
        QStringLiteral("auto redial Interval must be a whole number of seconds, at most %1")
            .arg(kLongestIntervalSeconds),
        QStringLiteral("自动重拨间隔时间必须是不超过%1的整数秒").arg(kLongestIntervalSeconds));
}

QString redialIntervalTooShortMessage(Language language) {
    return localized(language,
                     QStringLiteral("auto redial Interval Time cannot be less than 15 seconds"),
                     QStringLiteral("自动重拨间隔时间不能小于15秒"));
}

}  // namespace vemo
