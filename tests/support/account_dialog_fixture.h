// The account dialogs over the suite's demo service: prompts are scripted and read back, and
// every box the dialogs show must be a warning captioned with the application title.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "account/account_form_dialog.h"
#include "core/localization.h"
#include "demo_form.h"
#include "support/protocol_fixture.h"
#include "support/scripted_prompts.h"

namespace vemo::test {

class AccountDialogTest : public ProtocolTest {
  protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        if (HasFatalFailure()) return;
        context.env.prompts = &prompts;
        context.ui.title = kTitle;
    }

    // The texts of the boxes shown since the last call, each checked to be a titled warning.
    QStringList takeWarnings() {
        QStringList texts;
        for (const ShownPrompt& shown : prompts.shown()) {
            EXPECT_EQ(shown.kind, ShownPrompt::Kind::Message);
            EXPECT_EQ(shown.icon, platform::PromptIcon::Warning) << shown.text.toStdString();
            EXPECT_EQ(shown.caption, kTitle);
            texts.append(shown.text);
        }
        prompts.clear();
        return texts;
    }

    // A user name the demo service has not seen in this run.
    static QString freshUserName(const char* prefix) {
        static int counter = 0;
        return QString::fromLatin1(prefix) + QString::number(QDateTime::currentMSecsSinceEpoch()) +
               QString::number(++counter);
    }

    // The fields of the one request the demo received, read in the order the script expects;
    // empty when the body does not carry them in that order.
    QStringList postedFields(const QStringList& names) {
        const RecordedRequest r = onlyRequest();
        return demo::readOrderedForm(r.body, names).value_or(QStringList{});
    }

    static QString focusedName(const QWidget& dialog) {
        return dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    }

    // Submits from a neutral focus, so a focus move of the procedure shows.
    static void submit(AccountFormDialog& dialog) {
        dialog.cancelButton->setFocus();
        dialog.submitButton->click();
    }

    // A check refused the entries: its one warning, the focus on focus ("" where it was), the
    // dialog still open and nothing sent.
    void expectRefusedLocally(const QWidget& dialog, const char* message, const char* focus,
                              const char* what) {
        EXPECT_EQ(takeWarnings(), QStringList{QString::fromUtf8(message)}) << what;
        EXPECT_EQ(focusedName(dialog), QString::fromLatin1(focus)) << what;
        EXPECT_TRUE(dialog.isVisible()) << what;
        EXPECT_TRUE(demo().requests().empty()) << what;
    }

    static inline const QString kTitle = QStringLiteral("塔沃加速器 v8.1");
    ScriptedPrompts prompts;
};

}  // namespace vemo::test
