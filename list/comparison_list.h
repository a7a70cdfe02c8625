#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

#include "list/batch_publisher.h"
#include "list/list_column.h"
#include "list/list_tuning.h"
#include "list/markers.h"
#include "list/row_store.h"
#include "list/side.h"
#include "list/taken_rows.h"

namespace kestrama {

// The comparison list: the program's one data store, a table of rows in display order.
// Rows are addressed by 0-based position. Writing a cell never moves a row; only switching
// automatic sorting on, or changing its column or direction while it is on, re-orders them.
// It is the views' model and the face of its pieces: the rows (RowStore), the rows a run
// has taken (TakenRows) and the account of what the views have not heard of yet
// (BatchPublisher); it tells the views of every change.
class ComparisonList : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ComparisonList(QObject* parent = nullptr);

    // The sizes at which the list changes how it works; see ListTuning.
    const ListTuning& tuning() const { return tuning_; }
    void setTuning(const ListTuning& tuning) { tuning_ = tuning; }

    // --- rows ---
    int size() const { return store_.size(); }
    // Removes every row; headers and sort state stay.
    void clear();
    // Inserts a row at position (0 to size()) whose left name is the given native path.
    void insertRow(int position, const QByteArray& leftNative = {});
    void appendRow(const QByteArray& leftNative = {}) { insertRow(size(), leftNative); }
    // Removes the row at position; the rows after it move up by one.
    void removeRowAt(int position);
    // Room for rows about to be added, so a large fill does not reallocate.
    void reserve(int rows) { store_.reserve(rows); }

    // --- cells ---
    QString text(int row, ListColumn column) const { return store_.text(row, column); }
    // Any text into any cell; in the marker column a text that is no marker is kept as it
    // is, beside the markers (see marker()).
    void setText(int row, ListColumn column, const QString& text);
    // A side's relative name, as native bytes.
    QByteArray name(int row, Side side) const { return nameView(row, side).toByteArray(); }
    // The same without a copy, as folder and file name: valid only until the list changes.
    PathView nameView(int row, Side side) const { return store_.nameView(row, side); }
    bool hasName(int row, Side side) const { return store_.hasName(row, side); }
    // A name set anew has no reading yet: the side's fingerprint becomes 0.
    void setName(int row, Side side, const QByteArray& name);
    // What the drop read of each side's file (never shown).
    FileFingerprint fingerprint(int row, Side side) const { return store_.fingerprint(row, side); }
    void setFingerprint(int row, Side side, FileFingerprint seen) {
        store_.setFingerprint(row, side, seen);
    }
    // The row's marker. A text that is no marker (written by setText) is shown and sorted
    // as it is, and reads as Marker::Empty here: no verdict, no action.
    Marker marker(int row) const { return store_.marker(row); }
    void setMarker(int row, Marker marker);
    StampText stamp(int row, Side side) const { return stampText(packedStamp(row, side)); }
    // The stamps as kept, and the text of such a stamp: for a comparison of many rows.
    PackedStamp packedStamp(int row, Side side) const { return store_.packedStamp(row, side); }
    StampText stampText(PackedStamp stamp) const { return store_.stampText(stamp); }
    void setStamp(int row, Side side, const StampText& stamp);

    // First row, in display order, whose left name equals text without regard to letter
    // case; -1 when there is none.
    int findRowCaseInsensitive(const QString& text) const;

    // --- rows a synchronisation has taken (see TakenRows) ---
    // The popup menu leaves a taken row's marker alone.
    void takeRowsFrom(int row) { taken_.takeFrom(row); }
    void reopenRow(int row) { taken_.reopen(row); }
    void releaseTakenRows() { taken_.release(); }
    bool isTaken(int row) const { return taken_.isTaken(row); }

    // --- headers ---
    QString headerText(ListColumn column) const { return headers_[std::size_t(column)]; }
    void setHeaderText(ListColumn column, const QString& text);

    // --- sort state ---
    bool autoSort() const { return autoSort_; }
    ListColumn sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    void setAutoSort(bool on);
    void setSortColumn(ListColumn column);
    void setSortOrder(Qt::SortOrder order);

    // --- batched view updates ---
    // Between begin and end, changes reach the rows at once but the views hear of them
    // only at the end (or at publishChanges), so a long run does not make the view lay
    // itself out at every yield. Appends, removals and cell writes may happen meanwhile;
    // the positions of this class's own functions always count the rows as they are.
    // Until the views hear of a removal they show an empty row in its place; a row the
    // views name (a click) must be taken after publishChanges, when both counts agree.
    void beginBatch();
    void endBatch();
    void publishChanges();
    bool inBatch() const { return publisher_.inBatch(); }

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void cellChanged(int row, ListColumn column);
    void sortRows();
    // The rows in their new order: order[to] is the row that goes to `to`.
    std::unique_ptr<quint32[]> rowOrder() const;
    void movePersistentIndexes(const quint32* order);

    ListTuning tuning_;
    RowStore store_;
    TakenRows taken_;
    BatchPublisher publisher_;
    std::array<QString, kListColumnCount> headers_;
    bool autoSort_ = false;
    ListColumn sortColumn_ = ListColumn::LeftName;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace kestrama
