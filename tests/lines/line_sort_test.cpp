// Sorting the line tree by any column in both directions.
#include <gtest/gtest.h>

#include <QItemSelectionModel>

#include "lines/line_record.h"
#include "lines/line_sort.h"
#include "lines/line_tree_model.h"

namespace vemo {
namespace {

struct Row {
    const char* name;
    const char* delay;
    const char* rate;
    const char* l2tp;
};

// The latency value is parsed from the same text that is shown, so sorting by one or the other
// would agree here. Tests that need them to differ overwrite the record afterwards.
std::vector<std::shared_ptr<LineRecord>> records(std::initializer_list<Row> rows) {
    std::vector<std::shared_ptr<LineRecord>> out;
    for (const Row& row : rows) {
        auto rec = std::make_shared<LineRecord>();
        rec->name = QString::fromUtf8(row.name);
        const QString delay = QString::fromUtf8(row.delay);
        setLatency(*rec, latencyFromText(delay), delay);
        rec->onlineRate = QString::fromUtf8(row.rate);
        rec->l2tpStatus = QString::fromUtf8(row.l2tp);
        out.push_back(rec);
    }
    return out;
}

QStringList names(const LineTreeModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0)).toString();
    return out;
}

// The same rows for every case; their names say where they start.
std::vector<std::shared_ptr<LineRecord>> sample() {
    // The rows hold ties on purpose: N3 and a5 share the delay 12, three rows share the rate "10",
    // and "NA", "Unknown" and the empty text share one sort key although two different states lie
    // behind them.
    return records({{"n1", "120", "10", "支持"},
                    {"n2", "NA", "9", "不支持"},
                    {"N3", "12", "10", "支持"},
                    {"n4", "Unknown", "100", "支持"},
                    {"a5", "12", "9%", "不支持"},
                    {"n6", "", "10", "-"},
                    {"n7", "-4", "8", "yes"}});
}

struct SortCase {
    int column;
    Qt::SortOrder order;
    QStringList expected;
};

class TreeSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(TreeSort, OrdersByTheColumnKeepingEqualKeysInPlace) {
    LineTreeModel model;
    model.setRecords(sample());
    model.sort(GetParam().column, GetParam().order);
    EXPECT_EQ(names(model), GetParam().expected);
    EXPECT_EQ(model.sortColumn(), GetParam().column);
    EXPECT_EQ(model.sortOrder(), GetParam().order);
}

// Descending is not the ascending list read backwards. The keys turn round, but rows with equal
// keys keep their order: N3 stands before a5 in both directions, and n2, n4, n6 move as a block
// from the end to the front.
INSTANTIATE_TEST_SUITE_P(
    Columns, TreeSort,
    ::testing::Values(
        // Numeric latency; texts that are no number come last, in their present order.
        SortCase{1, Qt::AscendingOrder, {"n7", "N3", "a5", "n1", "n2", "n4", "n6"}},
        SortCase{1, Qt::DescendingOrder, {"n2", "n4", "n6", "n1", "N3", "a5", "n7"}},
        // Names by code units: upper case before lower case.
        SortCase{0, Qt::AscendingOrder, {"N3", "a5", "n1", "n2", "n4", "n6", "n7"}},
        SortCase{0, Qt::DescendingOrder, {"n7", "n6", "n4", "n2", "n1", "a5", "N3"}},
        // Online rate as text: "9" after "10" and "100".
        SortCase{2, Qt::AscendingOrder, {"n1", "N3", "n6", "n4", "n7", "n2", "a5"}},
        SortCase{3, Qt::AscendingOrder, {"n6", "n7", "n2", "a5", "n1", "N3", "n4"}}));

