/*
 * Picks the text for the chosen interface language and puts it on the widgets. A caption table is
 * walked row by row: the control is looked up by object name, the row's caption is chosen for the
 * language, and the setter suited to the control's type is called. Column captions are also
 * remembered on the view itself, because its model may be missing or replaced; applyColumnCaptions
 * has to run after a model is installed to write them into it.
 */
#include "core/localization.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QVariant>
#include <algorithm>

#include "platform/chinese/chinese.h"

namespace vemo {

namespace {

// The dynamic property that holds a view's captions as a string list indexed by column.
const char kColumnCaptions[] = "vemoColumnCaptions";

const QString kEnglishTitle = QStringLiteral("Vemo IP Client v8.1");
const QString kChineseTitle = QStringLiteral("塔沃加速器 v8.1");

constexpr CaptionRow kLoginCaptions[] = {
    {"sLabel1", -1, u"UserName:", u"用户名:", nullptr},
    {"sLabel2", -1, u"Password:", u"密  码:", nullptr},
    {"sLabel3", -1, u"Language:", u"语  言:", nullptr},
    {"chkpass", -1, u"save pass", u"记住密码", nullptr},
    {"sButton1", -1, u"Register", u"帐户注册", nullptr},
    {"sButton2", -1, u"Top Up", u"帐户充值", nullptr},
    {"sButton3", -1, u"Service QQ", u"客服QQ", nullptr},
    {"sButton4", -1, u"Service Ali", u"连接旺旺", nullptr},
    {"btn_login", -1, u"Login", u"登  录", nullptr},
    {"btn_exit", -1, u"Cancel", u"关  闭", nullptr},
    {"Label3", -1, u"Welcome to use Vemo IP Client v8.1", u"欢迎使用塔沃加速器 v8.1",
     u"塔沃加速器 v8.1"},
    {"sGroupBox1", -1, u"Login", u"登录", nullptr},
};

// The captions of the window's menu commands are kept with the commands (app/window_commands).
constexpr CaptionRow kMainCaptions[] = {
    {"sLabel2", -1, u"Area:", u"地区:", nullptr},
    {"sLabel3", -1, u"Line:", u"线路:", nullptr},
    {"sLabel4", -1, u"Protocol:", u"协议:", nullptr},
    {"sCheckBox1", -1, u"128bit Encryption", u"增强加密", nullptr},
    {"sLabel5", -1, u"Mode:", u"模式:", nullptr},
    {"routetype", -1, u"global", u"全局加速", nullptr},
    {"btn_speed", -1, u"Bat Speed", u"批量测速", nullptr},
    {"cesu", -1, u"Speed test", u"单个测速", nullptr},
    {"statuslabel", -1, u"Disconnected", u"未连接", nullptr},
    {"protocollabel", -1, u"protocol: PPTP", u"协议: PPTP", nullptr},
    {"vt1", 0, u"Line name", u"线路名称", nullptr},
    {"vt1", 1, u"Delay(ms)", u"延时(ms)", nullptr},
    {"vt1", 2, u"Online rate", u"在线率", nullptr},
    {"vt1", 3, u"L2TP", u"L2TP", nullptr},
    {"N2", -1, u"User Management", u"用户管理", nullptr},
    {"H1", -1, u"FAQ", u"常见问题", nullptr},
    {"O1", -1, u"Refresh line", u"刷新线路", nullptr},
    {"btn_conn", -1, u"Connect", u"连 接", u"启 动"},
    {"btn_disconn", -1, u"Disconnect", u"断 开", nullptr},
    {"linenamesearch", -1, u"Search", u"搜索", nullptr},
};

// Searches the window's own objects: other windows parented to it (dialogs) have controls of
// the same names and are skipped; popup menus belong to the window.
QObject* findControl(QObject* root, const QString& name) {
    // Direct children are compared before any of them is descended into, so a match at this level
    // wins over a deeper one of the same name.
    for (QObject* child : root->children()) {
        if (child->objectName() == name) return child;
    }
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget)) continue;
        if (QObject* found = findControl(child, name)) return found;
    }
    return nullptr;
}

void setColumnCaption(QAbstractItemView* view, int column, const QString& text) {
    // The list is padded with empty strings up to the column: captioning column 2 first gives "",
    // "" and the text.
    QStringList captions = view->property(kColumnCaptions).toStringList();
    while (captions.size() <= column) captions.append(QString());
    captions[column] = text;
    view->setProperty(kColumnCaptions, captions);
    // Without a model the caption stays in the property until applyColumnCaptions copies it over.
    if (view->model()) view->model()->setHeaderData(column, Qt::Horizontal, text);
}

