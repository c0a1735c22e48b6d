#pragma once
// What the registration and the password-change dialogs check and say alike: the user name, the
// confirmation of a password, and a warning that leaves the focus on the edit to correct.

#include <QString>

class QLineEdit;
class QWidget;

namespace vemo {

struct ClientContext;

// The shortest password either dialog sends (counted on the trimmed text).
inline constexpr int kMinimumPasswordLength = 6;

// Only ASCII letters and digits, at least one: the service keys its accounts by such names.
bool isPlainUserName(const QString& user);

// A warning box with the application title over dialog; then focus (may be null) takes the focus.
void warnAndFocus(const ClientContext& context, QWidget* dialog, const QString& text,
                  QLineEdit* focus);

// The user name edit, trimmed: not empty, then plain. Warns and focuses it on failure.
bool checkUserName(const ClientContext& context, QWidget* dialog, QLineEdit* userEdit);
// The confirmation not empty (trimmed), then the untrimmed password and confirmation equal.
// Warns and focuses the confirmation, or on a mismatch the password, on failure.
bool checkConfirmation(const ClientContext& context, QWidget* dialog, QLineEdit* passwordEdit,
                       QLineEdit* confirmationEdit);

}  // namespace vemo
