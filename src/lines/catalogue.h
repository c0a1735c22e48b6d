#pragma once
// The catalogue of the main window: the area combo, the line combo, the line-name search, the
// tree fills, the restore of the last area and line, and the refresh of the line list.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "platform/prompts/prompts.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vemo {

struct AccountSession;
struct ClientContext;
struct LineCatalogue;
class LineStore;
class LineTreeModel;
class LineTreeView;

class Catalogue : public QObject {
    Q_OBJECT
  public:
    struct Controls {
        QWidget* window = nullptr;  // owner of the message boxes
        QComboBox* areaCombo = nullptr;
        QComboBox* lineCombo = nullptr;
        QLineEdit* lineNameEdit = nullptr;
        QPushButton* lineSearchButton = nullptr;
        QAction* refreshLinesAction = nullptr;  // "刷新线路"
    };
    enum class Fill { Refused, NoEntries, Filled, Broken };

    // Shows lines's list; a refresh asks session's account server for session's user's list
    // and replaces it.
    Catalogue(const ClientContext& context, const AccountSession& session, LineCatalogue& lines,
              const Controls& controls, LineTreeView* tree, QObject* parent = nullptr);

    // First show: the lists and the tree, the last area and line restored.
    void openCatalogue();
    // Areas into the area combo, then the saved area and line; false when the saved indexes
    // select nothing (the combos keep what was done up to that point).
    bool loadAreas();
    // The fallback of a failed restore: the first area and its first line.
    void selectFirstArea();
    // Fills the tree with the restored area, focuses its first node and shows the line label.
    void openFirstNode();
    // The search's variant of loadAreas: the area saved by the search, no registry.
    bool reloadAreas();

    Fill fillLineTree(const QString& area, const QString& filter, bool quiet = false);
    void areaChanged();
    void areaChangedWithFilter();
    void openAreaBarItem(const QString& caption);
    void openAreaBarItemWithFilter(const QString& caption);
    void refreshLines();
    void searchLineName();

    int searchAreaIndex() const { return searchareaindex_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const LineStore& store() const;
    void setAreas();
    void setLines(const QString& area);
    void setLineItems(const QStringList& keys);
    // The fill and the area's keys, so a caller showing both reads the area once.
    struct AreaFill {
        Fill fill = Fill::NoEntries;
        QStringList keys;
    };
    AreaFill fillArea(const QString& area, const QString& filter, bool quiet);
    bool restoreSavedChoice();
    Fill changeArea(const QString& filter);
    void showMessage(platform::PromptIcon icon, const QString& text) const;

    const ClientContext& context_;
    const AccountSession& session_;
    LineCatalogue& lines_;
    Controls c_;
    LineTreeView* tree_;
    LineTreeModel* model_;
    // The area of the bar item opened on first show; none before the first load.
    std::optional<QString> openedArea_;
    int searchareaindex_ = 0;
};

}  // namespace vemo
