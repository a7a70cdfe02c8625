#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "list/list_column.h"
#include "list/list_tuning.h"
#include "list/packed_stamp.h"
#include "list/path_store.h"
#include "platform/file_identity.h"

namespace kestrama {

// A timestamp text of at most 19 Latin-1 characters, kept inline in the row.
class StampText {
public:
    StampText() = default;
    static StampText fromString(const QString& text);
    static StampText fromLatin1(const char* text, int length);
    QString toString() const;
    int length() const { return length_; }
    const char* data() const { return chars_.data(); }
    bool isEmpty() const { return length_ == 0; }
    friend bool operator==(const StampText& a, const StampText& b);

private:
    std::array<char, 19> chars_{};
    quint8 length_ = 0;
};

// One row. Names are the native bytes of the relative paths, joined by '/', kept in the
// list's path store; a right name equal to the left one is the same entry there.
struct ListRow {
    PathStore::Ref left = PathStore::kEmpty;
    PathStore::Ref right = PathStore::kEmpty;
    PackedStamp leftStamp;
    PackedStamp rightStamp;
    quint16 marker = 0;  // index into the list's marker texts; 0 is the empty text
};

// The comparison list: the program's one data store, a table of rows in display order.
// Rows are addressed by 0-based position. Writing a cell never moves a row; only switching
// automatic sorting on, or changing its column or direction while it is on, re-orders them.
class ComparisonList : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ComparisonList(QObject* parent = nullptr);

    // The sizes at which the list changes how it works; see ListTuning.
    const ListTuning& tuning() const { return tuning_; }
    void setTuning(const ListTuning& tuning) { tuning_ = tuning; }

    // --- rows ---
    int size() const { return int(rows_.size()); }
    // Removes every row; headers and sort state stay.
    void clear();
    // Inserts a row at position (0 to size()) whose left name is the given native path.
    void insertRow(int position, const QByteArray& leftNative = {});
    void appendRow(const QByteArray& leftNative = {}) { insertRow(size(), leftNative); }
    // Removes the row at position; the rows after it move up by one.
    void removeRowAt(int position);
    // Room for rows about to be added, so a large fill does not reallocate.
    void reserve(int rows) {
        rows_.reserve(std::size_t(rows));
        readings_.reserve(std::size_t(rows));
    }

    // --- cells ---
    QString text(int row, ListColumn column) const;
    void setText(int row, ListColumn column, const QString& text);
    QByteArray leftNative(int row) const { return leftNativeView(row).toByteArray(); }
    QByteArray rightNative(int row) const { return rightNativeView(row).toByteArray(); }
    // The same without a copy, as folder and file name: valid only until the list changes.
    PathView leftNativeView(int row) const { return names_.view(rows_[std::size_t(row)].left); }
    PathView rightNativeView(int row) const { return names_.view(rows_[std::size_t(row)].right); }
    bool hasLeftName(int row) const { return rows_[std::size_t(row)].left != PathStore::kEmpty; }
    bool hasRightName(int row) const { return rows_[std::size_t(row)].right != PathStore::kEmpty; }
    // A name set anew has no reading yet: the side's fingerprint becomes 0.
    void setLeftNative(int row, const QByteArray& name);
    void setRightNative(int row, const QByteArray& name);
    // What the drop read of each side's file (never shown).
    FileFingerprint leftFingerprint(int row) const { return readings_[std::size_t(row)].left; }
    FileFingerprint rightFingerprint(int row) const { return readings_[std::size_t(row)].right; }
    void setLeftFingerprint(int row, FileFingerprint seen) {
        readings_[std::size_t(row)].left = seen;
    }
    void setRightFingerprint(int row, FileFingerprint seen) {
        readings_[std::size_t(row)].right = seen;
    }
    QString marker(int row) const { return markerTexts_[rows_[std::size_t(row)].marker]; }
    void setMarker(int row, const QString& marker);
    StampText leftStamp(int row) const { return stampText(rows_[std::size_t(row)].leftStamp); }
    StampText rightStamp(int row) const { return stampText(rows_[std::size_t(row)].rightStamp); }
    // The stamps as kept, and the text of such a stamp: for a comparison of many rows.
    PackedStamp leftPackedStamp(int row) const { return rows_[std::size_t(row)].leftStamp; }
    PackedStamp rightPackedStamp(int row) const { return rows_[std::size_t(row)].rightStamp; }
    StampText stampText(PackedStamp stamp) const;
    void setLeftStamp(int row, const StampText& stamp);
    void setRightStamp(int row, const StampText& stamp);

    // First row, in display order, whose left name equals text without regard to letter
    // case; -1 when there is none.
    int findRowCaseInsensitive(const QString& text) const;

    // --- rows a synchronisation has taken ---
    // A run takes rows from the last towards the first. From the moment a row is taken its
    // action is under way or done: a marker changed then would not be what is carried out,
    // so the popup menu leaves a taken row's marker alone. A row the run kept (Ignore) is
    // open again: its marker is what the next run carries out. Removing rows keeps both on
    // the rows they name.
    void takeRowsFrom(int row) { takenFrom_ = std::min(takenFrom_, row); }
    void reopenRow(int row);
    void releaseTakenRows();
    bool isTaken(int row) const;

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
    bool inBatch() const { return batchDepth_ > 0; }

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    quint16 markerId(const QString& marker);
    void cellChanged(int row, ListColumn column);
    void sortRows();
    // The rows in their new order: order[to] is the row that goes to `to`.
    std::unique_ptr<quint32[]> rowOrder() const;
    void movePersistentIndexes(const quint32* order);
    // While a batch hides removals from the views, their rows and the list's differ.
    int rowOfViewRow(int viewRow) const;
    int viewRowOfRow(int row) const;
    void publishRemovals();
    void markDirty(int first, int last);
    void compactNames();
    PackedStamp pack(const StampText& stamp);

    static constexpr int kNoneTaken = std::numeric_limits<int>::max();

    ListTuning tuning_;
    std::vector<ListRow> rows_;
    int takenFrom_ = kNoneTaken;  // the first row a run has taken
    std::vector<int> reopened_;   // rows from there on that are open again, ascending
    // What the drop read of each row's files, by row. Kept beside the rows rather than in
    // them: a sort copies the rows, and eight more bytes each would raise the peak of a
    // million-row list by as much again.
    struct Readings {
        FileFingerprint left = 0;
        FileFingerprint right = 0;
    };
    std::vector<Readings> readings_;
    PathStore names_;
    bool namesDropped_ = false;  // names may have been replaced or removed since the last count
    std::vector<StampText> oddStamps_;  // stamps not in the usual form, see PackedStamp
    QStringList markerTexts_;
    std::array<QString, kListColumnCount> headers_;
    bool autoSort_ = false;
    ListColumn sortColumn_ = ListColumn::LeftName;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int batchDepth_ = 0;
    int publishedRows_ = 0;            // the rows the views know while a batch is open
    std::vector<int> hiddenRemovals_;  // their positions of rows removed since, descending
    int dirtyFirst_ = -1;              // rows written during the batch that the views know,
    int dirtyLast_ = -1;               // numbered as the list's own
};

}  // namespace kestrama
