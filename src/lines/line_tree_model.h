#pragma once
// The rows of the line tree: one shared `LineRecord` record per line of the shown area, four
// columns, colours by latency and the focused row drawn bold and blue. Used on the UI thread only;
// background work keeps a record alive through its shared pointer and hands new latency
// values to updateLatency() on the UI thread.

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

namespace vemo {

struct LineLatency;
struct LineRecord;

class LineTreeModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { NameColumn = 0, DelayColumn = 1, OnlineRateColumn = 2, L2tpColumn = 3 };
    static constexpr int columns = 4;

    explicit LineTreeModel(QObject* parent = nullptr);
    ~LineTreeModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The header texts are relabelled by the language choice through this call.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // Sorts the rows and makes (column, order) the sort the tree keeps; rows with equal keys
    // keep their present order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Rows
    void clear();
    void setRecords(std::vector<std::shared_ptr<LineRecord>> records);
    int size() const { return static_cast<int>(rows_.size()); }
    std::shared_ptr<LineRecord> record(int row) const;
    // The records in the order shown.
    std::vector<std::shared_ptr<LineRecord>> records() const { return rows_; }
    // The row showing record, or -1.
    int rowOf(const LineRecord* record) const;

    // Stores a latency and its text in record and repaints its row; false when the record is
    // no longer shown (the fields are written all the same).
    bool updateLatency(const std::shared_ptr<LineRecord>& record, const LineLatency& latency,
                       const QString& text);
    // The same for a latency text with the count of lost requests (latencyFromText).
    bool updateLatency(const std::shared_ptr<LineRecord>& record, const QString& delay,
                       int lostTimes);

    // The sort the tree keeps: column 1 ascending until changed.
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // Sorts again by the kept sort column and direction.
    void resort();

    // The focused row is drawn bold and blue on its own background.
    void setFocusedRecord(const LineRecord* record);
    const LineRecord* focusedRecord() const { return focused_; }

  signals:
    void sortChanged(int column, Qt::SortOrder order);

  private:
    QVariant displayText(const LineRecord& record, int column) const;
    QVariant background(const LineRecord& record) const;
    QVariant foreground(const LineRecord& record) const;
    void emitRowChanged(int row);
    void rebuildRowIndex();

    std::vector<std::shared_ptr<LineRecord>> rows_;
    QHash<const LineRecord*, int> rowIndex_;
    QStringList headers_;
    int sortColumn_ = DelayColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    const LineRecord* focused_ = nullptr;
};

}  // namespace vemo
