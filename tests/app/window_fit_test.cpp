// The main window and the settings dialog at the desktop fonts people use (9 pt without a theme,
// 10 pt KDE, 11 pt GNOME, 12 and 14 pt for larger text) and at the platform's default font, in
// the three languages: no control covers another, no caption is cut, the line tree shows every
// column without scrolling sideways, and the window fits a 1366 x 768 screen with its panel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTreeView>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "lines/line_tree_model.h"
#include "settings/settings_dialog.h"
#include "support/echo_scripted_icmp.h"
#include "support/line_records.h"
#include "support/settings_fixture.h"
#include "support/strip_texts.h"
#include "support/x_session.h"

namespace vemo {
namespace {

using test::SettingsSandbox;

// The smallest screen the client is used on, less what the desktop keeps for itself: a panel
// along one edge and the window manager's title bar and borders.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr int kPanelHeight = 40;
constexpr int kTitleBarHeight = 32;
constexpr int kBorder = 4;
constexpr QSize kLargestClientSize(kScreenWidth - 2 * kBorder,
                                   kScreenHeight - kPanelHeight - kTitleBarHeight - kBorder);

// The application's font at another point size while the object lives; 0 keeps the platform's.
class PointSize {
  public:
    explicit PointSize(int points) : saved_(QApplication::font()) {
        if (points <= 0) return;
        QFont font = saved_;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~PointSize() { QApplication::setFont(saved_); }
    PointSize(const PointSize&) = delete;
    PointSize& operator=(const PointSize&) = delete;

  private:
    QFont saved_;
};

// ---- what is checked ---------------------------------------------------------------------------

QString drawnCaption(QWidget* w) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
    // A lone "&" marks the mnemonic and takes no room; "&&" draws one.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Where the style draws w's caption.
QRect captionRoom(QWidget* w) {
    QStyleOptionButton option;
    option.initFrom(w);
    QStyle::SubElement element;
    if (auto* push = qobject_cast<QPushButton*>(w)) {
        option.text = push->text();
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        element = QStyle::SE_PushButtonContents;
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        option.text = check->text();
        element = QStyle::SE_CheckBoxContents;
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        option.text = radio->text();
        element = QStyle::SE_RadioButtonContents;
    } else {
        return w->contentsRect();
    }
    return w->style()->subElementRect(element, &option, w);
}

// The part of a control that covers what lies under it: a label only where it draws its text
// (a status strip label keeps room its neighbour's text may use), anything else all of it.
QRect covered(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return test::drawnText(label);
    return w->geometry();
}

std::string nameOf(const QWidget* w) {
    return w->objectName().toStdString();
}

// What shows of a container: its own rect inside the area.
QRect shownRoom(QWidget* container, QWidget* area) {
    return container->rect() & QRect(container->mapFrom(area, QPoint(0, 0)), area->size());
}

// Widgets that hold controls placed by coordinates: the client area, groups and plain panels.
QList<QWidget*> containers(QWidget* area) {
    QList<QWidget*> found{area};
    for (QWidget* w : area->findChildren<QWidget*>()) {
        const bool plainPanel = w->metaObject() == &QFrame::staticMetaObject;
        if ((qobject_cast<QGroupBox*>(w) || plainPanel) && w->isVisibleTo(area) &&
            !shownRoom(w, area).isEmpty())
            found.append(w);
    }
    return found;
}

// The shown controls of a container: those visible and inside what it shows (the main window
// keeps controls it never shows right of its client area).
QList<QWidget*> shownControls(QWidget* container) {
    QList<QWidget*> shown;
    for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->isWindow() && container->rect().intersects(w->geometry()))
            shown.append(w);
    return shown;
}

// The height of the field a combo box or line edit draws its text in.
int textFieldHeight(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        return w->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, w)
            .height();
    }
    auto* edit = qobject_cast<QLineEdit*>(w);
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, w);
    return w->style()->subElementRect(QStyle::SE_LineEditContents, &option, w).height();
}

void expectTextFieldTallEnough(QWidget* w) {
    if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QLineEdit*>(w)) return;
    EXPECT_LE(QFontMetrics(w->font()).height(), textFieldHeight(w))
        << nameOf(w) << " cuts its text at the bottom";
}

