// Row colours by latency and the focused row's look.
#include <gtest/gtest.h>

#include <QFont>
#include <optional>

#include "core/readable_colour.h"
#include "lines/line_colours.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"

namespace vemo {
namespace {

// nullopt stands for no brush at all, so a missing colour cannot be mistaken for some default
// QColor.
struct ColourCase {
    const char* delay;
    std::optional<QColor> brush;
};

const QColor fast(170, 255, 155);
const QColor grey(164, 162, 165);

class LatencyColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(LatencyColour, FollowsTheTable) {
    EXPECT_EQ(latencyColour(QString::fromUtf8(GetParam().delay)), GetParam().brush)
        << GetParam().delay;
}

// A band's upper bound belongs to the band: 200 still gives the first colour and 201 the second,
// 250 and 251 part the second from the third, 300 and 301 the third from the last. Of the texts
// here, "NA" in capitals and a negative number give no colour. Lower-case "na", the empty text and
// 99999999999, which is too large for a 32-bit int, get the same colour as the words for no
// answer.
INSTANTIATE_TEST_SUITE_P(
    Table, LatencyColour,
    ::testing::Values(ColourCase{"NA", std::nullopt}, ColourCase{"0", fast}, ColourCase{"35", fast},
                      ColourCase{"200", fast}, ColourCase{"201", QColor(200, 255, 150)},
                      ColourCase{"250", QColor(200, 255, 150)},
                      ColourCase{"251", QColor(225, 255, 140)},
                      ColourCase{"300", QColor(225, 255, 140)},
                      ColourCase{"301", QColor(240, 255, 140)},
                      ColourCase{"5000", QColor(240, 255, 140)}, ColourCase{"-1", std::nullopt},
                      ColourCase{"Unknown", fast}, ColourCase{"禁ping", fast}, ColourCase{"", fast},
                      ColourCase{"na", fast}, ColourCase{"99999999999", fast},
                      ColourCase{"超时", grey}, ColourCase{"超時", grey}));

struct ValueColourCase {
    const char* what;
    LineLatency latency;
    std::optional<QColor> brush;
};

// The colours follow the value alone: its counts and the text shown beside it play no part.
TEST(LatencyColourOfValue, FollowsTheStateAndTheDelay) {
    using State = LineLatency::State;
    // Three states share a delay of 0 and still differ: measured and no answer give the fast
    // colour, timed out gives grey, not measured gives none. The state therefore has to be looked
    // at before the delay. Entries that leave out the counts rely on the defaults of LineLatency.
    const std::vector<ValueColourCase> cases{
        {"not measured", {}, std::nullopt},
        {"not measured after requests", {State::NotMeasured, 0, 3, 3}, std::nullopt},
        {"0 ms", {State::Measured, 0}, fast},
        {"200 ms", {State::Measured, 200, 0, 1}, fast},
        {"201 ms", {State::Measured, 201}, QColor(200, 255, 150)},
        {"250 ms after losses", {State::Measured, 250, 2, 5}, QColor(200, 255, 150)},
        {"251 ms", {State::Measured, 251}, QColor(225, 255, 140)},
        {"300 ms", {State::Measured, 300}, QColor(225, 255, 140)},
        {"301 ms", {State::Measured, 301}, QColor(240, 255, 140)},
        {"negative", {State::Measured, -1}, std::nullopt},
        {"no answer", {State::NoAnswer, 0, 1, 1}, fast},
        {"timed out", {State::TimedOut, 0, 1, 1}, grey},
    };
    for (const ValueColourCase& c : cases) {
        EXPECT_EQ(latencyColour(c.latency), c.brush) << c.what;
    }
}

// The tree's rows take their colour from the value even where the shown text says otherwise.
TEST(LatencyColourOfValue, TheRowReadsTheValueNotItsText) {
    LineTreeModel model;
    auto rec = std::make_shared<LineRecord>();
    // Value and text disagree on purpose. 280 lies in the band from 251 to 300 and colours the
    // row, while the text "NA" would have left it without a brush.
    setLatency(*rec, {LineLatency::State::Measured, 280}, QStringLiteral("NA"));
    model.setRecords({rec});
    EXPECT_EQ(model.data(model.index(0, 0), Qt::BackgroundRole), QVariant(QColor(225, 255, 140)));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "NA");
    // The reverse case: an unmeasured value shown as "280". A colour taken from the text would
    // stay as it was, so the brush has to vanish.
    model.updateLatency(rec, LineLatency{}, QStringLiteral("280"));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
}

// The value is parsed from the same text that is shown, so in these rows the two agree, unlike in
// the test above.
std::shared_ptr<LineRecord> line(const QString& name, const QString& delay) {
    auto rec = std::make_shared<LineRecord>();
    rec->name = name;
    setLatency(*rec, latencyFromText(delay), delay);
    return rec;
}

// The colours stay QVariants because an invalid one means that the model leaves the choice to the
// palette, which a plain QColor could not tell apart from a colour.
struct RowLook {
    QVariant background;
    bool bold;
    QVariant foreground;
};

RowLook lookOf(const LineTreeModel& model, int row, int column) {
    const QModelIndex index = model.index(row, column);
    // A row may come without a font of its own. That counts as not bold, and the validity check
    // keeps a default QFont from being asked instead.
    const QVariant font = model.data(index, Qt::FontRole);
    return {model.data(index, Qt::BackgroundRole), font.isValid() && font.value<QFont>().bold(),
            model.data(index, Qt::ForegroundRole)};
}

struct FocusCase {
    const char* delay;
    bool focused;
    QVariant background;
    // The text colour the design gives the row (none: the palette's), and whether it already
    // reads on the row's background as it is.
    QVariant designText;
    bool designReads;
};

const QColor focusBlue(0, 0, 255);

class RowBackground : public ::testing::TestWithParam<FocusCase> {};

TEST_P(RowBackground, LatencyCoversTheFocusedFillUnlessUnmeasured) {
    LineTreeModel model;
    model.setRecords({line("other", "NA"), line("x", QString::fromUtf8(GetParam().delay))});
    // The focus is set after the fill because the model accepts a shown record only. Row 0 stays
    // unfocused and unmeasured as the control for the checks after the loop.
    if (GetParam().focused) model.setFocusedRecord(model.record(1).get());
    for (int column = 0; column < LineTreeModel::columns; ++column) {
        SCOPED_TRACE(testing::Message() << GetParam().delay << " column " << column);
        const RowLook look = lookOf(model, 1, column);
        EXPECT_EQ(look.background, GetParam().background);
        EXPECT_EQ(look.bold, GetParam().focused);
        // A fixed background always comes with a text colour that reads on it, whatever the
        // palette's text is; the design's colour where it reads, else its hue in a darker tone.
        ASSERT_EQ(look.foreground.isValid(), GetParam().designText.isValid());
        // Without a text colour from the model there is nothing to measure the contrast of; the
        // palette supplies the text in that case.
        if (!look.foreground.isValid()) continue;
        const QColor text = look.foreground.value<QColor>();
        const QColor design = GetParam().designText.value<QColor>();
        EXPECT_GE(contrastRatio(text, look.background.value<QColor>()), kReadableContrast)
            << text.name().toStdString();
        if (GetParam().designReads) {
            EXPECT_EQ(text, design);
        }
        // Black has no saturation and so no hue to keep. This leaves the focused rows' blue, whose
        // hue must survive even where the tone was darkened, as on the timeout grey.
        if (design.hslSaturation() > 0) {
            EXPECT_EQ(text.hslHue(), design.hslHue());
        }
    }
    EXPECT_FALSE(lookOf(model, 0, 0).bold);
    EXPECT_FALSE(lookOf(model, 0, 0).background.isValid());
    EXPECT_FALSE(lookOf(model, 0, 0).foreground.isValid());
}

// The focus fill (100, 200, 255) appears just where the latency gives no colour, as for "NA" and
// "-3". A focused "35" keeps its latency colour and shows the focus by bold, blue text alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowBackground,
    ::testing::Values(
        FocusCase{"NA", false, QVariant(), QVariant(), true},
        FocusCase{"NA", true, QVariant(QColor(100, 200, 255)), QVariant(focusBlue), true},
        FocusCase{"-3", true, QVariant(QColor(100, 200, 255)), QVariant(focusBlue), true},
        FocusCase{"35", true, QVariant(fast), QVariant(focusBlue), true},
        FocusCase{"35", false, QVariant(fast), QVariant(QColor(Qt::black)), true},
        FocusCase{"240", false, QVariant(QColor(200, 255, 150)), QVariant(QColor(Qt::black)), true},
        FocusCase{"280", false, QVariant(QColor(225, 255, 140)), QVariant(QColor(Qt::black)), true},
        FocusCase{"900", true, QVariant(QColor(240, 255, 140)), QVariant(focusBlue), true},
        FocusCase{"超时", false, QVariant(grey), QVariant(QColor(Qt::black)), true},
        // The design's blue is too faint on the grey of a timeout.
        FocusCase{"超时", true, QVariant(grey), QVariant(focusBlue), false}));

