#pragma once
// Prompt seam: message boxes, yes/no questions and tray balloons. The product shows Qt
// dialogs; tests script the answers and read what was shown.

#include <QList>
#include <QString>

class QWidget;

namespace vemo::platform {

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButton { Ok, Cancel, Yes, No };

class Prompts {
  public:
    virtual ~Prompts() = default;
    // Shows text as plain text; returns the button chosen (the first button when dismissed).
    virtual PromptButton message(QWidget* parent, PromptIcon icon, const QString& caption,
                                 const QString& text,
                                 const QList<PromptButton>& buttons = {PromptButton::Ok}) = 0;
    virtual void balloon(const QString& title, const QString& text, PromptIcon icon,
                         int timeoutMs) = 0;
};

}  // namespace vemo::platform
