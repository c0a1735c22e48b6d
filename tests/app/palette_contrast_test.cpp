// Every text with a colour of its own reads at 4.5:1 on what it is drawn on, under a light and a
// dark Fusion palette, and after the desktop switches from one to the other while the window is
// open: the line tree after a batch latency test (every latency colour, the timeout grey, the
// focused row), the status strip connected, dropped, disconnected and after a failed dial, and
// the settings dialog locked while connected. VEMO_SCREENSHOTS=folder keeps a picture of the
// window after the batch test under the dark palette (main-window-dark.png).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/readable_colour.h"
#include "lines/line_colours.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"
#include "platform/dialer/dialer.h"
#include "settings/settings_dialog.h"
#include "support/demo_dial_fixture.h"
#include "support/line_records.h"
#include "support/main_window_fixture.h"

namespace vemo::test {
namespace {

QPalette lightPalette() {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// The dark Fusion palette desktops give through their Qt settings.
QPalette darkPalette() {
    QPalette dark(Qt::white, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x2A, 0x82, 0xDA));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        dark.setColor(QPalette::Disabled, role, QColor(0x7F, 0x7F, 0x7F));
    return dark;
}

struct PaletteCase {
    const char* name;
    QPalette (*shownIn)();
    // The palette the desktop switches to before each look; none: it stays.
    QPalette (*switchedTo)();
};

void PrintTo(const PaletteCase& c, std::ostream* out) {
    *out << c.name;
}

// The Fusion style and a palette on the application for one test; what was there before comes
// back afterwards.
class ApplicationLook {
  public:
    explicit ApplicationLook(const QPalette& palette)
        : styleBefore_(QApplication::style()->name()), paletteBefore_(QApplication::palette()) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        use(palette);
    }
    ~ApplicationLook() {
        QApplication::setStyle(QStyleFactory::create(styleBefore_));
        use(paletteBefore_);
    }
    ApplicationLook(const ApplicationLook&) = delete;
    ApplicationLook& operator=(const ApplicationLook&) = delete;

    // Widgets learn of the application's palette through events.
    static void use(const QPalette& palette) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
    }

  private:
    QString styleBefore_;
    QPalette paletteBefore_;
};

// A text drawn in a colour on a background, and where.
struct DrawnText {
    std::string where;
    QColor text;
    QColor background;
};

void expectReadable(const std::vector<DrawnText>& texts) {
    for (const DrawnText& t : texts)
        EXPECT_GE(contrastRatio(t.text, t.background), kReadableContrast)
            << t.where << ": " << t.text.name().toStdString() << " on "
            << t.background.name().toStdString();
}

// The colour group a widget is drawn with.
QPalette::ColorGroup drawnGroup(const QWidget* widget) {
    if (!widget->isEnabled()) return QPalette::Disabled;
    return widget->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
}

// What is behind a widget that paints no background of its own: the nearest ancestor that does.
QColor backgroundBehind(const QWidget* widget) {
    const QWidget* painter = widget;
    while (!painter->isWindow() && !painter->autoFillBackground())
        painter = painter->parentWidget();
    return painter->palette().color(drawnGroup(painter), painter->backgroundRole());
}

bool hasOwnTextColour(const QLabel* label) {
    const QWidget* parent = label->parentWidget();
    const QPalette::ColorGroup group = drawnGroup(label);
    return parent && label->palette().color(group, QPalette::WindowText) !=
                         parent->palette().color(group, QPalette::WindowText);
}

// Every label under root that shows a text in a colour of its own.
std::vector<DrawnText> colouredLabels(const QWidget* root) {
    std::vector<DrawnText> texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || !hasOwnTextColour(label)) continue;
        texts.push_back({label->objectName().toStdString(),
                         label->palette().color(drawnGroup(label), QPalette::WindowText),
                         backgroundBehind(label)});
    }
    return texts;
}

// Every cell of the tree: the model's text colour on the model's background, the tree's palette
// where the model gives none.
std::vector<DrawnText> treeCells(const QTreeView* tree) {
    std::vector<DrawnText> texts;
    const QAbstractItemModel* model = tree->model();
    const QPalette::ColorGroup group = drawnGroup(tree);
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QVariant text = index.data(Qt::ForegroundRole);
            const QVariant background = index.data(Qt::BackgroundRole);
            texts.push_back(
                {"row " + std::to_string(row) + " (" +
                     model->index(row, LineTreeModel::DelayColumn).data().toString().toStdString() +
                     ") column " + std::to_string(column),
                 text.isValid() ? text.value<QColor>()
                                : tree->palette().color(group, QPalette::Text),
                 background.isValid() ? background.value<QColor>()
                                      : tree->palette().color(group, QPalette::Base)});
        }
    return texts;
}

