/*
 * Keeps the rows in a RowStore and tells Qt views of each change, either at once with the matching
 * model signals or, while a batch is open, by recording it in the BatchPublisher. publishChanges
 * then tells the views in a fixed order: runs of removed rows from the highest, then one data
 * change over the written rows they know, then the rows appended since. During a batch, rowCount
 * and data answer in the views' numbering, mapping each view row back through the publisher.
 */
#include "list/comparison_list.h"

#include <algorithm>

#include "platform/native_path.h"

namespace kestrama {

namespace {

ListColumn nameColumn(Side side) {
    return side == Side::Left ? ListColumn::LeftName : ListColumn::RightName;
}

ListColumn stampColumn(Side side) {
    return side == Side::Left ? ListColumn::LeftStamp : ListColumn::RightStamp;
}

}  // namespace

ComparisonList::ComparisonList(QObject* parent) : QAbstractTableModel(parent) {
    headers_ = {QStringLiteral("Erster Ordner"),
                QStringLiteral("<?>"),
                QStringLiteral("Zweiter Ordner"),
                QString(),
                QStringLiteral("unsichtbar für datum LINKS"),
                QStringLiteral("unsichtbar für datum Rechts")};
}

void ComparisonList::clear() {
    releaseTakenRows();
    // Taken rows are released even when the list is already empty.
    if (size() == 0) return;
    const bool notify = !inBatch();
    if (notify) beginResetModel();
    store_.clear();
    if (notify) endResetModel();
    // Views were told of the reset even in a batch: they must never see rows that are gone.
    if (!notify) {
        // The publisher is zeroed inside the reset, so when the views ask again, rowCount reads 0
        // rather than the count from before.
        beginResetModel();
        publisher_.listCleared();
        endResetModel();
    }
}

void ComparisonList::insertRow(int position, const QByteArray& leftNative) {
    // Out-of-range positions are pulled in: -2 inserts at the front, and size() + 5 appends.
    position = std::clamp(position, 0, size());
    if (inBatch()) {
        // Only appends stay invisible until the batch ends; an insert in the middle would
        // shift rows under a view that does not know.
        Q_ASSERT(position == size());
        // The views' count stays at publishedRows; publishChanges later reports the rows from
        // there to size() - 1 as inserted.
        store_.insert(position, leftNative);
        return;
    }
    beginInsertRows(QModelIndex(), position, position);
    store_.insert(position, leftNative);
    endInsertRows();
}

void ComparisonList::removeRowAt(int position) {
    if (position < 0 || position >= size()) return;
    taken_.rowRemoved(position);
    if (inBatch()) {
        // Told before the erase, in the list's numbering of the moment; the publisher maps it to
        // the view row it still occupies.
        publisher_.rowRemoved(position);
        store_.erase(position);
        // Publishing mid-batch bounds the empty rows the views show and the descending list that
        // rowRemoved walks and inserts into.
        if (publisher_.hiddenRemovals() >= tuning_.maxHiddenRemovals) publishChanges();
        return;
    }
    beginRemoveRows(QModelIndex(), position, position);
    store_.erase(position);
    endRemoveRows();
}

void ComparisonList::setText(int row, ListColumn column, const QString& text) {
    // Each column goes to its own setter, names as native bytes and stamps parsed, so they are
    // stored as those setters store them.
    switch (column) {
        case ListColumn::LeftName:
            setName(row, Side::Left, nativeName(text));
            return;
        case ListColumn::Marker:
            // The one place where a text becomes a marker: a cell written as text.
            store_.setMarkerText(row, text);
            cellChanged(row, ListColumn::Marker);
            return;
        case ListColumn::RightName:
            setName(row, Side::Right, nativeName(text));
            return;
        case ListColumn::Spare:
            return;  // nothing is ever kept there
        case ListColumn::LeftStamp:
            setStamp(row, Side::Left, StampText::fromString(text));
            return;
        case ListColumn::RightStamp:
            setStamp(row, Side::Right, StampText::fromString(text));
            return;
    }
}

void ComparisonList::setName(int row, Side side, const QByteArray& name) {
    store_.setName(row, side, name);
    cellChanged(row, nameColumn(side));
}

void ComparisonList::setMarker(int row, Marker marker) {
    store_.setMarker(row, marker);
    cellChanged(row, ListColumn::Marker);
}

void ComparisonList::setStamp(int row, Side side, const StampText& stamp) {
    store_.setStamp(row, side, stamp);
    cellChanged(row, stampColumn(side));
}

void ComparisonList::cellChanged(int row, ListColumn column) {
    // In a batch, the whole row is marked: publishChanges reports every column of the dirty range,
    // and markDirty drops rows the views do not know.
    if (inBatch()) {
        // Only rows the views already know need telling; new ones arrive as inserted.
        publisher_.markDirty(row, row);
        return;
    }
    const QModelIndex cell = index(row, int(column));
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

int ComparisonList::findRowCaseInsensitive(const QString& text) const {
    // A linear scan in display order that builds each left name's display text before comparing.
    for (int row = 0; row < size(); ++row)
        if (QString::compare(displayName(nameView(row, Side::Left).toByteArray()), text,
                             Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void ComparisonList::setHeaderText(ListColumn column, const QString& text) {
    headers_[std::size_t(column)] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, int(column), int(column));
}

void ComparisonList::setAutoSort(bool on) {
    // An unchanged value returns before any sort; switching automatic sorting off keeps the
    // current order.
    if (autoSort_ == on) return;
    autoSort_ = on;
    if (on) sortRows();
}

void ComparisonList::setSortColumn(ListColumn column) {
    if (sortColumn_ == column) return;
    sortColumn_ = column;
    if (autoSort_) sortRows();
}

void ComparisonList::setSortOrder(Qt::SortOrder order) {
    if (sortOrder_ == order) return;
    sortOrder_ = order;
    if (autoSort_) sortRows();
}

void ComparisonList::beginBatch() {
    // Only the outermost begin records size() as the views' count; a nested one only deepens the
    // batch.
    publisher_.begin(size());
}

void ComparisonList::endBatch() {
    Q_ASSERT(inBatch());
    // Read before end() lowers the depth, since publishChanges does nothing once the batch is
    // closed.
    const bool last = publisher_.isOutermost();
    if (last) publishChanges();  // as if still in the batch, then close it
    publisher_.end();
    // Names are compacted only when the outermost batch closes, after the views have caught up.
    if (last) store_.compactNames(tuning_.compactionSlack);
}

void ComparisonList::publishChanges() {
    if (!inBatch()) return;
    // Removals first: then the rows the views know are numbered as the list's own.
    while (const std::optional<BatchPublisher::Rows> run = publisher_.nextRemovalRun()) {
        // removalRunPublished runs between begin and end, so rowCount already reads the smaller
        // count when endRemoveRows asks.
        beginRemoveRows(QModelIndex(), run->first, run->last);
        publisher_.removalRunPublished();
        endRemoveRows();
    }
    // Tell only what changed: a whole-list change makes a view walk every row.
    if (const std::optional<BatchPublisher::Rows> dirty = publisher_.takeDirty())
        Q_EMIT dataChanged(index(dirty->first, 0), index(dirty->last, kListColumnCount - 1),
                           {Qt::DisplayRole});
    // Views knowing 10 rows, with rows 3 and 4 removed and 2 appended, get the removal of 3 to 4
    // (8 published), then the insert of 8 to 9.
    if (size() > publisher_.publishedRows()) {
        beginInsertRows(QModelIndex(), publisher_.publishedRows(), size() - 1);
        publisher_.rowsPublished(size());
        endInsertRows();
    }
}

int ComparisonList::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // In a batch, the views get the count they were last told, not the store's.
    return inBatch() ? publisher_.publishedRows() : size();
}

int ComparisonList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumnCount;
}

QVariant ComparisonList::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // A view row maps to -1 while its removal waits, so it reads empty until published.
    const int row = inBatch() ? publisher_.rowOfViewRow(index.row()) : index.row();
    if (row < 0 || row >= size()) return {};
    if (role == Qt::DisplayRole) return text(row, ListColumn(index.column()));
    if (role == Qt::TextAlignmentRole && index.column() == int(ListColumn::Marker))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant ComparisonList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kListColumnCount) return {};
    if (role == Qt::DisplayRole) return headers_[std::size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == int(ListColumn::Marker)
                                       ? Qt::Alignment(Qt::AlignCenter)
                                       : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ComparisonList::flags(const QModelIndex& index) const {
    // Read-only: a path typed in place could steer a copy or a delete.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace kestrama