void setComboText(QComboBox* combo, const QString& text) {
    // setItemText does nothing on an empty box, so the text becomes its first item instead.
    if (combo->count() == 0) {
        combo->addItem(text);
        return;
    }
    // With no current item the index is -1; the text then goes to item 0.
    combo->setItemText(std::max(combo->currentIndex(), 0), text);
}

}  // namespace

QString localized(Language language, const QString& en, const QString& zh) {
    switch (language) {
        case Language::English:
            return en;
        case Language::Traditional:
            return platform::simpToTrad(zh);
        // Simplified and Unchosen both end here, so texts are readable before a language is
        // chosen.
        default:
            return zh;
    }
}

QString scriptSuffix(Language language) {
    switch (language) {
        case Language::English:
            return QStringLiteral("_en");
        case Language::Traditional:
            return QStringLiteral("_tw");
        default:
            return {};
    }
}

QString titleForLanguage(Language language) {
    switch (language) {
        case Language::English:
            return kEnglishTitle;
        case Language::Traditional:
            return platform::simpToTrad(kChineseTitle);
        default:
            return kChineseTitle;
    }
}

// The span refers to a table with static storage, so callers may keep it.
std::span<const CaptionRow> loginCaptions() {
    return kLoginCaptions;
}
std::span<const CaptionRow> mainCaptions() {
    return kMainCaptions;
}

QString captionFor(const CaptionRow& row, Language language) {
    switch (language) {
        case Language::English:
            return QString::fromUtf16(row.en);
        case Language::Traditional:
            // A row's own Traditional wording is stored in Simplified characters and converted
            // like the rest: btn_conn shows the converted form of its last column, not of its zh
            // text.
            return platform::simpToTrad(QString::fromUtf16(row.trad ? row.trad : row.zh));
        default:
            return QString::fromUtf16(row.zh);
    }
}

void applyCaptions(QObject* root, std::span<const CaptionRow> table, Language language) {
    // Returning here, rather than relying on captionFor, is what keeps the designed captions:
    // captionFor would answer Unchosen with the Chinese text.
    if (language == Language::Unchosen) return;
    for (const CaptionRow& row : table) {
        // A row whose control is not found below root is skipped without notice, so a renamed
        // control silently keeps its old caption.
        if (QObject* control = findControl(root, QString::fromLatin1(row.control)))
            setCaption(control, row.column, captionFor(row, language));
    }
}

void setCaption(QObject* control, int column, const QString& text) {
    // A column row never falls through to the setters below: on a control that is not an item view
    // it changes nothing.
    if (column >= 0) {
        if (auto* view = qobject_cast<QAbstractItemView*>(control))
            setColumnCaption(view, column, text);
        return;
    }
    // The types tested here do not derive from one another, so the order of the tests is free. A
    // control of any other type is left as it is.
    if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(text);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        setComboText(combo, text);
    }
}

void applyColumnCaptions(QAbstractItemView* view) {
    // The captions stay on the view, so a call before the model is installed loses nothing; call
    // again afterwards.
    if (!view->model()) return;
    const QStringList captions = view->property(kColumnCaptions).toStringList();
    for (int column = 0; column < captions.size(); ++column)
        view->model()->setHeaderData(column, Qt::Horizontal, captions[column]);
    // Before the view is polished its font is not final; its window widens it then.
    if (view->testAttribute(Qt::WA_WState_Polished)) widenColumnsToCaptions(view);
}

void widenColumnsToCaptions(QAbstractItemView* view) {
    // Only tree views are widened; other item views, and trees without a model, are left alone.
    auto* tree = qobject_cast<QTreeView*>(view);
    if (!tree || !tree->model()) return;
    // A column as wide as its caption (and the sort mark) needs, at least.
    QHeaderView* header = tree->header();
    // The number of remembered captions bounds the loop, so columns after the last captioned one
    // keep their width.
    const int columns = static_cast<int>(view->property(kColumnCaptions).toStringList().size());
    // Widths only grow: a section of 80 with a hint of 120 becomes 120, while one of 200 stays
    // 200, which preserves a wider column.
    for (int column = 0; column < columns; ++column)
        header->resizeSection(
            column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
}

}  // namespace vemo