TEST(TreeSort, EqualKeysKeepTheOrderOfTheLastSort) {
    LineTreeModel model;
    model.setRecords(sample());
    model.sort(0, Qt::DescendingOrder);
    model.sort(1, Qt::AscendingOrder);
    // The sort by name leaves n7, n6, n4, n2, n1, a5, N3. Sorting that by delay puts a5 before N3
    // at 12 and ends with n6, n4, n2, the reverse of their order in the sample.
    EXPECT_EQ(names(model), (QStringList{"n7", "a5", "N3", "n1", "n6", "n4", "n2"}));
}

TEST(TreeSort, ManyEqualKeysSortWithoutHarm) {
    // A comparison that never answers "equal" breaks sorting; thousands of unmeasured lines
    // with equal keys must sort in place.
    std::vector<std::shared_ptr<LineRecord>> rows;
    for (int i = 0; i < 5000; ++i) {
        auto rec = std::make_shared<LineRecord>();
        rec->name = QString::number(i);
        // Every hundredth row is measured, from 0 to 4900, which makes 50 measured rows and 4950
        // without a value. Descending, the latter fill rows 0 to 4949 and the measured ones follow
        // from 4900 down to 0.
        if (i % 100 == 0) setLatency(*rec, {LineLatency::State::Measured, i}, QString::number(i));
        rows.push_back(rec);
    }
    LineTreeModel model;
    model.setRecords(rows);
    model.sort(1, Qt::DescendingOrder);
    ASSERT_EQ(model.size(), 5000);
    EXPECT_EQ(model.record(0)->name, "1") << "unmeasured first, in their present order";
    EXPECT_EQ(model.record(4949)->name, "4999");
    EXPECT_EQ(model.record(4950)->name, "4900");
    EXPECT_EQ(model.record(4999)->name, "0");
}

TEST(TreeSort, TheCurrentRowFollowsItsRecord) {
    LineTreeModel model;
    model.setRecords(sample());
    QItemSelectionModel selection(&model);
    // The selection model holds its current index as a persistent one, so the sort has to move
    // that index along with the record. N3 starts at row 2 and ends at row 1, behind n7 with its
    // -4.
    selection.setCurrentIndex(model.index(2, 1), QItemSelectionModel::ClearAndSelect);
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(selection.currentIndex().row(), 1);
    EXPECT_EQ(selection.currentIndex().column(), 1);
    EXPECT_EQ(model.record(selection.currentIndex().row())->name, "N3");
    EXPECT_EQ(model.rowOf(model.record(1).get()), 1);
}

TEST(TreeSort, ResortUsesTheKeptColumnAndDirection) {
    LineTreeModel model;
    model.setRecords(records({{"a", "30", "", ""}, {"b", "NA", "", ""}, {"c", "20", "", ""}}));
    // These are the column and direction the model has before any sort call; resort falls back on
    // them.
    EXPECT_EQ(model.sortColumn(), 1);
    EXPECT_EQ(model.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(names(model), (QStringList{"a", "b", "c"})) << "a fill is not sorted";
    model.resort();
    EXPECT_EQ(names(model), (QStringList{"c", "a", "b"}));
    // Row 2 is b only because of the resort above. Its "NA" becomes 5, which the next resort puts
    // before 20 and 30.
    model.updateLatency(model.record(2), QStringLiteral("5"), 0);
    model.resort();
    EXPECT_EQ(names(model), (QStringList{"b", "c", "a"}));
}

struct CompareCase {
    const char* delay1;
    const char* delay2;
    int column;
    int sortColumn;
    Qt::SortOrder order;
    int expected;
};

class CompareNodes : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareNodes, AnswersTheSignInTheHeadersDirection) {
    LineRecord a, b;
    // Just the latency values are set and the records' shown texts stay empty, so the comparison
    // has to work from the values.
    a.latency = latencyFromText(QString::fromUtf8(GetParam().delay1));
    b.latency = latencyFromText(QString::fromUtf8(GetParam().delay2));
    EXPECT_EQ(compareLines(a, b, GetParam().column, GetParam().sortColumn, GetParam().order),
              GetParam().expected);
}

