/*
 * Holds the comparison list's rows: two path references per row into one shared PathStore, a
 * marker id and two packed stamps. A parallel vector of per-side readings is kept at the same
 * positions. Marker ids index markerTexts_, which starts with the built-in markers and then holds
 * any other texts met. Stamps in the usual form become numbers, and any others go to a pool. Names
 * that are replaced or removed stay stored until compactNames rebuilds the store.
 */
#include "list/row_store.h"

#include <algorithm>
#include <cstring>

#include "platform/native_path.h"

namespace kestrama {

StampText StampText::fromLatin1(const char* text, int length) {
    StampText stamp;
    // Longer texts are cut to the buffer's size, and a negative length gives the empty text.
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

namespace {

// How many rows ahead a reordering asks for the memory it will need.
constexpr std::size_t kAhead = 16;

// Puts the rows (or what lies beside them) into the new order.
template <typename Row>
void permute(std::vector<Row>& rows, const quint32* order) {
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (std::size_t to = 0; to < rows.size(); ++to) {
        // Prefetches the source row needed kAhead steps later, since order visits the old rows in
        // random order.
        if (to + kAhead < rows.size()) __builtin_prefetch(&rows[order[to + kAhead]]);
        sorted.push_back(rows[order[to]]);
    }
    // order needs one entry per row, each below size(); target position to takes rows[order[to]].
    rows = std::move(sorted);
}

}  // namespace

RowStore::RowStore() {
    // Every marker's text is placed in table order, so a Marker value is also its index here.
    for (const MarkerEntry& entry : kMarkers) markerTexts_ << markerText(entry.marker);
}

void RowStore::clear() {
    rows_.clear();
    rows_.shrink_to_fit();
    readings_.clear();
    readings_.shrink_to_fit();
    names_.clear();
    namesDropped_ = false;
    oddStamps_.clear();
}

void RowStore::insert(int position, const QByteArray& leftNative) {
    ListRow row;
    row.name[Side::Left] = names_.add(leftNative);
    // Appending avoids the shifting insert; readings_ grows alongside so it stays aligned.
    if (position == size()) {
        rows_.push_back(row);
        readings_.emplace_back();
        return;
    }
    rows_.insert(rows_.begin() + position, row);
    readings_.insert(readings_.begin() + position, BySide<FileFingerprint>());
}

void RowStore::erase(int position) {
    rows_.erase(rows_.begin() + position);
    readings_.erase(readings_.begin() + position);
    // The erased row's names stay in the store, so the next compactNames has to count.
    namesDropped_ = true;
}

void RowStore::reorder(const quint32* order) {
    permute(rows_, order);
    permute(readings_, order);
}

void RowStore::setName(int row, Side side, const QByteArray& name) {
    ListRow& r = rows_[std::size_t(row)];
    const PathStore::Ref left = r.name[Side::Left];
    // Mostly both sides carry the same name: it is stored once.
    r.name[side] = side == Side::Right && name == names_.view(left) ? left : names_.add(name);
    namesDropped_ = true;
    // A new name resets that side's reading to 0.
    readings_[std::size_t(row)][side] = 0;
}

QString RowStore::text(int row, ListColumn column) const {
    const ListRow& r = rows_[std::size_t(row)];
    switch (column) {
        case ListColumn::LeftName:
            return displayName(names_.view(r.name[Side::Left]).toByteArray());
        case ListColumn::Marker:
            return markerTexts_[r.marker];
        case ListColumn::RightName:
            return displayName(names_.view(r.name[Side::Right]).toByteArray());
        case ListColumn::Spare:
            return {};
        case ListColumn::LeftStamp:
            return stampText(r.stamp[Side::Left]).toString();
        case ListColumn::RightStamp:
            return stampText(r.stamp[Side::Right]).toString();
    }
    return {};
}

PackedStamp RowStore::pack(const StampText& stamp) {
    PackedStamp packed;
    if (stamp.isEmpty()) return packed;
    quint64 number = PackedStamp::numberOf(stamp);
    if (number == 0) {
        // Other texts get the pool flag plus their index in oddStamps_, which only clear()
        // empties.
        number = PackedStamp::kPoolFlag | quint64(oddStamps_.size());
        oddStamps_.push_back(stamp);
    }
    packed.setValue(number);
    return packed;
}

StampText RowStore::stampText(PackedStamp stamp) const {
    const quint64 number = stamp.value();
    if (number == 0) return {};
    if (number & PackedStamp::kPoolFlag)
        return oddStamps_[std::size_t(number & ~PackedStamp::kPoolFlag)];
    return PackedStamp::textOf(number);
}

quint16 RowStore::markerId(const QString& text) {
    if (const std::optional<Marker> marker = markerOfText(text)) return quint16(*marker);
    // A handful of other texts ever exist; a linear look-up beats a hash here.
    const qsizetype found = markerTexts_.indexOf(text, qsizetype(kMarkerCount));
    if (found >= 0) return quint16(found);
    markerTexts_ << text;
    return quint16(markerTexts_.size() - 1);
}

void RowStore::compactNames(qsizetype slack) {
    // Names replaced or removed stay in the store until it is rebuilt; rebuild it once they
    // take up most of it (a long series of right drops, a synchronisation). Counting them
    // reads every row's names: not after a batch that dropped none (a comparison).
    if (!namesDropped_) return;
    namesDropped_ = false;
    // live sums what a fresh store would need for these rows, counting a shared name only once.
    qsizetype live = 0;
    for (const ListRow& row : rows_) {
        const PathStore::Ref left = row.name[Side::Left];
        const PathStore::Ref right = row.name[Side::Right];
        live += PathStore::storedBytesOf(names_.view(left));
        if (right != left) live += PathStore::storedBytesOf(names_.view(right));
    }
    // Example: with 10,000,000 live bytes and a slack of 1,000,000, the rebuild runs only at
    // 21,000,000 stored bytes or more.
    if (names_.storedBytes() < 2 * live + slack) return;
    PathStore compacted;
    QByteArray path;  // reused
    const auto copied = [&](PathStore::Ref ref) {
        path.resize(0);
        names_.view(ref).appendTo(path);
        return compacted.add(path);
    };
    for (ListRow& row : rows_) {
        PathStore::Ref& left = row.name[Side::Left];
        PathStore::Ref& right = row.name[Side::Right];
        // Sharing is checked before left is overwritten, so a shared name stays shared in the new
        // store.
        const bool shared = right == left;
        left = copied(left);
        right = shared ? left : copied(right);
    }
    // Every row now refers to the new store; views taken from the old store are no longer valid.
    names_ = std::move(compacted);
}

}  // namespace kestrama
