#include "list/comparison_list.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/native_path.h"

namespace kestrama {

StampText StampText::fromLatin1(const char* text, int length) {
    StampText stamp;
    stamp.length_ = quint8(std::clamp(length, 0, int(stamp.chars_.size())));
    std::memcpy(stamp.chars_.data(), text, stamp.length_);
    return stamp;
}

StampText StampText::fromString(const QString& text) {
    const QByteArray latin1 = text.toLatin1();
    return fromLatin1(latin1.constData(), int(latin1.size()));
}

QString StampText::toString() const {
    return QString::fromLatin1(chars_.data(), length_);
}

bool operator==(const StampText& a, const StampText& b) {
    return a.length_ == b.length_ && std::memcmp(a.chars_.data(), b.chars_.data(), a.length_) == 0;
}

ComparisonList::ComparisonList(QObject* parent) : QAbstractTableModel(parent) {
    markerTexts_ << QString();
    headers_ = {QStringLiteral("Erster Ordner"),
                QStringLiteral("<?>"),
                QStringLiteral("Zweiter Ordner"),
                QString(),
                QStringLiteral("unsichtbar für datum LINKS"),
                QStringLiteral("unsichtbar für datum Rechts")};
}

void ComparisonList::reopenRow(int row) {
    if (!isTaken(row)) return;
    reopened_.insert(std::lower_bound(reopened_.begin(), reopened_.end(), row), row);
}

void ComparisonList::releaseTakenRows() {
    takenFrom_ = kNoneTaken;
    reopened_.clear();
}

bool ComparisonList::isTaken(int row) const {
    return row >= takenFrom_ && !std::binary_search(reopened_.begin(), reopened_.end(), row);
}

void ComparisonList::clear() {
    releaseTakenRows();
    if (rows_.empty()) return;
    const bool notify = !inBatch();
    if (notify) beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    readings_.clear();
    readings_.shrink_to_fit();
    names_.clear();
    namesDropped_ = false;
    oddStamps_.clear();
    if (notify) endResetModel();
    // Views were told of the reset even in a batch: they must never see rows that are gone.
    if (!notify) {
        beginResetModel();
        publishedRows_ = 0;
        hiddenRemovals_.clear();
        dirtyFirst_ = dirtyLast_ = -1;
        endResetModel();
    }
}

void ComparisonList::insertRow(int position, const QByteArray& leftNative) {
    position = std::clamp(position, 0, size());
    ListRow row;
    row.left = names_.add(leftNative);
    if (inBatch()) {
        // Only appends stay invisible until the batch ends; an insert in the middle would
        // shift rows under a view that does not know.
        Q_ASSERT(position == size());
        rows_.push_back(row);
        readings_.emplace_back();
        return;
    }
    beginInsertRows(QModelIndex(), position, position);
    rows_.insert(rows_.begin() + position, row);
    readings_.insert(readings_.begin() + position, Readings());
    endInsertRows();
}

void ComparisonList::removeRowAt(int position) {
    if (position < 0 || position >= size()) return;
    if (takenFrom_ != kNoneTaken) {
        // The rows after it move up by one.
        if (position < takenFrom_) --takenFrom_;
        const auto at = std::lower_bound(reopened_.begin(), reopened_.end(), position);
        for (auto later =
                 reopened_.erase(at, at != reopened_.end() && *at == position ? at + 1 : at);
             later != reopened_.end(); ++later)
            --*later;
    }
    if (inBatch()) {
        // A row appended in this batch is unknown to the views; any other stays in their
        // count, shown empty, until the removal is published.
        if (position < publishedRows_ - int(hiddenRemovals_.size())) {
            const int viewRow = viewRowOfRow(position);
            hiddenRemovals_.insert(std::lower_bound(hiddenRemovals_.begin(), hiddenRemovals_.end(),
                                                    viewRow, std::greater<int>()),
                                   viewRow);
        }
        rows_.erase(rows_.begin() + position);
        readings_.erase(readings_.begin() + position);
        namesDropped_ = true;
        // The written rows after it move up by one.
        if (dirtyFirst_ > position) --dirtyFirst_;
        if (dirtyLast_ >= position) --dirtyLast_;
        if (dirtyLast_ < dirtyFirst_) dirtyFirst_ = dirtyLast_ = -1;
        if (hiddenRemovals_.size() >= tuning_.maxHiddenRemovals) publishChanges();
        return;
    }
    beginRemoveRows(QModelIndex(), position, position);
    rows_.erase(rows_.begin() + position);
    namesDropped_ = true;
    readings_.erase(readings_.begin() + position);
    endRemoveRows();
}

QString ComparisonList::text(int row, ListColumn column) const {
    const ListRow& r = rows_[std::size_t(row)];
    switch (column) {
        case ListColumn::LeftName:
            return displayName(names_.view(r.left).toByteArray());
        case ListColumn::Marker:
            return markerTexts_[r.marker];
        case ListColumn::RightName:
            return displayName(names_.view(r.right).toByteArray());
        case ListColumn::Spare:
            return {};
        case ListColumn::LeftStamp:
            return stampText(r.leftStamp).toString();
        case ListColumn::RightStamp:
            return stampText(r.rightStamp).toString();
    }
    return {};
}

void ComparisonList::setText(int row, ListColumn column, const QString& text) {
    switch (column) {
        case ListColumn::LeftName:
            setLeftNative(row, nativeName(text));
            return;
        case ListColumn::Marker:
            setMarker(row, text);
            return;
        case ListColumn::RightName:
            setRightNative(row, nativeName(text));
            return;
        case ListColumn::Spare:
            return;  // nothing is ever kept there
        case ListColumn::LeftStamp:
            setLeftStamp(row, StampText::fromString(text));
            return;
        case ListColumn::RightStamp:
            setRightStamp(row, StampText::fromString(text));
            return;
    }
}

void ComparisonList::setLeftNative(int row, const QByteArray& name) {
    rows_[std::size_t(row)].left = names_.add(name);
    namesDropped_ = true;
    readings_[std::size_t(row)].left = 0;
    cellChanged(row, ListColumn::LeftName);
}

void ComparisonList::setRightNative(int row, const QByteArray& name) {
    ListRow& r = rows_[std::size_t(row)];
    // Mostly both sides carry the same name: it is stored once.
    r.right = name == names_.view(r.left) ? r.left : names_.add(name);
    namesDropped_ = true;
    readings_[std::size_t(row)].right = 0;
    cellChanged(row, ListColumn::RightName);
}

void ComparisonList::setMarker(int row, const QString& marker) {
    rows_[std::size_t(row)].marker = markerId(marker);
    cellChanged(row, ListColumn::Marker);
}

PackedStamp ComparisonList::pack(const StampText& stamp) {
    PackedStamp packed;
    if (stamp.isEmpty()) return packed;
    quint64 number = PackedStamp::numberOf(stamp);
    if (number == 0) {
        number = PackedStamp::kPoolFlag | quint64(oddStamps_.size());
        oddStamps_.push_back(stamp);
    }
    packed.setValue(number);
    return packed;
}

StampText ComparisonList::stampText(PackedStamp stamp) const {
    const quint64 number = stamp.value();
    if (number == 0) return {};
    if (number & PackedStamp::kPoolFlag)
        return oddStamps_[std::size_t(number & ~PackedStamp::kPoolFlag)];
    return PackedStamp::textOf(number);
}

void ComparisonList::setLeftStamp(int row, const StampText& stamp) {
    rows_[std::size_t(row)].leftStamp = pack(stamp);
    cellChanged(row, ListColumn::LeftStamp);
}

void ComparisonList::setRightStamp(int row, const StampText& stamp) {
    rows_[std::size_t(row)].rightStamp = pack(stamp);
    cellChanged(row, ListColumn::RightStamp);
}

quint16 ComparisonList::markerId(const QString& marker) {
    // A handful of distinct markers ever exist; a linear look-up beats a hash here.
    const qsizetype found = markerTexts_.indexOf(marker);
    if (found >= 0) return quint16(found);
    markerTexts_ << marker;
    return quint16(markerTexts_.size() - 1);
}

void ComparisonList::cellChanged(int row, ListColumn column) {
    if (inBatch()) {
        // Only rows the views already know need telling; new ones arrive as inserted.
        markDirty(row, row);
        return;
    }
    const QModelIndex cell = index(row, int(column));
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

int ComparisonList::findRowCaseInsensitive(const QString& text) const {
    for (int row = 0; row < size(); ++row)
        if (QString::compare(displayName(leftNativeView(row).toByteArray()), text,
                             Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void ComparisonList::setHeaderText(ListColumn column, const QString& text) {
    headers_[std::size_t(column)] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, int(column), int(column));
}

void ComparisonList::setAutoSort(bool on) {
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
    if (batchDepth_++ != 0) return;
    publishedRows_ = size();
    hiddenRemovals_.clear();
    dirtyFirst_ = dirtyLast_ = -1;
}

void ComparisonList::endBatch() {
    Q_ASSERT(batchDepth_ > 0);
    if (--batchDepth_ == 0) {
        ++batchDepth_;  // publish as if still in the batch, then close it
        publishChanges();
        --batchDepth_;
        compactNames();
    }
}

void ComparisonList::compactNames() {
    // Names replaced or removed stay in the store until it is rebuilt; rebuild it once they
    // take up most of it (a long series of right drops, a synchronisation). Counting them
    // reads every row's names: not after a batch that dropped none (a comparison).
    if (!namesDropped_) return;
    namesDropped_ = false;
    qsizetype live = 0;
    for (const ListRow& row : rows_) {
        live += PathStore::storedBytesOf(names_.view(row.left));
        if (row.right != row.left) live += PathStore::storedBytesOf(names_.view(row.right));
    }
    if (names_.storedBytes() < 2 * live + tuning_.compactionSlack) return;
    PathStore compacted;
    QByteArray path;  // reused
    const auto copied = [&](PathStore::Ref ref) {
        path.resize(0);
        names_.view(ref).appendTo(path);
        return compacted.add(path);
    };
    for (ListRow& row : rows_) {
        const bool shared = row.right == row.left;
        row.left = copied(row.left);
        row.right = shared ? row.left : copied(row.right);
    }
    names_ = std::move(compacted);
}

void ComparisonList::publishChanges() {
    if (!inBatch()) return;
    // Removals first: then the rows the views know are numbered as the list's own.
    publishRemovals();
    // Tell only what changed: a whole-list change makes a view walk every row.
    if (dirtyFirst_ >= 0) {
        const int first = dirtyFirst_;
        const int last = std::min(dirtyLast_, publishedRows_ - 1);
        dirtyFirst_ = dirtyLast_ = -1;
        if (first <= last)
            Q_EMIT dataChanged(index(first, 0), index(last, kListColumnCount - 1),
                               {Qt::DisplayRole});
    }
    if (size() > publishedRows_) {
        beginInsertRows(QModelIndex(), publishedRows_, size() - 1);
        publishedRows_ = size();
        endInsertRows();
    }
}

void ComparisonList::markDirty(int first, int last) {
    last = std::min(last, publishedRows_ - int(hiddenRemovals_.size()) - 1);
    if (first > last) return;
    dirtyFirst_ = dirtyFirst_ < 0 ? first : std::min(dirtyFirst_, first);
    dirtyLast_ = std::max(dirtyLast_, last);
}

void ComparisonList::publishRemovals() {
    // Highest first, one notice per run of adjacent rows, so that the positions still to
    // come stay valid. A synchronisation that removes rows from the end gives one run.
    while (!hiddenRemovals_.empty()) {
        const int high = hiddenRemovals_.front();
        std::size_t count = 1;
        while (count < hiddenRemovals_.size() && hiddenRemovals_[count] == high - int(count))
            ++count;
        beginRemoveRows(QModelIndex(), high - int(count) + 1, high);
        hiddenRemovals_.erase(hiddenRemovals_.begin(),
                              hiddenRemovals_.begin() + std::ptrdiff_t(count));
        publishedRows_ -= int(count);
        endRemoveRows();
    }
}

int ComparisonList::viewRowOfRow(int row) const {
    // Every hidden removal at or before it moves it one further down in the views' count.
    int viewRow = row;
    for (auto hidden = hiddenRemovals_.rbegin();
         hidden != hiddenRemovals_.rend() && *hidden <= viewRow; ++hidden)
        ++viewRow;
    return viewRow;
}

int ComparisonList::rowOfViewRow(int viewRow) const {
    // The hidden removals are in descending order: those before viewRow form the tail.
    const auto before = std::partition_point(hiddenRemovals_.begin(), hiddenRemovals_.end(),
                                             [viewRow](int hidden) { return hidden >= viewRow; });
    if (before != hiddenRemovals_.begin() && *(before - 1) == viewRow) return -1;  // removed
    return viewRow - int(hiddenRemovals_.end() - before);
}

int ComparisonList::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return inBatch() ? publishedRows_ : size();
}

int ComparisonList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumnCount;
}

QVariant ComparisonList::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = inBatch() ? rowOfViewRow(index.row()) : index.row();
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
