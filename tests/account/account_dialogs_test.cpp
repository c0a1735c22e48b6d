// The account dialogs from the keyboard and at large fonts: Return submits the registration and
// password forms, their red texts read on light and dark palettes, and at every font size from
// 9 to 14 pt in the three languages no control covers another, no caption is cut and every
// dialog fits a 1366x768 screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QWindow>
#include <functional>
#include <memory>

#include "account/exchanges.h"
#include "account/login_dialog.h"
#include "account/password_dialog.h"
#include "account/registration_dialog.h"
#include "account/update_prompt.h"
#include "core/readable_colour.h"
#include "support/account_dialog_fixture.h"
#include "support/main_window_fixture.h"
#include "support/qt_print.h"
#include "support/x_session.h"

namespace vemo::test {
namespace {

// Sends the key straight to the widget, so the test needs no window manager to give it the
// keyboard. sendEvent() returns when the handlers have run, so the outcome can be checked at once.
// A Return that an edit does not accept goes on to its parents, which is how it reaches the
// dialog.
void pressReturn(QWidget* target) {
    target->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &release);
}

class AccountFormKeys : public AccountDialogTest {
  protected:
    // Opens one of the two forms with the URL built from the test's account, so that what it posts
    // goes to the demo service. The dialog is shown before it is returned, because the tests tell
    // an open form from a closed one by isVisible().
    std::unique_ptr<AccountFormDialog> open(bool registration) {
        std::unique_ptr<AccountFormDialog> dialog;
        if (registration)
            dialog = std::make_unique<RegistrationDialog>(
                context, registrationUrl(account, serviceOf(context.env)), connection,
                [] { return QStringLiteral("0A-1B-2C-3D-4E-5F"); });
        else
            dialog = std::make_unique<PasswordChangeDialog>(
                context, passwordChangeUrl(account, serviceOf(context.env)));
        dialog->show();
        return dialog;
    }
};

// Return in any edit of an empty form runs the checks (the first one refuses the empty name and
// nothing is sent); in the last edit of a filled form it posts the form, which the service
// takes; on the focused cancel button it cancels.
TEST_F(AccountFormKeys, ReturnSubmitsTheFormAndCancelsOnCancel) {
    for (const bool registration : {true, false}) {
        SCOPED_TRACE(registration ? "registration" : "password change");
        {
            // Each step has a block and a dialog of its own, so that no text or result is carried
            // over to the next.
            auto dialog = open(registration);
            // The search goes through all levels, so edits inside group boxes are tried too.
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                pressReturn(edit);
                // One warning and no more: press and release together must run the checks once.
                EXPECT_EQ(takeWarnings(), QStringList{"用户名不能为空"})
                    << edit->objectName().toStdString();
                EXPECT_TRUE(dialog->isVisible());
            }
            EXPECT_TRUE(demo().requests().empty());
        }
        {
            auto dialog = open(registration);
            // A new name each time, since the service would refuse one that is already registered.
            const QString user = freshUserName("keys");
            if (registration) {
                auto& form = static_cast<RegistrationDialog&>(*dialog);
                form.userEdit->setText(user);
                form.passwordEdit->setText("secret1");
                form.confirmationEdit->setText("secret1");
                form.addressEdit->setText("Street 1");
                pressReturn(form.addressEdit);
                EXPECT_EQ(takeWarnings(), QStringList{"注册成功"});
            } else {
                // A password can be changed only for an account that exists, so one is registered
                // first, directly and without the dialog.
                ASSERT_EQ(user_self_new_save(
                              registrationUrl(account, serviceOf(context.env)),
                              {user, "secret1", "secret1", "x", "", "", "", "", "", "", "", ""}),
                          RegistrationReply::Registered);
                // Forgets that registration, so that onlyRequest() below sees the form's post
                // alone.
                ASSERT_TRUE(demo().clear());
                auto& form = static_cast<PasswordChangeDialog&>(*dialog);
                form.userEdit->setText(user);
                form.oldPasswordEdit->setText("secret1");
                form.newPasswordEdit->setText("secret2");
                form.confirmationEdit->setText("secret2");
                pressReturn(form.confirmationEdit);
                EXPECT_EQ(takeWarnings(), QStringList{"修改成功"});
            }
            // The 7 is the length of "UserID="; with the name's length added, the comparison
            // covers the first field and leaves the rest of the body open.
            EXPECT_EQ(onlyRequest().body.left(7 + user.size()), "UserID=" + user.toUtf8());
            EXPECT_FALSE(dialog->isVisible()) << "closed after success";
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            // The cancel step below expects no request at all.
            ASSERT_TRUE(demo().clear());
        }
        {
            auto dialog = open(registration);
            // Focus is on the cancel button here, so Return must press it and not the form's
            // submit button.
            pressReturn(dialog->cancelButton);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_TRUE(takeWarnings().isEmpty());
            EXPECT_TRUE(demo().requests().empty());
        }
    }
}

