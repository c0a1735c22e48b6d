#pragma once
// The line tree `lineTree` as the user works it: header clicks sort, a click picks the line in the
// line combo and the line label, Enter connects, and the line menu tests, connects or copies.

#include <QObject>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QModelIndex;
class QTreeView;

namespace vemo {

class LineTreeModel;
struct InterfaceLanguage;

// Fits the line tree's columns into its viewport, so that every column shows without scrolling
// sideways: the delay and online-rate columns keep their designed widths, the name column its
// designed width as far as there is room, each at least as wide as its caption needs, and the
// L2TP column takes the rest. Returns how many pixels the viewport lacks for the captions to
// fit (0 when they do). fontFinal false keeps the designed widths whatever the captions need.
int fitLineColumns(QTreeView* tree, bool fontFinal = true);

class LineTreeView : public QObject {
    Q_OBJECT
  public:
    struct Controls {
        QTreeView* lineTree = nullptr;
        QComboBox* lineCombo = nullptr;
        QLabel* lineLabel = nullptr;
        QAction* lineSpeedTestAction = nullptr;  // "单个测速"
        QAction* lineConnectAction = nullptr;    // "启动连接"
        QAction* copyLineNameAction = nullptr;   // "复制线路名称"
    };
    // Commands of other subsystems; an empty one does nothing.
    struct Commands {
        std::function<void()> connect;         // connectLine
        std::function<void()> singleTest;      // startSingleTest
        std::function<void()> showPoolStatus;  // after every header sort
    };

    // Installs model into lineTree (the view keeps the model; both live as long as lineTree).
    // The line label's words follow ui's language.
    LineTreeView(const InterfaceLanguage& ui, const Controls& controls, LineTreeModel* model);

    Commands commands;

    LineTreeModel* model() const { return model_; }

    void lineTreeHeaderClicked(int column);
    void lineTreeClicked();
    void lineTreeDoubleClicked() { lineTreeClicked(); }
    void lineTreeKeyPressed(int key);
    void speedTestLine();
    void connectFromLineMenu();
    void copyLineName();
    // lineLabel := "当前节点：" / "Line:" and the line combo's text.
    void showLineLabel();
    // Gives the first row the focus (nothing when the tree is empty).
    void focusFirstNode();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUpView();
    void connectSignals();

    const InterfaceLanguage& ui_;
    Controls c_;
    LineTreeModel* model_;
    // Compared by address only: events reach the filter while lineTree is being destroyed.
    const QObject* viewport_ = nullptr;
};

}  // namespace vemo