void expectCaptionFits(QWidget* w) {
    const QString text = drawnCaption(w);
    if (text.isEmpty()) return;
    SCOPED_TRACE(nameOf(w) + ": " + text.toStdString());
    const QFontMetrics metrics(w->font());
    const QRect room = qobject_cast<QGroupBox*>(w) ? w->contentsRect() : captionRoom(w);
    // A status strip label cuts a text too long for it short itself.
    const auto* elided = qobject_cast<ElidedLabel*>(w);
    if (!elided || !elided->elided()) {
        EXPECT_LE(metrics.horizontalAdvance(text), room.width());
    }
    EXPECT_LE(metrics.height(), room.height());
}

void expectControlsApart(QWidget* container, QWidget* area) {
    const QList<QWidget*> shown = shownControls(container);
    const QRect room = shownRoom(container, area);
    for (QWidget* w : shown) {
        const QRect g = w->geometry();
        // The status strip is designed to run under the area's bottom edge by its frame; its
        // labels are checked inside what shows of it.
        const bool plainPanel = w->metaObject() == &QFrame::staticMetaObject;
        EXPECT_TRUE(plainPanel || room.contains(g))
            << nameOf(w) << " cut off by " << nameOf(container) << " at " << g.x() << "," << g.y()
            << " " << g.width() << "x" << g.height();
        expectCaptionFits(w);
        expectTextFieldTallEnough(w);
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(covered(shown[i]).intersects(covered(shown[j])))
                << nameOf(shown[i]) << " and " << nameOf(shown[j]) << " overlap in "
                << nameOf(container);
}

void expectColumnsInView(QTreeView* tree) {
    SCOPED_TRACE(nameOf(tree));
    QHeaderView* header = tree->header();
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        total += header->sectionSize(column);
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
            << "column " << column << " cuts its caption";
    }
    EXPECT_LE(total, tree->viewport()->width()) << "the columns scroll sideways";
    EXPECT_LE(QFontMetrics(header->font()).height() + 2, header->height())
        << "the header cuts its captions";
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
}

void expectWindowFits(QWidget* window, QWidget* area) {
    EXPECT_LE(window->width(), kLargestClientSize.width());
    EXPECT_LE(window->height(), kLargestClientSize.height());
    for (QWidget* container : containers(area)) {
        SCOPED_TRACE(nameOf(container));
        expectControlsApart(container, area);
    }
    for (QTreeView* tree : area->findChildren<QTreeView*>())
        if (tree->isVisibleTo(window) && area->rect().intersects(tree->geometry()))
            expectColumnsInView(tree);
}

// ---- the windows -------------------------------------------------------------------------------

// A window under test, shown, with the area its controls are placed in.
struct Shown {
    std::shared_ptr<test::ScriptedIcmp> icmp;  // outlives the window that tests with it
    std::shared_ptr<QWidget> window;
    QWidget* area = nullptr;
};

// The main window wired as the client runs it, with more lines than the tree shows at once and
// the longest texts the status strip shows.
Shown mainWindow(SettingsSandbox& box) {
    auto frm = std::make_shared<MainWindow>(box.session);
    auto icmp = std::make_shared<test::ScriptedIcmp>();
    wireSubsystems(*frm, {*icmp});
    std::vector<std::shared_ptr<LineRecord>> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(test::makeLine(QStringLiteral("HK-Kowloon-%1 上海电信").arg(i),
                                       QStringLiteral("192.0.2.%1").arg(i + 1)));
    if (auto* model = qobject_cast<LineTreeModel*>(frm->lineTree->model()))
        model->setRecords(lines);
    frm->show();
    frm->showSignedIn(QStringLiteral("UserName：demo_account  monthly user, valid until "
                                     "2031-01-01"),
                      QStringLiteral("Disconnected"));
    frm->lineLabel->setText(QStringLiteral("Line:HK-Kowloon-03"));
    frm->localAddressLabel->setText(QStringLiteral("203.0.113.254"));
    frm->trafficLabel->setText(QStringLiteral("↑1023.9MB ↓1023.9MB 23:59:59"));
    QCoreApplication::processEvents();
    QWidget* area = frm->centralWidget();
    return {icmp, frm, area};
}

