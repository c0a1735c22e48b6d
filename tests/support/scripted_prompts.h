#pragma once
// Prompts for tests: answers come from a queue, and every message and balloon is recorded.

#include <QList>
#include <QString>
#include <deque>

#include "platform/prompts/prompts.h"

namespace vemo::test {

struct ShownPrompt {
    enum class Kind { Message, Balloon };
    Kind kind = Kind::Message;
    platform::PromptIcon icon = platform::PromptIcon::None;
    QString caption;  // the balloon's title for a balloon
    QString text;
    QList<platform::PromptButton> buttons;
    int timeoutMs = 0;
};

class ScriptedPrompts : public platform::Prompts {
  public:
    // Queues the answer to the next message; without one a message gets its first button.
    void answer(platform::PromptButton button) { answers_.push_back(button); }

    platform::PromptButton message(QWidget* parent, platform::PromptIcon icon,
                                   const QString& caption, const QString& text,
                                   const QList<platform::PromptButton>& buttons) override;
    void balloon(const QString& title, const QString& text, platform::PromptIcon icon,
                 int timeoutMs) override;

    const QList<ShownPrompt>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

  private:
    std::deque<platform::PromptButton> answers_;
    QList<ShownPrompt> shown_;
};

}  // namespace vemo::test