class PaletteContrast : public DemoDial, public ::testing::WithParamInterface<PaletteCase> {
  protected:
    void SetUp() override {
        // The window is built under the palette it is shown in.
        look_.emplace(GetParam().shownIn());
        DemoDial::SetUp();
    }
    void TearDown() override {
        DemoDial::TearDown();
        look_.reset();
    }

    // Checks what check() finds, under the palette switched to when the case switches, then
    // back under the palette the window is shown in for the next step.
    void atEachPalette(const char* moment, const std::function<void()>& check) {
        SCOPED_TRACE(moment);
        if (GetParam().switchedTo) ApplicationLook::use(GetParam().switchedTo());
        check();
        if (GetParam().switchedTo) ApplicationLook::use(GetParam().shownIn());
    }

    // The strip's labels read, and exactly the ones named have a colour of their own.
    void expectStrip(const char* moment, const std::vector<QLabel*>& coloured) {
        atEachPalette(moment, [&] {
            expectReadable(colouredLabels(frm.get()));
            for (QLabel* label :
                 {frm->statusLabel, frm->lineLabel, frm->localAddressLabel, frm->trafficLabel}) {
                const bool own =
                    std::find(coloured.begin(), coloured.end(), label) != coloured.end();
                EXPECT_EQ(hasOwnTextColour(label), own) << label->objectName().toStdString();
            }
        });
    }

    void connectAndWaitForTheLink() {
        frm->connectButton->click();
        clock.advance(2000);
    }

    std::optional<ApplicationLook> look_;
};

// A delay in every colour band, a line that never answers, a timeout and an unmeasured line.
struct TestedLine {
    const char* name;
    const char* ip;
    platform::EchoStatus status;
    int elapsedMs;
};

const TestedLine kTestedLines[] = {
    {"香港-九龙01", "10.9.0.1", platform::EchoStatus::Reply, 40},
    {"上海电信2", "10.9.0.2", platform::EchoStatus::Reply, 260},
    {"Tokyo-03", "10.9.0.3", platform::EchoStatus::Reply, 320},
    {"洛杉矶04", "10.9.0.4", platform::EchoStatus::Reply, 700},
    {"Frankfurt-05", "10.9.0.5", platform::EchoStatus::Timeout, 4000},
    {"新加坡06", "10.9.0.6", platform::EchoStatus::Reply, 90},
    {"首尔07", "10.9.0.7", platform::EchoStatus::Reply, 120},
};

TEST_P(PaletteContrast, TreeAfterABatchTest) {
    signIn();
    frm->show();
    LineTreeModel* model = built.lineTree->model();
    std::vector<std::shared_ptr<LineRecord>> records;
    for (const TestedLine& line : kTestedLines) {
        records.push_back(makeLine(QString::fromUtf8(line.name), QString::fromUtf8(line.ip)));
        icmp.script(QString::fromUtf8(line.ip), echoResult(line.status, line.elapsedMs));
    }
    model->setRecords(records);
    frm->batchTestButton->click();
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(records.begin(), records.end(),
                            [](const auto& r) { return r->delay == QLatin1String("NA"); });
    })) << "the batch test did not measure every line";
    frm->batchTestButton->click();
    ASSERT_TRUE(waitUntil([&] { return frm->poolStatusLabel->text() == "PNA/PNA"; }))
        << "the batch test did not stop";
    // A line the test timed out on and one not measured since the list came.
    model->updateLatency(records[5], QStringLiteral("超时"), 1);
    model->updateLatency(records[6], QStringLiteral("NA"), 0);
    model->resort();
    std::vector<QColor> rowColours;
    for (int row = 0; row < model->rowCount(); ++row)
        rowColours.push_back(model->index(row, 0).data(Qt::BackgroundRole).value<QColor>());
    for (const char* band : {"36", "234", "288", "630", "超时"}) {
        const QColor expected = *latencyColour(QString::fromUtf8(band));
        EXPECT_NE(std::find(rowColours.begin(), rowColours.end(), expected), rowColours.end())
            << "no row in the colour of " << band;
    }

    for (const LineRecord* focused : {records[6].get(), records[5].get(), records[0].get()}) {
        model->setFocusedRecord(focused);
        atEachPalette(qPrintable(focused->name), [&] {
            const std::vector<DrawnText> cells = treeCells(frm->lineTree);
            ASSERT_EQ(cells.size(), records.size() * LineTreeModel::columns);
            expectReadable(cells);
            expectReadable(colouredLabels(frm.get()));
        });
    }
    frm->lineTree->setCurrentIndex(model->index(model->rowOf(records[1].get()), 0));
    const QString shots = qEnvironmentVariable("VEMO_SCREENSHOTS");
    if (!shots.isEmpty() && std::string(GetParam().name) == "Dark")
        frm->grab().save(shots + QStringLiteral("/main-window-dark.png"));
}