// The settings dialog with every group the service may offer.
Shown settingsDialog(SettingsSandbox& box) {
    box.account.lineChangeOffered = true;
    auto dialog = std::make_shared<SettingsDialog>(SettingsDialog::Layers{
        &box.context, &box.dns, &box.hotkey, &box.copy, &box.account, &box.connection});
    dialog->show();
    QCoreApplication::processEvents();
    return {nullptr, dialog, dialog.get()};
}

struct WindowKind {
    const char* name;
    Shown (*show)(SettingsSandbox&);
};

void PrintTo(const WindowKind& kind, std::ostream* os) {
    *os << kind.name;
}

const WindowKind kWindows[] = {{"MainWindow", mainWindow}, {"SettingsDialog", settingsDialog}};

using FitCase = std::tuple<int, int, WindowKind>;

class WindowFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFit, NothingCoversAnotherAndTheWindowFitsTheScreen) {
    const auto& [points, languageId, kind] = GetParam();
    PointSize font(points);
    SettingsSandbox box;
    box.context.ui.language = static_cast<Language>(languageId);
    const Shown shown = kind.show(box);
    expectWindowFits(shown.window.get(), shown.area);
}

std::string fitCaseName(const ::testing::TestParamInfo<FitCase>& info) {
    const auto& [points, languageId, kind] = info.param;
    static const char* const languages[] = {"", "Simplified", "English", "Traditional"};
    return std::string(kind.name) + "_" +
           (points > 0 ? std::to_string(points) + "pt" : std::string("DefaultFont")) + "_" +
           languages[languageId];
}

INSTANTIATE_TEST_SUITE_P(FontsLanguagesWindows, WindowFit,
                         ::testing::Combine(::testing::Values(0, 9, 10, 11, 12, 14),
                                            ::testing::Values(1, 2, 3),
                                            ::testing::ValuesIn(kWindows)),
                         fitCaseName);

// A language chosen while the window is up fits it again: the main window from the captions it
// already fitted, the settings dialog from its designed places, so that a shorter language gives
// the room a longer one took back.
TEST(WindowFitAfterALanguageChange, MainWindowFitsTheLongerCaptions) {
    PointSize font(12);
    SettingsSandbox box;
    box.context.ui.language = Language::Simplified;
    const Shown shown = mainWindow(box);
    box.context.ui.language = Language::English;
    static_cast<MainWindow*>(shown.window.get())->applyLanguage();
    QCoreApplication::processEvents();
    expectWindowFits(shown.window.get(), shown.area);
}

TEST(WindowFitAfterALanguageChange, SettingsDialogGivesTheRoomBack) {
    PointSize font(12);
    SettingsSandbox box;
    box.context.ui.language = Language::Simplified;
    const Shown shown = settingsDialog(box);
    const QSize simplified = shown.window->size();
    auto* dialog = static_cast<SettingsDialog*>(shown.window.get());
    box.context.ui.language = Language::English;
    dialog->prepareForShow();
    expectWindowFits(dialog, dialog);
    EXPECT_GT(dialog->width(), simplified.width()) << "English takes more room at 12 pt";
    box.context.ui.language = Language::Simplified;
    dialog->prepareForShow();
    expectWindowFits(dialog, dialog);
    EXPECT_EQ(dialog->size(), simplified);
    EXPECT_EQ(dialog->redialIntervalEdit->x(), dialog->redialIntervalLabel->geometry().right() + 3)
        << "the edit follows its shorter caption back";
}

// On a real display with the desktop's fonts (CJK glyphs from the fallback font): the settings
// dialog at 14 pt in English, its longest captions, fits; VEMO_SCREENSHOTS=folder keeps its
// picture.
TEST(WindowFitOnX, SettingsDialogAt14PointInEnglish) {
    VEMO_RUN_UNDER_X();
    PointSize font(14);
    SettingsSandbox box;
    box.context.ui.language = Language::English;
    const Shown shown = settingsDialog(box);
    ASSERT_TRUE(test::waitUntil([&] {
        return shown.window->windowHandle() && shown.window->windowHandle()->isExposed();
    })) << "the dialog never came on screen";
    expectWindowFits(shown.window.get(), shown.area);
    const QString shots = qEnvironmentVariable("VEMO_SCREENSHOTS");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(shown.window->grab().save(shots + QStringLiteral("/settings-14pt-en.png")));
    }
}

}  // namespace
}  // namespace vemo
