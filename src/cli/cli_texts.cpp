/*
 * Builds the command line's messages as plain strings; printing them is left to the caller. Each
 * function passes the language with an English and a Chinese wording to localized, and where the
 * message carries a value, fills the numbered place markers of the returned text with
 * QString::arg. The filling comes after the choice of wording, so both wordings of a message must
 * hold the same markers. The functions share no state and can be called in any order. Values are
 * inserted unchanged: replacing control characters is the work of printable in cli_terminal.h, not
 * of this code.
 */
#include "cli/cli_texts.h"

namespace vemo::cli {

QString poorNetworkText(Language language) {
    return localized(
        language,
        QStringLiteral("network quality is poor, please try connecting again or try again "
                       "later"),
        QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"));
}

QString wrongCredentialsText(Language language) {
    return localized(language, QStringLiteral("The user name or password is incorrect"),
                     QStringLiteral("用户名或密码错误"));
}

// The address goes in with a single arg call, so percent escapes in it survive: "%20" in
// downloadUrl stays as it is. A second arg call chained after this one would take such an escape
// for a place marker.
QString updateRequiredText(Language language, const QString& downloadUrl) {
    return localized(language,
                     QStringLiteral("This version can no longer log in; download the new version "
                                    "from %1"),
                     QStringLiteral("此版本已无法登录，请从 %1 下载新版本"))
        .arg(downloadUrl);
}

// Unlike updateRequiredText, this only recommends the download and does not say that login is
// refused. The address stands last in both wordings, with nothing after it that could be copied
// along with it.
QString updateOfferedText(Language language, const QString& downloadUrl) {
    return localized(language,
                     QStringLiteral("There have been updated version, the old version may not be "
                                    "available, we strongly recommend that you download the "
                                    "latest version: %1"),
                     QStringLiteral("已经新版本，旧版本可能无法使用，建议您下载最新版本：%1"))
        .arg(downloadUrl);
}

QString emptyUserText(Language language) {
    return localized(language, QStringLiteral("The user name cannot be empty"),
                     QStringLiteral("账号不能为空"));
}

QString emptyPasswordText(Language language) {
    return localized(language, QStringLiteral("Password cannot be empty"),
                     QStringLiteral("密码必须输入"));
}

// A prompt without a line end, so the answer is typed on the same line. The English wording needs
// its trailing space to set the answer apart; the Chinese one ends in a full-width colon, which
// brings its own spacing.
QString passwordPromptText(Language language, const QString& user) {
    return localized(language, QStringLiteral("Password for %1: "), QStringLiteral("%1 的密码："))
        .arg(user);
}

QString userPromptText(Language language) {
    return localized(language, QStringLiteral("User name: "), QStringLiteral("用户名："));
}

// For the case where no usable line came in at all; a password that was read but is empty has its
// own message, emptyPasswordText.
QString noPasswordInputText(Language language) {
    return localized(language,
                     QStringLiteral("No password could be read (standard input ended, or its "
                                    "line is longer than a password)"),
                     QStringLiteral("无法读取密码（标准输入已结束，或该行超过密码的长度）"));
}

// Both values go in through one arg call, which replaces the markers in a single pass. With user
// "a%2" and accountInfo "x" the result is "Logged in as a%2: x"; two chained calls would fill the
// marker inside the name too and give "Logged in as ax: x".
QString signedInText(Language language, const QString& user, const QString& accountInfo) {
    return localized(language, QStringLiteral("Logged in as %1: %2"),
                     QStringLiteral("已登录 %1：%2"))
        .arg(user, accountInfo);
}

// Speaks only of keeping the password; it does not say that the login itself failed.
QString passwordNotRememberedText(Language language) {
    return localized(
        language,
        QStringLiteral("The password was not remembered: this computer has no safe place to keep "
                       "it (no keyring, and the key file cannot be used)"),
        QStringLiteral(
            "未记住密码：本机没有可安全保存密码的地方（没有密钥环，密钥文件也无法使用）"));
}

// The quoted command is the same in both languages because the user types it literally; it has to
// change along with the program's name or its login command.
QString loginNeededText(Language language) {
    return localized(language,
                     QStringLiteral("No saved login: log in first with 'vemoipclient-cli login'"),
                     QStringLiteral("没有已保存的登录：请先运行 'vemoipclient-cli login' 登录"));
}

QString lineListUnavailableText(Language language) {
    return localized(language,
                     QStringLiteral("Unable to update the server list, please try again later"),
                     QStringLiteral("无法更新服务器列表，请稍后再试"));
}

// The limit comes from the caller, so the message follows the bound really applied. The number is
// written in plain digits without group separators: 5000 gives "more than 5000 areas and lines".
QString lineListTooLargeText(Language language, int maxItems) {
    return localized(language,
                     QStringLiteral("The server list is too large to show (more than %1 areas "
                                    "and lines)"),
                     QStringLiteral("服务器列表过大（超过%1个地区和线路），无法显示"))
        .arg(maxItems);
}

QString unknownAreaText(Language language, const QString& area) {
    return localized(language, QStringLiteral("No area named '%1' in the line list"),
                     QStringLiteral("线路列表中没有名为“%1”的地区"))
        .arg(area);
}

// The sysctl named here is the Linux range of group ids whose members may open ICMP echo sockets
// without root, hence the two remedies offered. Its name must stay exact in both wordings.
QString noIcmpSocketText(Language language) {
    return localized(
        language,
        QStringLiteral("Latency cannot be tested: this computer does not let the client send "
                       "ICMP echo requests. Run it as root, or allow ping sockets for your "
                       "group (sysctl net.ipv4.ping_group_range)."),
        QStringLiteral("无法测速：本机不允许程序发送ICMP回显请求。请以root身份运行，"
                       "或允许您的用户组使用ping套接字（sysctl net.ipv4.ping_group_range）。"));
}

// arg fills markers by number, not by position, so area is always %1 and line %2 although the
// English wording names the line first. Area "Asia" and line "L1" give "The line 'L1' of area
// 'Asia' cannot be read"; swapping the arguments would garble both languages.
QString brokenLineText(Language language, const QString& area, const QString& line) {
    return localized(language,
                     QStringLiteral("The line '%2' of area '%1' cannot be read; the lines after "
                                    "it are left out"),
                     QStringLiteral("地区“%1”的线路“%2”无法读取，其后的线路未列出"))
        .arg(area, line);
}

QString notConnectedText(Language language) {
    return localized(language, QStringLiteral("Not connected"), QStringLiteral("未连接"));
}

// upSince arrives as finished text, so the caller decides the format of the time. The three values
// are filled in one pass, which keeps a percent sign in a line's name from being taken for a
// marker.
QString connectedText(Language language, const QString& line, const QString& interfaceName,
                      const QString& upSince) {
    return localized(language, QStringLiteral("Connected: line %1, interface %2, up since %3"),
                     QStringLiteral("已连接：线路 %1，接口 %2，连接时间 %3"))
        .arg(line, interfaceName, upSince);
}

// For a helper that answered with a refusal; helperFailedText covers one that could not tell the
// state. In both, why is inserted untranslated, whatever the language.
QString helperRefusedText(Language language, const QString& why) {
    return localized(language,
                     QStringLiteral("The privileged helper refused to tell the state: %1"),
                     QStringLiteral("特权助手拒绝告知连接状态：%1"))
        .arg(why);
}

QString helperFailedText(Language language, const QString& why) {
    return localized(language, QStringLiteral("The privileged helper could not tell the state: %1"),
                     QStringLiteral("特权助手无法告知连接状态：%1"))
        .arg(why);
}

// Same numbering as brokenLineText: %1 is the area and %2 the line, though the English wording
// puts the line first.
QString unknownLineText(Language language, const QString& area, const QString& line) {
    return localized(language, QStringLiteral("No line named '%2' in the area '%1'"),
                     QStringLiteral("地区“%1”中没有名为“%2”的线路"))
        .arg(area, line);
}

QString noSavedLineText(Language language) {
    return localized(language,
                     QStringLiteral("The window has chosen no line yet: name a line or use "
                                    "--fastest"),
                     QStringLiteral("窗口尚未选择线路：请指定线路或使用 --fastest"));
}

// The condition named is an answer without loss, so lines that answered with some loss can exist
// when this is shown.
QString noFastestLineText(Language language, const QString& area) {
    return localized(language, QStringLiteral("No line of the area '%1' answered without loss"),
                     QStringLiteral("地区“%1”中没有无丢包应答的线路"))
        .arg(area);
}

QString helperBusyText(Language language, const QString& why) {
    return localized(language, QStringLiteral("Another window or connect owns the connection (%1)"),
                     QStringLiteral("另一个窗口或连接正在使用连接（%1）"))
        .arg(why);
}

QString helperClaimRefusedText(Language language, const QString& why) {
    return localized(language,
                     QStringLiteral("The privileged helper refused to make the connection: %1"),
                     QStringLiteral("特权助手拒绝建立连接：%1"))
        .arg(why);
}

QString helperUnreachableText(Language language) {
    return localized(language,
                     QStringLiteral("The privileged helper is not running and cannot be started"),
                     QStringLiteral("特权助手未运行，也无法启动"));
}

// Concerns ownership of the machine's network changes, whereas helperBusyText concerns ownership
// of the connection itself.
QString clientRunningText(Language language, const QString& why) {
    return localized(language,
                     QStringLiteral("Another window or connect owns this machine's network "
                                    "changes (%1)"),
                     QStringLiteral("另一个窗口或连接正在管理本机的网络更改（%1）"))
        .arg(why);
}

// Names the signals because they remain as the way to end this connect when the two commands
// cannot reach it. Command and signal names stay untranslated.
QString controlUnavailableText(Language language, const QString& why) {
    return localized(language,
                     QStringLiteral("next and disconnect cannot reach this connect (%1); "
                                    "SIGINT or SIGTERM ends it"),
                     QStringLiteral("next 和 disconnect 无法连到此连接（%1）；可用 SIGINT 或 "
                                    "SIGTERM 结束"))
        .arg(why);
}

// Reports a change that was not made, rather than one made without a record.
QString unrecordedHostChangeText(Language language) {
    return localized(
        language,
        QStringLiteral("A network change was left out: it could not be recorded "
                       "in the machine registry to be undone after a crash"),
        QStringLiteral("未进行一项网络更改：无法在本机注册表中记录，异常退出后无法恢复"));
}

QString ipv6UnprotectedText(Language language) {
    return localized(language,
                     QStringLiteral("IPv6 is not protected: the firewall table could not be "
                                    "made; only IPv4 goes through the tunnel"),
                     QStringLiteral("IPv6未受保护：无法建立防火墙表，只有IPv4经过隧道"));
}

// Worded as already done, so it is true only once the table stands again.
QString firewallRemadeText(Language language) {
    return localized(language,
                     QStringLiteral("Another program removed the firewall table; it has been "
                                    "made again"),
                     QStringLiteral("另一个程序删除了防火墙表，已重新建立"));
}

QString noClientRunningText(Language language) {
    return localized(language, QStringLiteral("No window and no connect is running"),
                     QStringLiteral("没有正在运行的窗口或连接"));
}

// Differs from noClientRunningText: here a client is running, but it has no connected line to
// replace.
QString noLineToChangeText(Language language) {
    return localized(language, QStringLiteral("The running client has no line up to change"),
                     QStringLiteral("正在运行的客户端没有可更换的连接线路"));
}

QString clientRefusedText(Language language, const QString& why) {
    return localized(language,
                     QStringLiteral("The running window or connect refused the command: %1"),
                     QStringLiteral("正在运行的窗口或连接拒绝了此命令：%1"))
        .arg(why);
}

QString clientFailedText(Language language, const QString& why) {
    return localized(language, QStringLiteral("The running window or connect did not answer: %1"),
                     QStringLiteral("正在运行的窗口或连接没有应答：%1"))
        .arg(why);
}

// Worded as under way: it tells that the command was taken, not that the new line is up.
// disconnectTakenText does the same for the end of the connection.
QString nextLineTakenText(Language language) {
    return localized(language, QStringLiteral("Changing to the next line"),
                     QStringLiteral("正在切换到下一条线路"));
}

QString disconnectTakenText(Language language) {
    return localized(language, QStringLiteral("Disconnecting"), QStringLiteral("正在断开连接"));
}

}  // namespace vemo::cli
