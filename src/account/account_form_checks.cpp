/*
 * Tests what was typed into the account forms and tells the user about the first thing wrong. Both
 * edit checks work alike: read the edit, and on a failure call warnAndFocus and return false, so a
 * caller can stop there. Nothing is stored and no edit is changed; the trimmed copies serve the
 * tests alone, so code that later sends the user name has to trim it again.
 */
#include "account/account_form_checks.h"

#include <QLineEdit>
#include <algorithm>

#include "core/client_context.h"
#include "core/comm.h"
#include "core/localization.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    // Ranges are spelled out because QChar::isLetterOrNumber would also accept letters such as "é"
    // or "用".
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

}  // namespace

bool isPlainUserName(const QString& user) {
    // std::all_of is true for an empty range, so the isEmpty test is what refuses "".
    return !user.isEmpty() && std::all_of(user.begin(), user.end(), isAsciiLetterOrDigit);
}

void warnAndFocus(const ClientContext& context, QWidget* dialog, const QString& text,
                  QLineEdit* focus) {
    // Without a prompts service the warning is dropped, but the focus still moves and the caller's
    // check still fails.
    if (context.env.prompts)
        context.env.prompts->message(dialog, platform::PromptIcon::Warning, context.ui.title, text);
    if (focus) focus->setFocus();
}

bool checkUserName(const ClientContext& context, QWidget* dialog, QLineEdit* userEdit) {
    const QString user = trimBlanks(userEdit->text());
    if (user.isEmpty()) {
        warnAndFocus(context, dialog,
                     context.ui.text(QStringLiteral("The user name cannot be empty"),
                                     QStringLiteral("用户名不能为空")),
                     userEdit);
        return false;
    }
    // The trimmed copy is tested, so " ab1 " passes as "ab1", while "a b" fails on its inner
    // blank.
    if (!isPlainUserName(user)) {
        warnAndFocus(
            context, dialog,
            context.ui.text(QStringLiteral("User name can only be letters and numbers or a "
                                           "combination of the two"),
                            QStringLiteral("用户名只能为字母和数字或两者的组合")),
            userEdit);
        return false;
    }
    return true;
}

bool checkConfirmation(const ClientContext& context, QWidget* dialog, QLineEdit* passwordEdit,
                       QLineEdit* confirmationEdit) {
    // A confirmation of blanks alone counts as empty, so two equal edits holding just blanks are
    // refused here before the comparison could accept them. The password's own length is not
    // looked at.
    if (trimBlanks(confirmationEdit->text()).isEmpty()) {
        warnAndFocus(context, dialog,
                     context.ui.text(QStringLiteral("Confirm Password can not be empty"),
                                     QStringLiteral("确认密码不能为空")),
                     confirmationEdit);
        return false;
    }
    // Untrimmed on purpose: a blank typed into one of the two is a typing mistake to point out.
    if (passwordEdit->text() != confirmationEdit->text()) {
        warnAndFocus(context, dialog,
                     context.ui.text(QStringLiteral("The two input password do not match"),
                                     QStringLiteral("输入的二次密码不一致")),
                     passwordEdit);
        return false;
    }
    return true;
}

}  // namespace vemo
