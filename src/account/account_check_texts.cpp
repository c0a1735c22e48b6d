/*
 * Supplies the account checks' user-facing wording in the language the caller passes. The
 * functions keep no state: they hand localized the English text first and the Chinese text second,
 * and two of them join a runtime value to the result. One text is also a match key for server
 * replies, so editing it changes behaviour and not just display.
 */
#include "account/account_check_texts.h"

#include "core/localization.h"

namespace vemo {

QString checkDisconnectedText(Language language) {
    return localized(language, QStringLiteral("Disconnected"), QStringLiteral("已经断开"));
}

QString onlineLimitMessage(Language language) {
    return localized(language,
                     QStringLiteral("Your account has been beyond the online computer connection "
                                    "number, please check the previous connection is disconnected"),
                     QStringLiteral("您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"));
}

QString accountExpiredMessage(Language language) {
    return localized(language,
                     QStringLiteral("This account has expired, please recharge in time to use"),
                     QStringLiteral("此帐户已过期，请及时充值后才能使用此功能"));
}

QString trialUsedUpMessage(Language language) {
    return localized(
        language,
        QStringLiteral("This account free test time has run out, please register normal account"),
        QStringLiteral("此帐户免费测试时间已经用完，请注册正式帐户"));
}

QString accountFaultMessage(Language language) {
    // The two blanks after "account" belong to the text.
    return localized(language,
                     QStringLiteral("This account  exist error, please contact customer service"),
                     QStringLiteral("此帐户存在错误，请联系客服人员"));
}

// dueReminderDays searches a reply's label for this text, so the spelling must stay as it is: a
// corrected English wording would no longer match a label reading "remaind day", and the expiry
// reminder would stop appearing.
QString daysLeftKeyword(Language language) {
    return localized(language, QStringLiteral("remaind day"), QStringLiteral("剩余天数"));
}

QString expiryReminderTitle(Language language) {
    return localized(language, QStringLiteral("Expired prompt"), QStringLiteral("过期提醒"));
}

// The day count sits between two separately localized halves with no blanks added, so "3" in
// English gives "Your Account remaind day:3day,please top up in time".
QString expiryReminderText(Language language, const QString& days) {
    return localized(language, QStringLiteral("Your Account remaind day:"),
                     QStringLiteral("您的帐户剩余天数为")) +
           days +
           localized(language, QStringLiteral("day,please top up in time"),
                     QStringLiteral("天，请及时充值"));
}

QString updateReminderTitle(Language language) {
    return localized(language, QStringLiteral("Update Info"), QStringLiteral("更新提示"));
}

QString updateReminderText(Language language) {
    return localized(language,
                     QStringLiteral("There have been updated version, the old version may not be "
                                    "available, we strongly recommend that you download the latest "
                                    "version"),
                     QStringLiteral("已经有更新版本，强烈建议您下载最新版本"));
}

// The address is appended unchanged; an empty one leaves just the label.
QString currentAddressText(Language language, const QString& address) {
    return localized(language, QStringLiteral("Current IP："), QStringLiteral("当前线路IP为：")) +
           address;
}

}  // namespace vemo
