/*
 * Stands in for the user in tests: a message is recorded, then answered at once from the queued
 * answers, with no window shown. Balloons go into the same list, so its order is the order of the
 * calls, but they use up no answer.
 */
#include "support/scripted_prompts.h"

#include <QStringList>

namespace vemo::test {

platform::PromptButton ScriptedPrompts::message(QWidget*, platform::PromptIcon icon,
                                                const QString& caption, const QString& text,
                                                const QList<platform::PromptButton>& buttons) {
    shown_.append({ShownPrompt::Kind::Message, icon, caption, text, buttons, 0});
    if (!answers_.empty()) {
        const platform::PromptButton chosen = answers_.front();
        answers_.pop_front();
        return chosen;
    }
    // A message passed no buttons has no first one to give, so it gets Ok.
    return buttons.isEmpty() ? platform::PromptButton::Ok : buttons.first();
}

void ScriptedPrompts::balloon(const QString& title, const QString& text, platform::PromptIcon icon,
                              int timeoutMs) {
    shown_.append({ShownPrompt::Kind::Balloon, icon, title, text, {}, timeoutMs});
}

QStringList ScriptedPrompts::texts() const {
    QStringList result;
    for (const ShownPrompt& prompt : shown_) result.append(prompt.text);
    return result;
}

}  // namespace vemo::test
