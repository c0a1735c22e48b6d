#include "support/recording_connection_view.h"

#include <utility>

#include "lines/line_catalogue.h"
#include "lines/line_store.h"
#include "platform/prompts/prompts.h"

namespace vemo::test {

RecordingConnectionView::RecordingConnectionView(const LineCatalogue& lines,
                                                 platform::Prompts* prompts, QString caption)
    : lines_(lines), prompts_(prompts), caption_(std::move(caption)) {
    // The window's own start: PPTP off, L2TP on, no strong encryption.
    chosen_.protocol = platform::TunnelProtocol::L2tp;
}

void RecordingConnectionView::choose(const LineChoice& choice) {
    if (choice.area != chosen_.area) shown_.reset();
    chosen_ = choice;
}

bool RecordingConnectionView::chooseLine(const QString& name) {
    if (!lines_.store) return false;
    for (const QString& area : lines_.store->sectionNames()) {
        if (!areaLines(area).contains(name)) continue;
        LineChoice choice = chosen_;
        choice.area = area;
        choice.line = name;
        choose(choice);
        return true;
    }
    return false;
}

void RecordingConnectionView::chooseArea(const QString& area) {
    LineChoice choice = chosen_;
    choice.area = area;
    choice.line.clear();
    choose(choice);
}

void RecordingConnectionView::showLines(const QStringList& names) {
    shown_ = names;
}

QStringList RecordingConnectionView::shownLines() const {
    return shown_ ? *shown_ : areaLines(chosen_.area);
}

QStringList RecordingConnectionView::areaLines(const QString& area) const {
    return lines_.store ? lines_.store->keys(area) : QStringList();
}

void RecordingConnectionView::showLook(ConnectionLook look) {
    looks_ << look;
    // As the window's connect button: the dialing look locks it, the idle and failed looks
    // unlock it, the connected look leaves it as it was.
    if (look == ConnectionLook::Dialing) connectLocked_ = true;
    if (look == ConnectionLook::Idle || look == ConnectionLook::Failed ||
        look == ConnectionLook::FailedWithEncryption)
        connectLocked_ = false;
}

std::optional<ConnectionLook> RecordingConnectionView::look() const {
    if (looks_.isEmpty()) return std::nullopt;
    return looks_.last();
}

void RecordingConnectionView::showChosenLine(const LineChoice& choice) {
    // The window selects the row of that name and picks it in the area's line box, which
    // holds the area's lines only (a search result outside the area leaves the box empty).
    if (shownLines().contains(choice.line)) selected_ = choice.line;
    chosen_.line = areaLines(chosen_.area).contains(choice.line) ? choice.line : QString();
}

void RecordingConnectionView::tell(platform::PromptIcon icon, const QString& text) {
    told_ << text;
    if (prompts_) prompts_->message(nullptr, icon, caption_, text);
}

}  // namespace vemo::test
