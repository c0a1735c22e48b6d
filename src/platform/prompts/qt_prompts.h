#pragma once
// Prompts of the running program: Qt message boxes (plain text) and balloons of the tray icon.

#include <QPointer>

#include "platform/prompts/prompts.h"
#include "platform/tray/tray.h"

namespace vemo::platform {

class QtPrompts : public Prompts {
  public:
    PromptButton message(QWidget* parent, PromptIcon icon, const QString& caption,
                         const QString& text, const QList<PromptButton>& buttons) override;
    void balloon(const QString& title, const QString& text, PromptIcon icon,
                 int timeoutMs) override;

    // Balloons go to this tray icon; without one they are dropped.
    void setTray(Tray* tray) { tray_ = tray; }

  private:
    QPointer<Tray> tray_;
};

}  // namespace vemo::platform
