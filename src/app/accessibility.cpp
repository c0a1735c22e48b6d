#include "app/accessibility.h"

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <initializer_list>

#include "app/client_session.h"
#include "app/main_window.h"
#include "core/localization.h"
#include "settings/settings_dialog.h"

namespace vemo {

namespace {

// A name and a description for a control no caption names, in English and Simplified Chinese.
struct AccessibleText {
    const char* control;
    const char16_t* nameEn;
    const char16_t* nameZh;
    const char16_t* descriptionEn;
    const char16_t* descriptionZh;
};

constexpr AccessibleText kMainWindowTexts[] = {
    {"web1", u"Service announcements", u"服务公告", u"Read only", u"只读"},
    {"web2", u"News", u"新闻公告", u"Read only", u"只读"},
    {"linenametxt", u"Line name search", u"线路名称搜索",
     u"Type part of a line name, then choose Search", u"输入线路名称的一部分，然后点击搜索"},
    {"vt1", u"Lines", u"线路列表", u"The lines of the area with their delay and online rate",
     u"所选地区的线路及其延时和在线率"},
};

constexpr AccessibleText kSettingsTexts[] = {
    // A combo box's name is its value (the key); its group's title labels it.
    {"shortcutname", nullptr, nullptr, u"The key that changes the line by hand",
     u"手工换IP所用的按键"},
    {"acltime", nullptr, nullptr, u"In seconds", u"单位：秒"},
    {"redialtime", nullptr, nullptr, u"In seconds", u"单位：秒"},
    {"dnsiptxt", u"Custom DNS servers", u"手工设置的DNS服务器", u"Addresses separated by commas",
     u"以逗号分隔的地址"},
};

// Tab order: the line choice row by row, the connect buttons, then the right column.
constexpr const char* kMainWindowOrder[] = {
    "AreaTxt2",   "btn_speed", "IPAddrTxt",   "cesu",        "rb_pptp",        "rb_lp2p",
    "sCheckBox1", "btn_conn",  "btn_disconn", "linenametxt", "linenamesearch", "vt1"};

// Tab order: the left column's groups, the right column's, the DNS group, the buttons.
constexpr const char* kSettingsOrder[] = {
    "shortcutkeycheck", "shortcutname",  "shortcutdelcheck", "aclcheck",       "acltime",
    "acldelcheck",      "redialcheck",   "redialtime",       "stoplocalcheck", "taskmincheck",
    "sRadioButton1",    "sRadioButton2", "sRadioButton3",    "sRadioButton7",  "sRadioButton4",
    "sRadioButton5",    "sRadioButton6", "dnsiptxt",         "sButton1",       "sButton2"};

struct Buddy {
    const char* caption;
    const char* control;
};

constexpr Buddy kMainWindowBuddies[] = {{"sLabel2", "AreaTxt2"}, {"sLabel3", "IPAddrTxt"}};
constexpr Buddy kSettingsBuddies[] = {{"sLabel1", "acltime"}, {"sLabel3", "redialtime"}};

QWidget* control(const QWidget& root, const char* name) {
    return root.findChild<QWidget*>(QString::fromLatin1(name));
}

template <std::size_t N>
void chainInOrder(const QWidget& root, const char* const (&names)[N]) {
    QWidget* previous = nullptr;
    for (const char* name : names) {
        QWidget* next = control(root, name);
        if (!next) continue;
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

template <std::size_t N>
void setBuddies(const QWidget& root, const Buddy (&buddies)[N]) {
    for (const Buddy& buddy : buddies) {
        auto* caption = qobject_cast<QLabel*>(control(root, buddy.caption));
        QWidget* named = control(root, buddy.control);
        if (caption && named) caption->setBuddy(named);
    }
}

template <std::size_t N>
void nameControls(const QWidget& root, const AccessibleText (&texts)[N], Language language) {
    for (const AccessibleText& text : texts) {
        QWidget* named = control(root, text.control);
        if (!named) continue;
        if (text.nameEn)
            named->setAccessibleName(localized(language, QString::fromUtf16(text.nameEn),
                                               QString::fromUtf16(text.nameZh)));
        named->setAccessibleDescription(localized(language, QString::fromUtf16(text.descriptionEn),
                                                  QString::fromUtf16(text.descriptionZh)));
    }
}

// The controls the window carries but never shows sit beside the client area, out of sight:
// Tab must not stop in them.
void keepTabOffControlsOutOfSight(QWidget* area) {
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        const QRect inArea(widget->mapTo(area, QPoint(0, 0)), widget->size());
        if (!area->rect().intersects(inArea)) widget->setFocusPolicy(Qt::NoFocus);
    }
}

void nameMainWindowControls(MainWindow& frm) {
    nameControls(frm, kMainWindowTexts, frm.session().context.ui.language);
}

}  // namespace

void makeAccessible(MainWindow& frm) {
    keepTabOffControlsOutOfSight(frm.centralWidget());
    // The banners are read only and their links lead nowhere: Tab would only get lost in them.
    for (QWidget* banner : {control(frm, "web1"), control(frm, "web2")})
        if (banner) banner->setFocusPolicy(Qt::NoFocus);
    chainInOrder(frm, kMainWindowOrder);
    setBuddies(frm, kMainWindowBuddies);
    nameMainWindowControls(frm);
    const auto chosen = frm.hooks.languageChanged;
    frm.hooks.languageChanged = [&frm, chosen](Language language) {
        if (chosen) chosen(language);
        nameMainWindowControls(frm);
    };
}

void makeAccessible(SettingsDialog& dialog, Language language) {
    chainInOrder(dialog, kSettingsOrder);
    setBuddies(dialog, kSettingsBuddies);
    nameControls(dialog, kSettingsTexts, language);
}

}  // namespace vemo
