/*
 * Holds the line records as table rows and answers the view's queries from them. rows_ is the
 * shown order and rowIndex_ maps a record's address to its row, so both must change together;
 * setRecords and sort rebuild the index before announcing the end of the change. updateLatency
 * writes into the shared record and signals that row alone, without moving it: a new order needs
 * sort or resort. focused_ is a plain pointer compared by address, valid only while its record is
 * among the rows.
 */
#include "lines/line_tree_model.h"

#include <QFont>
#include <algorithm>
#include <numeric>

#include "lines/line_colours.h"
#include "lines/line_record.h"
#include "lines/line_sort.h"

namespace vemo {

LineTreeModel::LineTreeModel(QObject* parent)
    : QAbstractTableModel(parent),
      headers_{QStringLiteral("线路名称"), QStringLiteral("延时(ms)"), QStringLiteral("在线率"),
               QStringLiteral("L2TP")} {}

LineTreeModel::~LineTreeModel() = default;

int LineTreeModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : size();
}

int LineTreeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

QVariant LineTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size() || index.column() >= columns) return {};
    const LineRecord& rec = *rows_[static_cast<size_t>(index.row())];
    const bool focused = &rec == focused_;
    switch (role) {
        case Qt::DisplayRole:
            return displayText(rec, index.column());
        case Qt::BackgroundRole:
            return background(rec);
        case Qt::ForegroundRole:
            return foreground(rec);
        case Qt::FontRole: {
            if (!focused) return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default:
            return {};
    }
}

QVariant LineTreeModel::displayText(const LineRecord& rec, int column) const {
    switch (column) {
        case NameColumn:
            return rec.name;
        case DelayColumn:
            return rec.delay;
        case OnlineRateColumn:
            return rec.onlineRate;
        case L2tpColumn:
            return rec.l2tpStatus;
        default:
            return {};
    }
}

QVariant LineTreeModel::background(const LineRecord& rec) const {
    // The latency colour covers the focused fill; "NA" and negative values keep it.
    if (const auto colour = latencyColour(rec.latency)) return *colour;
    if (&rec == focused_) return focusedRowColour();
    return {};
}

QVariant LineTreeModel::foreground(const LineRecord& rec) const {
    // A row with a fixed colour gets a text colour that reads on it, not the palette's, which on
    // a dark palette is light.
    const QVariant fill = background(rec);
    // An invalid variant leaves the text colour to the view's palette.
    if (!fill.isValid()) return {};
    return rowTextColour(fill.value<QColor>(), &rec == focused_);
}

QVariant LineTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= columns) return {};
    return headers_.at(section);
}

bool LineTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns) return false;
    // Both roles write the one stored text, which headerData returns for DisplayRole.
    if (role != Qt::EditRole && role != Qt::DisplayRole) return false;
    headers_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void LineTreeModel::clear() {
    setRecords({});
}

void LineTreeModel::setRecords(std::vector<std::shared_ptr<LineRecord>> records) {
    beginResetModel();
    rows_ = std::move(records);
    // The assignment above may have destroyed the focused record, so the pointer is dropped before
    // any view can query the model again.
    focused_ = nullptr;
    rebuildRowIndex();
    endResetModel();
}

std::shared_ptr<LineRecord> LineTreeModel::record(int row) const {
    if (row < 0 || row >= size()) return nullptr;
    return rows_[static_cast<size_t>(row)];
}

int LineTreeModel::rowOf(const LineRecord* record) const {
    // A null pointer, or a record from an earlier list, has no entry and gives -1.
    return rowIndex_.value(record, -1);
}

bool LineTreeModel::updateLatency(const std::shared_ptr<LineRecord>& record,
                                  const LineLatency& latency, const QString& text) {
    if (!record) return false;
    // The record is written before its row is looked up, so a result for a record no longer in the
    // table is still stored there; false then means only that no row was signalled.
    setLatency(*record, latency, text);
    const int row = rowOf(record.get());
    if (row < 0) return false;
    emitRowChanged(row);
    return true;
}

bool LineTreeModel::updateLatency(const std::shared_ptr<LineRecord>& record, const QString& delay,
                                  int lostTimes) {
    // The value is rebuilt from the text, so sent becomes 0 in the record whatever it held before.
    LineLatency latency = latencyFromText(delay);
    latency.lost = lostTimes;
    return updateLatency(record, latency, delay);
}

void LineTreeModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columns) return;
    // Remembered so that resort() can repeat the same sort after latencies have changed.
    sortColumn_ = column;
    sortOrder_ = order;
    // Must be emitted while the old order still stands, because views save their selection and
    // current row as persistent indexes on this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers are sorted instead of the records themselves, which preserves the old position
    // of each row for the index mapping below.
    std::vector<int> permutation(rows_.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        return compareLines(*rows_[static_cast<size_t>(a)], *rows_[static_cast<size_t>(b)], column,
                            column, order) < 0;
    });
    std::vector<std::shared_ptr<LineRecord>> sorted;
    sorted.reserve(rows_.size());
    // The inverse of permutation: if that is {2, 0, 1}, old row 2 moves to 0, old row 0 to 1 and
    // old row 1 to 2, so newRowOf is {1, 2, 0}.
    std::vector<int> newRowOf(rows_.size());
    for (size_t i = 0; i < permutation.size(); ++i) {
        sorted.push_back(rows_[static_cast<size_t>(permutation[i])]);
        newRowOf[static_cast<size_t>(permutation[i])] = static_cast<int>(i);
    }
    rows_ = std::move(sorted);
    rebuildRowIndex();
    // These indexes still carry old row numbers; without the translation a selection would stay at
    // its position and land on another line.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& index : persistent)
        moved.append(createIndex(newRowOf[static_cast<size_t>(index.row())], index.column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Emitted last, so that listeners already see the new order.
    emit sortChanged(column, order);
}

void LineTreeModel::resort() {
    sort(sortColumn_, sortOrder_);
}

void LineTreeModel::setFocusedRecord(const LineRecord* record) {
    if (record == focused_) return;
    // The old row is looked up before focused_ changes, since it needs a repaint too: it loses the
    // bold font and perhaps its fill.
    const int before = rowOf(focused_);
    // Only a record in the table can take the focus; null or an unknown record clears it.
    focused_ = rowOf(record) >= 0 ? record : nullptr;
    if (before >= 0) emitRowChanged(before);
    if (focused_) emitRowChanged(rowOf(focused_));
}

void LineTreeModel::emitRowChanged(int row) {
    // The range spans the whole row because the fill, text colour and font apply to every column.
    emit dataChanged(index(row, 0), index(row, columns - 1));
}

void LineTreeModel::rebuildRowIndex() {
    // Has to run after every change to rows_; a stale entry would send updates to the wrong row.
    rowIndex_.clear();
    rowIndex_.reserve(size());
    for (int row = 0; row < size(); ++row)
        rowIndex_.insert(rows_[static_cast<size_t>(row)].get(), row);
}

}  // namespace vemo
