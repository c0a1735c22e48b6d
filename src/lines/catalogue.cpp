/*
 * Keeps the area combo, the line combo and the line tree in step with the current line list.
 * Opening, refreshing and searching first refill the area combo and choose an area, from the
 * registry or from the index the search remembered. Choosing an area then runs through changeArea
 * and fillArea, which fills the tree and returns the keys for the line combo. Setting a combo's
 * index in code does not emit activated, so those paths call the fill themselves. Tree fills are
 * refused while the batch test runs.
 */
#include "lines/catalogue.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

#include "account/account_session.h"
#include "core/blocking_call.h"
#include "core/client_context.h"
#include "core/localization.h"
#include "lines/line_catalogue.h"
#include "lines/line_fill.h"
#include "lines/line_list_download.h"
#include "lines/line_record.h"
#include "lines/line_store.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"
#include "lines/saved_choice.h"
#include "lines/stored_names.h"
#include "platform/prompts/prompts.h"
#include "platform/registry/registry.h"

namespace vemo {

namespace {

// The window's own restore makes the key where a fresh hive has none.
std::optional<int> savedIndex(platform::Registry* registry, const QString& name) {
    if (registry) registry->openKey(stored::machineRoot, stored::machineKey, true);
    return savedComboIndex(registry, name);
}

// Guards against an index kept from a different list: with 3 items, 0 to 2 pass, while -1 and 3 do
// not.
bool selects(const QComboBox* combo, int index) {
    return index >= 0 && index < combo->count();
}

}  // namespace

// The tree and both combos must exist, as they are used unchecked; the search button, name edit
// and refresh action may be null.
Catalogue::Catalogue(const ClientContext& context, const AccountSession& session,
                     LineCatalogue& lines, const Controls& controls, LineTreeView* tree,
                     QObject* parent)
    : QObject(parent),
      context_(context),
      session_(session),
      lines_(lines),
      c_(controls),
      tree_(tree),
      model_(tree->model()) {
    connect(c_.areaCombo, &QComboBox::activated, this, &Catalogue::areaChanged);
    if (c_.lineSearchButton)
        connect(c_.lineSearchButton, &QPushButton::clicked, this, &Catalogue::searchLineName);
    if (c_.lineNameEdit) c_.lineNameEdit->installEventFilter(this);
    if (c_.refreshLinesAction)
        connect(c_.refreshLinesAction, &QAction::triggered, this, &Catalogue::refreshLines);
}

// Stands in an empty store while there is no list, so callers need no null check. The reference
// belongs to the current list and should not be kept across a refresh, which replaces the store.
const LineStore& Catalogue::store() const {
    static const LineStore empty;
    return lines_.store ? *lines_.store : empty;
}

void Catalogue::showMessage(platform::PromptIcon icon, const QString& text) const {
    if (context_.env.prompts)
        context_.env.prompts->message(c_.window, icon, context_.ui.title, text);
}

void Catalogue::setAreas() {
    c_.areaCombo->clear();
    c_.areaCombo->addItems(store().sectionNames());
    // addItems makes the first area current in an empty combo; this undoes it, so that nothing is
    // selected until a restore or fallback decides.
    c_.areaCombo->setCurrentIndex(-1);
    c_.lineCombo->clear();
    const QStringList areas = store().sectionNames();
    // The first area is the default for the tree; a successful restore overwrites it.
    openedArea_ = areas.isEmpty() ? std::nullopt : std::optional<QString>(areas.first());
}

void Catalogue::setLines(const QString& area) {
    setLineItems(store().keys(area));
}

void Catalogue::setLineItems(const QStringList& keys) {
    // A list model takes the whole area in one reset; item by item, the largest accepted list
    // held the window for a noticeable time. The first line is current, as after addItems.
    if (auto* list = qobject_cast<QStringListModel*>(c_.lineCombo->model())) {
        list->setStringList(keys);
        c_.lineCombo->setCurrentIndex(keys.isEmpty() ? -1 : 0);
        return;
    }
    c_.lineCombo->clear();
    c_.lineCombo->addItems(keys);
}

bool Catalogue::restoreSavedChoice() {
    const std::optional<int> area = savedIndex(context_.env.registry, stored::lastArea);
    if (!area) return false;
    c_.areaCombo->setCurrentIndex(selects(c_.areaCombo, *area) ? *area : -1);
    setLines(c_.areaCombo->currentText());
    const std::optional<int> line = savedIndex(context_.env.registry, stored::lastLine);
    if (!line) return false;
    c_.lineCombo->setCurrentIndex(selects(c_.lineCombo, *line) ? *line : -1);
    if (!selects(c_.areaCombo, *area)) return false;
    openedArea_ = c_.areaCombo->itemText(*area);
    return true;
}

bool Catalogue::loadAreas() {
    setAreas();
    return restoreSavedChoice();
}

// Works from searchareaindex_ because setAreas drops the combo's own selection. An index of -1,
// when no area was selected, yields false and ends the search.
bool Catalogue::reloadAreas() {
    setAreas();
    const int index = searchareaindex_;
    c_.areaCombo->setCurrentIndex(selects(c_.areaCombo, index) ? index : -1);
    setLines(c_.areaCombo->currentText());
    if (!selects(c_.areaCombo, index)) return false;
    openedArea_ = c_.areaCombo->itemText(index);
    return true;
}

void Catalogue::selectFirstArea() {
    c_.areaCombo->setCurrentIndex(0);
    areaChanged();
}

// The fill is quiet, so a damaged line brings up no message box here.
void Catalogue::openFirstNode() {
    // The tree follows the restored area while the line combo keeps the restored line.
    if (openedArea_) fillLineTree(*openedArea_, QString(), true);
    tree_->focusFirstNode();
    tree_->showLineLabel();
}

void Catalogue::openCatalogue() {
    // After the fallback the tree is filled a second time, from openedArea_, which setAreas left
    // at the same first area.
    if (!loadAreas()) selectFirstArea();
    openFirstNode();
}

Catalogue::Fill Catalogue::fillLineTree(const QString& area, const QString& filter, bool quiet) {
    return fillArea(area, filter, quiet).fill;
}

Catalogue::AreaFill Catalogue::fillArea(const QString& area, const QString& filter, bool quiet) {
    // Tested before the model is cleared, so a refused fill leaves the tree and the records being
    // measured as they are.
    if (lines_.batchTesting) {
        showMessage(platform::PromptIcon::Information,
                    context_.ui.text(QStringLiteral("please close bat speed"),
                                     QStringLiteral("请先关闭测速")));
        return {Fill::Refused, {}};
    }
    model_->clear();
    LineFill lines =
        collectLines(store(), area, filter, {context_.env.service, context_.ui.language});
    if (!lines.hadEntries()) return {Fill::NoEntries, {}};
    // A damaged list still shows the records collected before the damaged line; only the result
    // and the message differ.
    model_->setRecords(std::move(lines.records));
    if (!lines.broken()) return {Fill::Filled, std::move(lines.keys)};
    if (!quiet)
        showMessage(
            platform::PromptIcon::Warning,
            context_.ui
                .text(QStringLiteral("The line \"%1\" in the server list is damaged (its L2TP "
                                     "field is not a number); the lines after it are not shown"),
                      QStringLiteral("服务器列表中的线路“%1”已损坏（L2TP 字段不是数字），"
                                     "其后的线路未显示"))
                .arg(*lines.brokenLine));
    return {Fill::Broken, std::move(lines.keys)};
}

// The line combo follows the tree only on a full fill and is emptied when the area has no entries.
// After Refused or Broken it keeps its items.
Catalogue::Fill Catalogue::changeArea(const QString& filter) {
    const AreaFill filled = fillArea(c_.areaCombo->currentText(), filter, false);
    if (filled.fill == Fill::NoEntries) c_.lineCombo->clear();
    if (filled.fill == Fill::Filled) {
        setLineItems(filled.keys);
        c_.lineCombo->setCurrentIndex(0);
    }
    return filled.fill;
}

void Catalogue::areaChanged() {
    // The tree was filled without a filter, so the old search text no longer applies. It stays
    // when the fill did not fully succeed.
    if (changeArea(QString()) == Fill::Filled && c_.lineNameEdit) c_.lineNameEdit->clear();
}

void Catalogue::areaChangedWithFilter() {
    changeArea(c_.lineNameEdit ? c_.lineNameEdit->text() : QString());
}

// Changes the tree only; both combos keep their selection.
void Catalogue::openAreaBarItem(const QString& caption) {
    openedArea_ = caption;
    fillLineTree(caption, QString());
}

void Catalogue::openAreaBarItemWithFilter(const QString& caption) {
    openedArea_ = caption;
    fillLineTree(caption, c_.lineNameEdit ? c_.lineNameEdit->text() : QString());
}

void Catalogue::refreshLines() {
    const DownloadedLineList downloaded = downloadLineList(LineListRequest::Refresh, session_,
                                                           session_.userName, context_.ui.language);
    const std::shared_ptr<LineStore>& fresh = downloaded.store;
    QCoreApplication::processEvents();
    // Both checks come before the store is replaced, so a rejected download leaves the list in use
    // untouched.
    if (fresh->oversized()) {
        showLineListTooLarge(context_, c_.window);
        return;
    }
    // No reply, or one without a single area (a captive portal's page): not a list, so the
    // current one stays rather than being emptied.
    if (fresh->isEmpty()) {
        showLineListUnavailable(context_, c_.window);
        return;
    }
    lines_.store = fresh;
    // A saved choice that fits the new list no more falls back to the first area.
    if (!loadAreas()) c_.areaCombo->setCurrentIndex(0);
    // Called directly, as setting the index emits no activated. A full fill also puts the line
    // combo on its first line, whichever line loadAreas restored.
    areaChanged();
}

void Catalogue::searchLineName() {
    // Must be read before reloadAreas, which clears the combo and selects this index again.
    searchareaindex_ = c_.areaCombo->currentIndex();
    if (!reloadAreas()) return;
    const QString filter = c_.lineNameEdit ? c_.lineNameEdit->text() : QString();
    // A damaged line ends the search; a fill refused during a batch test does not.
    if (changeArea(filter) == Fill::Broken || model_->size() == 0) return;
    // Selects the tree's first record by name; the size check above ensures there is one. A name
    // missing from the combo gives -1 and clears the selection.
    c_.lineCombo->setCurrentIndex(c_.lineCombo->findText(model_->record(0)->name));
}

bool Catalogue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.lineNameEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the keypad one. Returning true keeps the key press from
        // the edit itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            searchLineName();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vemo
