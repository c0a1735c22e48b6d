// Row colours by latency and the focused row's look.
#include <gtest/gtest.h>

#include <QFont>
#include <optional>

#include "lines/line_colours.h"
#include "lines/line_record.h"
#include "lines/line_tree_model.h"

namespace vemo {
namespace {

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

std::shared_ptr<LineRecord> line(const QString& name, const QString& delay) {
    auto rec = std::make_shared<LineRecord>();
    rec->name = name;
    rec->delay = delay;
    return rec;
}

struct RowLook {
    QVariant background;
    bool bold;
    QVariant foreground;
};

RowLook lookOf(const LineTreeModel& model, int row, int column) {
    const QModelIndex index = model.index(row, column);
    const QVariant font = model.data(index, Qt::FontRole);
    return {model.data(index, Qt::BackgroundRole), font.isValid() && font.value<QFont>().bold(),
            model.data(index, Qt::ForegroundRole)};
}

struct FocusCase {
    const char* delay;
    bool focused;
    QVariant background;
};

class RowBackground : public ::testing::TestWithParam<FocusCase> {};

TEST_P(RowBackground, LatencyCoversTheFocusedFillUnlessUnmeasured) {
    LineTreeModel model;
    model.setRecords({line("other", "NA"), line("x", QString::fromUtf8(GetParam().delay))});
    if (GetParam().focused) model.setFocusedRecord(model.record(1).get());
    for (int column = 0; column < LineTreeModel::columns; ++column) {
        const RowLook look = lookOf(model, 1, column);
        EXPECT_EQ(look.background, GetParam().background) << GetParam().delay << " " << column;
        EXPECT_EQ(look.bold, GetParam().focused);
        EXPECT_EQ(look.foreground, GetParam().focused ? QVariant(QColor(0, 0, 255)) : QVariant());
    }
    EXPECT_FALSE(lookOf(model, 0, 0).bold);
    EXPECT_FALSE(lookOf(model, 0, 0).background.isValid());
}

INSTANTIATE_TEST_SUITE_P(Rows, RowBackground,
                         ::testing::Values(FocusCase{"NA", false, QVariant()},
                                           FocusCase{"NA", true, QVariant(QColor(100, 200, 255))},
                                           FocusCase{"-3", true, QVariant(QColor(100, 200, 255))},
                                           FocusCase{"35", true, QVariant(fast)},
                                           FocusCase{"35", false, QVariant(fast)},
                                           FocusCase{"超时", true, QVariant(grey)}));

TEST(RowFocus, MovesWithTheFocusedRecordAndRepaintsBothRows) {
    LineTreeModel model;
    model.setRecords({line("a", "NA"), line("b", "NA")});
    QList<int> repainted;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { repainted << from.row(); });
    model.setFocusedRecord(model.record(0).get());
    model.setFocusedRecord(model.record(1).get());
    EXPECT_EQ(repainted, (QList<int>{0, 0, 1}));
    EXPECT_FALSE(lookOf(model, 0, 0).bold);
    EXPECT_TRUE(lookOf(model, 1, 0).bold);
    LineRecord stranger;
    model.setFocusedRecord(&stranger);
    EXPECT_EQ(model.focusedRecord(), nullptr) << "only a shown record can be focused";
}

}  // namespace
}  // namespace vemo