TEST_P(PaletteContrast, StatusStripConnectedDroppedDisconnectedAndFailed) {
    signIn();
    frm->show();
    connectAndWaitForTheLink();
    ASSERT_TRUE(connection.connected);
    // The address query waits before it asks the service for the address.
    clock.advance(9000);
    ASSERT_TRUE(waitUntil([&] { return !frm->localAddressLabel->text().isEmpty(); }))
        << "the current address never came";
    // The traffic display has painted the line and the traffic red beside the status.
    expectStrip("connected",
                {frm->statusLabel, frm->lineLabel, frm->trafficLabel, frm->localAddressLabel});

    // The link ends without the user: the drop detection notices at its next tick.
    ASSERT_EQ(dialer->hangUp(static_cast<quint32>(connection.handle), 0), 0u);
    clock.advance(20000);
    ASSERT_FALSE(connection.connected);
    expectStrip("dropped",
                {frm->statusLabel, frm->lineLabel, frm->trafficLabel, frm->localAddressLabel});

    // The user's disconnect gives the line and the traffic the window's text colour again.
    connectAndWaitForTheLink();
    ASSERT_TRUE(connection.connected);
    frm->disconnectButton->click();
    expectStrip("disconnected", {frm->statusLabel, frm->localAddressLabel});

    chooseLine(QStringLiteral("故障演示线路"));
    connectAndWaitForTheLink();
    ASSERT_FALSE(connection.connected);
    EXPECT_TRUE(frm->statusLabel->text().contains(QStringLiteral("691")));
    expectStrip("failed", {frm->statusLabel, frm->localAddressLabel});
}

TEST_P(PaletteContrast, SettingsDialogLockedWhileConnected) {
    signIn();
    frm->show();
    connectAndWaitForTheLink();
    ASSERT_TRUE(connection.connected);
    bool checked = false;
    QTimer::singleShot(0, frm.get(), [&] {
        auto* dialog = frm->findChild<SettingsDialog*>();
        ASSERT_NE(dialog, nullptr) << "the settings dialog did not open";
        atEachPalette("settings", [&] {
            std::vector<QLabel*> locked = {dialog->redialIntervalLabel, dialog->redialSecondsLabel};
            if (dialog->lineChangeGroup->isVisible()) {
                locked.push_back(dialog->lineChangeIntervalLabel);
                locked.push_back(dialog->lineChangeSecondsLabel);
            }
            // Locked, they stand out less than the dialog's own text, yet read.
            const QColor background = backgroundBehind(dialog);
            const double normal = contrastRatio(
                dialog->palette().color(QPalette::Active, QPalette::WindowText), background);
            for (QLabel* label : locked) {
                SCOPED_TRACE(label->objectName().toStdString());
                EXPECT_FALSE(label->isEnabled());
                EXPECT_TRUE(hasOwnTextColour(label));
                EXPECT_LT(
                    contrastRatio(label->palette().color(drawnGroup(label), QPalette::WindowText),
                                  backgroundBehind(label)),
                    normal);
            }
            expectReadable(colouredLabels(dialog));
        });
        checked = true;
        dialog->reject();
    });
    frm->settingsAction->trigger();
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, PaletteContrast,
    ::testing::Values(PaletteCase{"Light", lightPalette, nullptr},
                      PaletteCase{"Dark", darkPalette, nullptr},
                      PaletteCase{"LightSwitchedToDark", lightPalette, darkPalette},
                      PaletteCase{"DarkSwitchedToLight", darkPalette, lightPalette}),
    [](const ::testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemo::test