// The sign follows the direction: 12 against 120 gives -1 ascending and 1 descending. A column
// other than the sorted one gives 0. "NA" sorts after 99999, but a measured 37000000 compares as
// equal to it.
INSTANTIATE_TEST_SUITE_P(Cases, CompareNodes,
                         ::testing::Values(CompareCase{"12", "120", 1, 1, Qt::AscendingOrder, -1},
                                           CompareCase{"12", "120", 1, 1, Qt::DescendingOrder, 1},
                                           CompareCase{"NA", "99999", 1, 1, Qt::AscendingOrder, 1},
                                           CompareCase{"12", "120", 1, 0, Qt::AscendingOrder, 0},
                                           CompareCase{"NA", "", 1, 1, Qt::AscendingOrder, 0},
                                           CompareCase{"37000000", "NA", 1, 1, Qt::AscendingOrder,
                                                       0}));

// Only a measured delay is a key of its own; every other state sorts after the measured lines.
TEST(DelaySortKey, MeasuredDelaysAloneCountAsNumbers) {
    using State = LineLatency::State;
    // The state decides, not the number: a measured 0 is the key 0, while a line without an answer
    // or timed out also holds 0 and gets the unmeasured key.
    const std::vector<std::pair<LineLatency, int>> cases{
        {{}, unmeasuredDelayKey},
        {{State::Measured, 0}, 0},
        {{State::Measured, 450, 3, 7}, 450},
        {{State::Measured, -4}, -4},
        {{State::NoAnswer, 0, 1, 1}, unmeasuredDelayKey},
        {{State::TimedOut, 0, 1, 1}, unmeasuredDelayKey},
    };
    for (const auto& [latency, key] : cases) {
        EXPECT_EQ(delaySortKey(latency), key)
            << latencyText(latency, Language::English).toStdString();
    }
}

// The tree sorts by the value even where the shown text says otherwise.
TEST(TreeSort, TheLatencyColumnSortsByTheValueNotItsText) {
    LineTreeModel model;
    model.setRecords(records({{"a", "NA", "", ""}, {"b", "NA", "", ""}, {"c", "NA", "", ""}}));
    // The records are changed directly, without telling the model, so the sort has to read the
    // values when it is called. By their texts only c would count as a number, which would give c,
    // a, b; the values 20 and 300 give c, b, a.
    setLatency(*model.record(1), {LineLatency::State::Measured, 300}, QStringLiteral("NA"));
    setLatency(*model.record(2), {LineLatency::State::Measured, 20}, QStringLiteral("900"));
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(names(model), (QStringList{"c", "b", "a"}));
}

TEST(LatencyUpdate, WritesTheRecordAndRepaintsItsRow) {
    LineTreeModel model;
    model.setRecords(records({{"a", "NA", "", ""}, {"b", "NA", "", ""}}));
    // This shared pointer keeps the record alive past model.clear(), so it can still be updated
    // and read at the end.
    const auto held = model.record(1);
    int changedRow = -1;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         changedRow = from.row();
                         // The signal has to reach the last column, because a new delay can change
                         // the background of the whole row and not just the latency cell.
                         EXPECT_EQ(to.column(), LineTreeModel::columns - 1);
                     });
    EXPECT_TRUE(model.updateLatency(held, QStringLiteral("42"), 3));
    EXPECT_EQ(changedRow, 1);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "42");
    // The overload that takes a text parses it into the value and stores the number after it as
    // lost; sent ends up as 0.
    EXPECT_EQ(held->latency, (LineLatency{LineLatency::State::Measured, 42, 3, 0}));
    model.clear();
    // Back to -1, so that a repaint signalled by the update below would show.
    changedRow = -1;
    EXPECT_FALSE(model.updateLatency(held, QStringLiteral("7"), 4))
        << "a record no longer shown is only written";
    EXPECT_EQ(changedRow, -1);
    EXPECT_EQ(held->delay, "7");
}

}  // namespace
}  // namespace vemo
