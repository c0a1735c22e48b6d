/*
 * Builds the engine's messages and labels as strings from the language and the values passed in,
 * with no stored state. Most texts are a pair of English and Simplified Chinese handed to
 * localized, so a change to one wording usually needs the other changed too. linuxFailureMessage
 * is the shared source for failures special to Linux: dialStartErrorText and dialFailureText ask
 * it first and use their general wording only when it returns an empty string.
 */
#include "vpn/connection_texts.h"

#include <QStringList>
#include <QTime>
#include <cmath>

#include "core/localization.h"
#include "platform/chinese/chinese.h"
#include "platform/dialer/dialer.h"

namespace vemo {

namespace {

// Two line breaks, which leave one blank line between the paragraphs of a message box.
const QString kParagraph = QStringLiteral("\r\n\r\n");

// Kilobytes of a byte count, halves rounded to even.
QString kilobytes(quint64 bytes) {
    // A kilobyte is 1000 bytes here. In the default rounding mode nearbyint takes halves to the
    // even neighbour: 1500 bytes are 1.5 and give 2, and 2500 bytes are 2.5 and also give 2.
    return QString::number(static_cast<qint64>(std::nearbyint(static_cast<double>(bytes) * 0.001)));
}

// Text that is shown as it is in English and Simplified Chinese, converted in Traditional.
QString convertedForTraditional(Language language, const QString& text) {
    // For text that arrives as a single string, such as the account information, and so has no
    // English and Chinese pair to choose from.
    return language == Language::Traditional ? platform::simpToTrad(text) : text;
}

}  // namespace

QString expiredAccountMessage() {
    return QStringLiteral("你的账户已过期，请充值后重新登录连接");
}

QString lineRecordMessage(Language language) {
    return localized(language, QStringLiteral("Error occurred, please close the program to run"),
                     QStringLiteral("发生错误，请关闭程序再重新运行"));
}

QString lineInformationMessage(Language language) {
    return localized(language,
                     QStringLiteral("Unable to query the server line information, please try "
                                    "connecting again or try again later."),
                     QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试."));
}

// Builds one long message from a heading and six numbered suggestions, each localized by itself
// and then joined with blank lines.
QString troubleshootingMessage(Language language) {
    const QStringList english = {
        QStringLiteral(
            "Unable to establish a connection, please try one or more of the following operation:"),
        QStringLiteral("1、Your computer is the first use of L2TP protocol to login, please reboot "
                       "your computer."),
        QStringLiteral("2、The window7 system, the need to close the client, then right click the "
                       "client file select run as Administrator"),
        QStringLiteral(
            "3、Open computer control panel -> open administrative tools -> Open Service "
            "-> Telephony and server is set to automatic and start"),
        QStringLiteral("4、find out c:\\windows\\system32\\logfiles\\wmi\\RTbackup,right key and "
                       "add SYSTEM to full control,exit and relogin"),
        QStringLiteral("5、Add this program to a firewall or antivirus software (such as 360) in "
                       "the trust program"),
        QStringLiteral("6、To reopen the client software")};
    // Must keep the length and order of the English list, because the loop below pairs the two by
    // index and runs to the English size. Both have seven entries now; a shorter Chinese list
    // would be read past its end.
    const QStringList chinese = {
        QStringLiteral("无法建立连接，请您尝试以下其中一种或多种操作:"),
        QStringLiteral("1、您的电脑是第一次使用模式二登录，请您重新启动电脑即可"),
        QStringLiteral("2、window7系统，需关闭客户端，再以右键单击客户端文件选择以管理员身份运行"),
        QStringLiteral("3、打开电脑控制面板-->打开管理工具--->打开服务--->"
                       "把Telephony及server设为自动并启动"),
        QStringLiteral("4、找到c:\\windows\\system32\\logfiles\\wmi\\RTbackup,"
                       "右键调出他的属性再选择\"安全\",添加SYSTEM并把它的权限中的完全控制给选上,"
                       "确定后退出,重起一下即可"),
        QStringLiteral("5、把此程序加入防火墙或防病毒类软件(如360安全卫士)的信任程序中"),
        QStringLiteral("6、关闭客户端后重新打开")};
    QStringList parts;
    for (qsizetype i = 0; i < english.size(); ++i)
        parts.append(localized(language, english[i], chinese[i]));
    // The separator goes only between parts: seven parts get six breaks and none follows the last.
    return parts.join(kParagraph);
}

QString l2tpUnsupportedMessage(Language language) {
    return localized(
        language, QStringLiteral("System error, does not support L2TP, will be linked with PPTP"),
        QStringLiteral("系统出错，不支持L2TP，将以PPTP模式连接"));
}

// Two numbered paragraphs, localized separately and joined by the same blank line as the
// troubleshooting message.
QString l2tpFirstUseMessage(Language language) {
    return localized(language,
                     QStringLiteral("1、Setting L2TP parameters, please wait for 10 seconds"),
                     QStringLiteral(
                         "1、此台电脑是第一次使用L2TP模式，点击确定后将自动进行必要的参数设置，"
                         "请稍等10秒左右")) +
           kParagraph +
           localized(
               language,
               QStringLiteral("2、If there is a special problem, please restart your computer"),
               QStringLiteral("2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试"));
}

QString tooFrequentChangeMessage(Language language) {
    return localized(
        language, QStringLiteral("You replace the IP too much, do not tired, please wait a moment"),
        QStringLiteral("你更换IP太频繁了，别累坏了，请稍等一下即可"));
}

// Each case needs words that stand alone, since callers put them in place of the dialer's text or
// the general wording.
QString linuxFailureMessage(Language language, quint32 code) {
    switch (code) {
        case platform::RasCode::kNoPppSupport:
            return localized(language,
                             QStringLiteral("No PPP support in the system kernel (/dev/ppp is "
                                            "missing): load the PPP module or ask your "
                                            "administrator"),
                             QStringLiteral("系统内核不支持PPP（缺少/dev/ppp），"
                                            "请加载PPP模块或向管理员求助"));
        case platform::RasCode::kHelperNotAuthorized:
            return localized(
                language,
                QStringLiteral("Your account is not allowed to change the network settings: log "
                               "in at this computer rather than remotely, or ask an "
                               "administrator for permission"),
                QStringLiteral("您的账户无权更改网络设置，请直接在本机登录（不要远程登录），"
                               "或请管理员为您授权"));
        case platform::RasCode::kHelperUnreachable:
            return localized(language,
                             QStringLiteral("The system service vemoipclient-helper is not "
                                            "installed or not running: reinstall the client or "
                                            "ask your administrator"),
                             QStringLiteral("系统服务 vemoipclient-helper 未安装或未运行，"
                                            "请重新安装客户端或向管理员求助"));
        default:
            // The empty string is the signal for no special wording; callers test it with isEmpty,
            // so a general text must not be returned here.
            return {};
    }
}

QString networkQualityText(Language language) {
    return localized(
        language,
        QStringLiteral("network quality is poor, please try connecting again or try again later"),
        QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试"));
}

QString l2tpPreparationText(Language language) {
    return localized(language,
                     QStringLiteral("Setting L2TP parameters, please wait for 10 seconds..."),
                     QStringLiteral("正在进行L2TP设置，请稍等10秒左右......"));
}

// The number is followed by a hyphen and the reason. Code 691 with the status text S ends in
// 691-S; a code known to linuxFailureMessage drops S and uses those words instead.
QString dialStartErrorText(Language language, quint32 code, const QString& statusText) {
    const QString own = linuxFailureMessage(language, code);
    return localized(language, QStringLiteral("Error cole:"), QStringLiteral("错误代码")) +
           QString::number(code) + QLatin1Char('-') + (own.isEmpty() ? statusText : own);
}

// Linux failures return early with their own words. Other codes go through the switch, so 691 in
// English gives "Error:691 Username or password cannot be verified".
QString dialFailureText(Language language, quint32 code) {
    const QString own = linuxFailureMessage(language, code);
    if (!own.isEmpty())
        return localized(language, QStringLiteral("Error:"), QStringLiteral("错误：")) +
               QString::number(code) + QLatin1Char(' ') + own;
    // The wording for codes the switch does not list: 651 in English becomes "Error:651 Unable to
    // connect, please replace the line". The number is shown in any case, so the codes stay
    // distinguishable.
    QString en = QStringLiteral("Unable to connect, please replace the line");
    QString zh = QStringLiteral("无法连接，请更换线路");
    switch (code) {
        case 930:
            en = QStringLiteral("cannot be authenticated");
            zh = QStringLiteral("服务器无法进行身份验证");
            break;
        case 691:
            en = QStringLiteral("Username or password cannot be verified");
            zh = QStringLiteral("用户名和密码无法验证");
            break;
        // Two codes share one wording here, as do 756 and 633 below; only the number in front
        // tells them apart.
        case 619:
        case 800:
            en = QStringLiteral("May your network to limit or the line fault");
            zh = QStringLiteral("可能您的网络有限制或此线路存在故障");
            break;
        case 756:
        case 633:
            en = QStringLiteral("System fault, please open the client or restart the computer");
            zh = QStringLiteral("系统故障，请重新打开客户端或重新启动电脑");
            break;
        default:
            break;
    }
    return localized(language, QStringLiteral("Error:"), QStringLiteral("错误：")) +
           QString::number(code) + QLatin1Char(' ') + localized(language, en, zh);
}

// Carries no number, unlike dialFailureText, because the deadline passes without a failure code
// being examined.
QString deadlineFailureText(Language language) {
    return localized(language,
                     QStringLiteral("Unable to connect, please replace the other line retry"),
                     QStringLiteral("不能连接，请更换其它线路再试"));
}

QString protocolText(Language language, bool pptp) {
    return pptp
               ? localized(language, QStringLiteral("Protocol: PPTP"), QStringLiteral("协议: PPTP"))
               : localized(language, QStringLiteral("Protocol: L2TP"),
                           QStringLiteral("协议: L2TP"));
}

QString nextLineText(Language language) {
    return localized(language, QStringLiteral("ready to connect next line..."),
                     QStringLiteral("正在准备连接下一条线路"));
}

QString cleaningText(Language language) {
    return localized(language, QStringLiteral("cleaning IE cache and cookies"),
                     QStringLiteral("正在清理缓存和cookies"));
}

// Brings its own leading space or full-width brackets, and is empty for a real dial, so a caller
// can append it without a test.
QString simulatedDialNote(Language language, bool simulated) {
    return simulated ? localized(language, QStringLiteral(" (simulated dial)"),
                                 QStringLiteral("（模拟拨号）"))
                     : QString();
}

QString trafficText(Language language, quint64 sentBytes, quint64 receivedBytes, qint64 onlineMs) {
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    // The remainder keeps the sign of onlineMs, so a day is added and the remainder taken again to
    // land in 0 to 86399999, which fits an int and is a valid time of day. 25 hours, 90000000 ms,
    // give 3600000 and show 01:00:00; a clock set back, with -1000 ms, gives 86399000 and shows
    // 23:59:59.
    const qint64 sinceMidnight = ((onlineMs % kDayMs) + kDayMs) % kDayMs;
    const QString online =
        QTime::fromMSecsSinceStartOfDay(static_cast<int>(sinceMidnight)).toString("hh:mm:ss");
    // Sent comes before received, and each count is rounded by itself.
    return localized(language, QStringLiteral("Data:"), QStringLiteral("已加速:")) +
           kilobytes(sentBytes) + QStringLiteral("KB/") + kilobytes(receivedBytes) +
           QStringLiteral("KB") +
           localized(language, QStringLiteral("  Time:"), QStringLiteral("  在线时间:")) + online;
}

// Only the account information is converted for Traditional Chinese. The user name is an
// identifier and is shown exactly as given, since a conversion could change its characters.
QString connectedNotice(Language language, const QString& user, const QString& accountInfo) {
    return localized(language, QStringLiteral("UserName:"), QStringLiteral("用户名:")) + user +
           QLatin1Char('\n') + convertedForTraditional(language, accountInfo);
}

// Both languages keep the protocol's abbreviation in brackets, the one part that differs between
// the two devices.
QString deviceName(Language language, bool pptp) {
    return pptp ? localized(language, QStringLiteral("WAN Miniport (PPTP)"),
                            QStringLiteral("WAN 微型端口 (PPTP)"))
                : localized(language, QStringLiteral("WAN Miniport (L2TP)"),
                            QStringLiteral("WAN 微型端口 (L2TP)"));
}

}  // namespace vemo