// ---- the dialogs at large fonts ----------------------------------------------------------------

// The application's font in another size for as long as the object lives.
class ApplicationFontSize {
  public:
    // Has to be created before the dialogs it is meant for, as they take their font and sizes from
    // the application when they are built.
    explicit ApplicationFontSize(int points) : saved_(QApplication::font()) {
        QFont font = saved_;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early.
    ~ApplicationFontSize() { QApplication::setFont(saved_); }
    ApplicationFontSize(const ApplicationFontSize&) = delete;
    ApplicationFontSize& operator=(const ApplicationFontSize&) = delete;

  private:
    QFont saved_;
};

// A caption as drawn and the room the style gives it inside its control.
struct DrawnCaption {
    QString text;
    // In the control's own coordinates, which are also those of a group box's children;
    // expectNothingCovered() relies on this to compare them with the title.
    QRect room;
};

// Asks the widget's own style for the space, so that frames, the combo box arrow and the check box
// mark are already taken off. A kind of control not handled here gives an empty caption.
DrawnCaption drawnCaption(QWidget* w) {
    QStyle* style = w->style();
    if (auto* label = qobject_cast<QLabel*>(w)) return {label->text(), label->contentsRect()};
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        // The style works out the title's place from the option, so the option must say that there
        // is a label and what it reads.
        option.subControls = QStyle::SC_GroupBoxLabel;
        return {group->title(),
                style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, w)};
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        return {combo->currentText(), style->subControlRect(QStyle::CC_ComboBox, &option,
                                                            QStyle::SC_ComboBoxEditField, w)};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // Any button that is not a push button is measured as a check box, with the room beside
        // its mark.
        QStyle::SubElement element = QStyle::SE_CheckBoxContents;
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            element = QStyle::SE_PushButtonContents;
            // A style may keep extra space for the default button's frame, which leaves less for
            // the caption.
            if (push->autoDefault() || push->isDefault())
                option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        QString text = button->text();
        // Takes out the mnemonic marks, which are not drawn: "&OK" becomes "OK", and "A&&B"
        // becomes "A&B", since only an ampersand not followed by another is removed.
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        return {text, style->subElementRect(element, &option, w)};
    }
    return {};
}

// The controls of the dialog the user sees: named, visible, not a part of another control.
QList<QWidget*> shownControls(QWidget& dialog) {
    QList<QWidget*> shown;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        const QWidget* parent = w->parentWidget();
        // A control sits directly in the dialog or in a group box. Anything deeper, such as the
        // inner widgets of a combo box, belongs to its parent and may well overlap it.
        const bool partOfAControl = parent != &dialog && !qobject_cast<const QGroupBox*>(parent);
        // isVisible() is true only once the dialog itself is shown, so the dialog must be open
        // before this is called.
        if (w->isVisible() && !w->objectName().isEmpty() && !partOfAControl) shown.append(w);
    }
    return shown;
}