// The selection layer darkens every row: the row's text, and the palette's highlighted text on a
// row of the palette's own, are drawn in a tone that reads on the blend.
TEST(SelectedRow, TextReadsOnTheSelectionOverEveryRowColour) {
    const QColor unders[] = {
        fast, QColor(200, 255, 150), QColor(225, 255, 140), QColor(240, 255, 140),
        grey, focusedRowColour(),    QColor(Qt::white),     QColor(0x2A, 0x2A, 0x2A)};
    const QColor texts[] = {Qt::black, focusBlue, Qt::white, QColor(0x7F, 0x7F, 0x7F)};
    for (const QColor& under : unders) {
        const QColor shown = selectedRowColour(under);
        EXPECT_NE(shown, under);
        for (const QColor& text : texts) {
            // The function is handed the row's own colour, but its answer is measured against the
            // blend from selectedRowColour, so a tone that reads on the bare row is not enough.
            const QColor drawn = selectedTextColour(text, under);
            EXPECT_GE(contrastRatio(drawn, shown), kReadableContrast)
                << text.name().toStdString() << " on the selection over "
                << under.name().toStdString() << ": " << drawn.name().toStdString();
        }
    }
}

TEST(RowFocus, MovesWithTheFocusedRecordAndRepaintsBothRows) {
    LineTreeModel model;
    model.setRecords({line("a", "NA"), line("b", "NA")});
    QList<int> repainted;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { repainted << from.row(); });
    model.setFocusedRecord(model.record(0).get());
    model.setFocusedRecord(model.record(1).get());
    // The first focus repaints row 0 alone, as no row had it before. The second repaints row 0,
    // which loses the look, and then row 1, which gains it. The order of the signals is part of
    // what is checked.
    EXPECT_EQ(repainted, (QList<int>{0, 0, 1}));
    EXPECT_FALSE(lookOf(model, 0, 0).bold);
    EXPECT_TRUE(lookOf(model, 1, 0).bold);
    LineRecord stranger;
    // A record outside the model does not leave the focus on row 1 either: the focus is dropped.
    model.setFocusedRecord(&stranger);
    EXPECT_EQ(model.focusedRecord(), nullptr) << "only a shown record can be focused";
}

}  // namespace
}  // namespace vemo
