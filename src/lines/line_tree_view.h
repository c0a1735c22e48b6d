#pragma once
// The line tree `vt1` as the user works it: header clicks sort, a click picks the line in the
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

class LineTreeView : public QObject {
    Q_OBJECT
  public:
    struct Controls {
        QTreeView* vt1 = nullptr;
        QComboBox* IPAddrTxt = nullptr;
        QLabel* linelabel = nullptr;
        QAction* N17 = nullptr;  // "单个测速"
        QAction* N18 = nullptr;  // "启动连接"
        QAction* N19 = nullptr;  // "复制线路名称"
    };
    // Commands of other subsystems; an empty one does nothing.
    struct Commands {
        std::function<void()> connect;         // btn_connClick
        std::function<void()> singletest;      // cesuClick
        std::function<void()> showpoolstatus;  // after every header sort
    };

    // Installs model into vt1 (the view keeps the model; both live as long as vt1).
    LineTreeView(const Controls& controls, LineTreeModel* model);

    Commands commands;

    LineTreeModel* model() const { return model_; }

    void vt1HeaderClick(int column);
    void vt1Click();
    void vt1DblClick() { vt1Click(); }
    void vt1KeyPress(int key);
    void N17Click();
    void N18Click();
    void N19Click();
    // linelabel := "当前节点：" / "Line:" and the line combo's text.
    void showlinelabel();
    // Gives the first row the focus (nothing when the tree is empty).
    void focusfirstnode();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUpView();
    void connectSignals();

    Controls c_;
    LineTreeModel* model_;
    // Compared by address only: events reach the filter while vt1 is being destroyed.
    const QObject* viewport_ = nullptr;
};

}  // namespace vemo