void expectCaptionFits(QWidget* w) {
    const DrawnCaption caption = drawnCaption(w);
    const QFontMetrics metrics(w->font());
    // Nothing is drawn, so there is nothing to cut; edits land here as well, since drawnCaption()
    // does not know them.
    if (caption.text.isEmpty()) {
        // An edit is at least as tall as its text needs.
        if (qobject_cast<QLineEdit*>(w)) {
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
        }
        return;
    }
    const auto* label = qobject_cast<QLabel*>(w);
    // A wrapped text may be wider than its label, so what counts is the height it needs at the
    // width the label really has.
    if (label && label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "wrapped text cut";
        return;
    }
    EXPECT_LE(metrics.horizontalAdvance(caption.text), caption.room.width()) << "cut at the side";
    EXPECT_LE(metrics.height(), caption.room.height()) << "cut at the top or bottom";
}

// No two controls of one parent overlap, each is inside its parent, and inside a group box
// every control is below the title.
void expectNothingCovered(const QList<QWidget*>& shown) {
    for (QWidget* a : shown) {
        const QWidget* parent = a->parentWidget();
        // Both rectangles are in the parent's coordinates, where the parent itself starts at 0,0.
        EXPECT_TRUE(parent->rect().contains(a->geometry()))
            << a->objectName().toStdString() << " leaves " << parent->objectName().toStdString();
        if (auto* group = qobject_cast<QGroupBox*>(a->parentWidget())) {
            const QRect title = drawnCaption(group).room;
            EXPECT_GE(a->y(), title.bottom()) << a->objectName().toStdString() << " under title";
        }
        for (QWidget* b : shown) {
            // Positions under different parents cannot be compared, so only siblings are. Each
            // pair comes up twice, which merely repeats a failure.
            if (a == b || b->parentWidget() != parent) continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->objectName().toStdString() << " covers " << b->objectName().toStdString();
        }
    }
}

// No control covers another, no caption is cut, and the dialog fits a 1366x768 screen.
void expectFitsTheFont(QDialog& dialog) {
    // Lets pending show and layout events run, so that the sizes read below are the final ones.
    QCoreApplication::processEvents();
    const QList<QWidget*> shown = shownControls(dialog);
    // With an empty list all the checks below would pass without having looked at anything.
    ASSERT_FALSE(shown.isEmpty());
    for (QWidget* w : shown) {
        SCOPED_TRACE(w->objectName().toStdString() + ": " + drawnCaption(w).text.toStdString());
        expectCaptionFits(w);
    }
    expectNothingCovered(shown);
    // The frame counts too, as the title bar takes screen space as well.
    EXPECT_LE(dialog.frameGeometry().width(), 1366);
    EXPECT_LE(dialog.frameGeometry().height(), 768);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
}

// The longest outcome text the login dialog's status line shows.
QString longestLoginStatus(Language language) {
    return localized(
        language,
        QStringLiteral("This account free test time has run out, please register normal account"),
        QStringLiteral("此帐户免费测试时间已经用完，请注册正式帐户"));
}

struct DialogCase {
    const char* what;
    // Builds the dialog in the context's language and returns it already shown, as shownControls()
    // needs it.
    std::function<std::unique_ptr<QDialog>(ClientContext&, const ConnectionState&)> open;
};

const DialogCase kDialogs[] = {
    {"login",
     [](ClientContext& context, const ConnectionState&) -> std::unique_ptr<QDialog> {
         auto login = std::make_unique<LoginDialog>(context, nullptr);
         // The list starts at 0 and the languages at 1, so English, 2, is entry 1.
         login->languageCombo->setCurrentIndex(static_cast<int>(context.ui.language) - 1);
         login->languageChanged();
         login->show();
         // Set last, so that neither the language change nor the showing can put a shorter text in
         // its place.
         login->welcomeLabel->setText(longestLoginStatus(context.ui.language));
         return login;
     }},
    {"registration",
     [](ClientContext& context, const ConnectionState& connection) -> std::unique_ptr<QDialog> {
         // An empty URL will do, because these dialogs are only measured and never submitted.
         auto dialog = std::make_unique<RegistrationDialog>(context, QString(), connection,
                                                            [] { return QString(); });
         dialog->show();
         return dialog;
     }},
    {"password change",
     [](ClientContext& context, const ConnectionState&) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<PasswordChangeDialog>(context, QString());
         dialog->show();
         return dialog;
     }},
    {"update prompt",
     [](ClientContext& context, const ConnectionState&) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<UpdatePrompt>(context, QString());
         dialog->show();
         return dialog;
     }},
};

