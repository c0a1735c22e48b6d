#pragma once
// A connection view without a window: it keeps what the engine shows (each field's text and
// highlight, the looks in their order, whether connect is locked, the tray hint, the
// minimizes) and holds the choice the test makes as the user would make it in the window: an
// area and a line of the catalogue, the protocol, the encryption, the selected row. The lines
// it lists are the chosen area's, or those the test shows (a search, a refill).

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "vpn/connection_view.h"

namespace vemo {
struct LineCatalogue;
namespace platform {
class Prompts;
}
}  // namespace vemo

namespace vemo::test {

class RecordingConnectionView : public ConnectionView {
  public:
    // lines: where the areas and their lines come from; prompts: where the messages the user
    // acknowledges go (nullptr: only kept here), under caption. Both outlive the view.
    RecordingConnectionView(const LineCatalogue& lines, platform::Prompts* prompts,
                            QString caption);

    // The user's choice: the area and line (the list then shows that area's lines), the
    // protocol and the encryption as given.
    void choose(const LineChoice& choice);
    // The line of that name in the first area holding it, keeping protocol and encryption;
    // false when no area holds it.
    bool chooseLine(const QString& name);
    // The area (no line of it yet), as the window's first show picks the first one.
    void chooseArea(const QString& area);
    // The list shows these names in this order until another area is chosen.
    void showLines(const QStringList& names);
    // The user selects that row of the list ("" for none).
    void select(const QString& name) { selected_ = name; }

    LineChoice chosenLine() const override { return chosen_; }
    QStringList shownLines() const override;
    QString selectedLine() const override { return selected_; }
    QString caption() const override { return caption_; }

    void showLook(ConnectionLook look) override;
    void lockConnect() override { connectLocked_ = true; }
    void showText(ConnectionField field, const QString& text) override { texts_[field] = text; }
    void setHighlighted(ConnectionField field, bool highlighted) override {
        highlighted_[field] = highlighted;
    }
    void showChosenLine(const LineChoice& choice) override;
    void askForLine() override { ++askedForLine_; }
    void focusLineList() override { ++lineListFocused_; }
    void tell(platform::PromptIcon icon, const QString& text) override;
    void showTrayHint(const QString& caption) override { trayHint_ = caption; }
    void minimizeToTray() override { ++minimized_; }

    QString text(ConnectionField field) const { return texts_.value(field); }
    bool highlighted(ConnectionField field) const { return highlighted_.value(field, false); }
    // The last look shown; none before the engine showed one.
    std::optional<ConnectionLook> look() const;
    const QList<ConnectionLook>& looks() const { return looks_; }
    // Connect is locked from the dial's start (or the dialing look) until a look unlocks it.
    bool connectLocked() const { return connectLocked_; }
    // The look shows the link up: the tray does too.
    bool showsConnected() const { return look() == ConnectionLook::Connected; }
    const QStringList& told() const { return told_; }
    QString trayHint() const { return trayHint_; }
    int minimizeCalls() const { return minimized_; }
    int askedForLine() const { return askedForLine_; }
    int lineListFocused() const { return lineListFocused_; }

  private:
    QStringList areaLines(const QString& area) const;

    const LineCatalogue& lines_;
    platform::Prompts* prompts_;
    QString caption_;
    LineChoice chosen_;
    std::optional<QStringList> shown_;  // set by the test; else the chosen area's lines
    QString selected_;
    QMap<ConnectionField, QString> texts_;
    QMap<ConnectionField, bool> highlighted_;
    QList<ConnectionLook> looks_;
    bool connectLocked_ = false;
    QStringList told_;
    QString trayHint_;
    int minimized_ = 0;
    int askedForLine_ = 0;
    int lineListFocused_ = 0;
};

}  // namespace vemo::test