TEST(AccountDialogsAtLargeFonts, NothingCoveredNothingCutAndTheScreenHoldsThem) {
    // Three sizes, three languages and four dialogs make 36 combinations, each with a context of
    // its own.
    for (const int points : {9, 12, 14}) {
        const ApplicationFontSize font(points);
        for (const Language language :
             {Language::Simplified, Language::English, Language::Traditional}) {
            for (const DialogCase& c : kDialogs) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 pt in language %3")
                                 .arg(QString::fromLatin1(c.what))
                                 .arg(points)
                                 .arg(static_cast<int>(language))
                                 .toStdString());
                ClientContext context;
                context.ui.language = language;
                const ConnectionState connection;
                // Declared after the context and the connection it was opened with, so it is
                // destroyed before them.
                const std::unique_ptr<QDialog> dialog = c.open(context, connection);
                expectFitsTheFont(*dialog);
            }
        }
    }
}

// On a real display with the desktop's fonts (CJK glyphs from the fallback font): the login
// dialog at 12 pt in Traditional Chinese fits, and is photographed when VEMO_SCREENSHOTS names
// a folder.
TEST(AccountDialogsAtLargeFonts, LoginDialogFitsOnARealDisplay) {
    VEMO_RUN_UNDER_X();
    const ApplicationFontSize font(12);
    ClientContext context;
    context.ui.language = Language::Traditional;
    LoginDialog login(context, nullptr);
    // Entry 2 is Traditional Chinese, the same language the context was given.
    login.languageCombo->setCurrentIndex(2);
    login.languageChanged();
    login.show();
    // On a real display a window appears some time after show(), and its final size and a usable
    // picture exist only then.
    ASSERT_TRUE(waitUntil([&] {
        return login.windowHandle() && login.windowHandle()->isExposed();
    })) << "the dialog never came on screen";
    expectFitsTheFont(login);
    const QString shots = qEnvironmentVariable("VEMO_SCREENSHOTS");
    // An unset variable reads as empty, and no picture is taken.
    if (!shots.isEmpty()) {
        EXPECT_TRUE(login.grab().save(shots + QStringLiteral("/login-12pt-zh-tw.png")));
    }
}

// The red texts keep their hue and read at 4.5:1 on the window, light or dark.
TEST(AccountDialogsRedTexts, ReadOnLightAndDarkPalettes) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    // Put back by the last line of the test. The checks in between are all EXPECT, since a failed
    // ASSERT would skip that line and leave the palette to the tests that follow.
    const QPalette saved = QApplication::palette();
    for (const QPalette& palette : {light, dark}) {
        // Set before the dialogs are built, so that they choose their red against this background.
        QApplication::setPalette(palette);
        ClientContext context;
        const ConnectionState connection;
        LoginDialog login(context, nullptr);
        RegistrationDialog registration(context, QString(), connection, [] { return QString(); });
        UpdatePrompt prompt(context, QString());
        for (QLabel* red :
             {login.welcomeLabel, registration.contactRequiredNote, prompt.messageLabel}) {
            SCOPED_TRACE(red->objectName().toStdString() +
                         (palette.color(QPalette::Window) == Qt::white ? " on white" : " on dark"));
            // Text and background both come from the label's own palette, so a colour set on the
            // label itself is what gets measured.
            const QColor text = red->palette().color(QPalette::WindowText);
            EXPECT_GE(contrastRatio(text, red->palette().color(QPalette::Window)), 4.5);
            // Hue 0 is red. Black, white and grey have no hue and give -1, so a text made readable
            // by dropping its colour fails here.
            EXPECT_EQ(text.hslHue(), 0) << "still red";
        }
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace vemo::test
