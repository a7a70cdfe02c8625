#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "main_window/ascii_case.h"
#include "main_window/comparison_list.h"
#include "platform/native_path.h"

namespace kestrama {
namespace {

// Order of the list: alphabetical without regard to letter case (case-folded text in code
// point order), equal texts by their exact text, equal rows in their previous order; the
// empty text comes first.
//
// A million rows must sort in well under a second, so no comparison allocates: each row's
// key is compared sixteen bytes at a time, held inline next to the row number; rows whose
// first sixteen bytes tie are ordered by the next sixteen, and so on.

// Sixteen bytes of a key from some offset on, zero-padded, as two big-endian numbers, so
// that comparing the numbers compares the bytes.
struct SortEntry {
    quint64 high = 0;
    quint64 low = 0;
    quint32 row = 0;
    NameStore::Ref name = NameStore::kEmpty;  // name columns only
};

constexpr qsizetype kChunk = 16;
// How many rows ahead a walk in random order asks for the memory it will need.
constexpr std::size_t kAhead = 16;

// Lowers the ASCII capitals among eight bytes at once (all bytes below 0x80).
quint64 lowerEight(quint64 x) {
    constexpr quint64 kOnes = 0x0101010101010101ull;
    const quint64 atLeastA = x + kOnes * (0x80 - 'A');
    const quint64 aboveZ = x + kOnes * (0x80 - 'Z' - 1);
    const quint64 capitals = atLeastA & ~aboveZ & kOnes * 0x80;
    return x | (capitals >> 2);  // 0x80 >> 2 is the 0x20 between 'A' and 'a'
}

quint64 packEight(const char* bytes, qsizetype available, bool lower) {
    if (available >= 8) {
        quint64 eight;
        std::memcpy(&eight, bytes, 8);
        return qFromBigEndian(lower ? lowerEight(eight) : eight);
    }
    quint64 packed = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        const char c = i < available ? (lower ? asciiLower(bytes[i]) : bytes[i]) : '\0';
        packed = (packed << 8) | uchar(c);
    }
    return packed;
}

// A key's bytes, and whether ASCII letters still have to be lowered on the way.
struct KeyBytes {
    const char* data;
    qsizetype size;
    bool lower;
};

void loadChunk(SortEntry& entry, const KeyBytes& key, qsizetype offset) {
    const qsizetype rest = key.size - offset;
    entry.high =
        rest > 0 ? packEight(key.data + offset, std::min<qsizetype>(rest, 8), key.lower) : 0;
    entry.low = rest > 8 ? packEight(key.data + offset + 8, rest - 8, key.lower) : 0;
}

// The keys of a name column: a plain ASCII name is its own key, lowered as it is read; any
// other name is case-folded once, when first met. Entries carry their row's name, so that
// the rows themselves are not read again at every level.
class NameKeys {
public:
    static constexpr bool kNamed = true;
    NameKeys(const std::vector<ListRow>& rows, const NameStore& names, bool left)
        : rows_(rows), names_(names), left_(left) {}
    void start(SortEntry& entry) const {
        entry.name = left_ ? rows_[entry.row].left : rows_[entry.row].right;
    }
    void prefetch(const SortEntry& entry) const { names_.prefetch(entry.name); }
    KeyBytes key(const SortEntry& entry) const {
        const QByteArrayView name = names_.view(entry.name);
        if (isAscii(name)) return {name.data(), name.size(), true};
        auto found = folded_.find(entry.name);
        if (found == folded_.end())
            found = folded_.emplace(entry.name, displayName(name).toCaseFolded().toUtf8()).first;
        return {found->second.constData(), found->second.size(), false};
    }
    // Rows whose folded names are equal: by the exact text (UTF-8 bytes are in code point order).
    int exactCompare(const SortEntry& a, const SortEntry& b) const {
        const QByteArrayView x = names_.view(a.name);
        const QByteArrayView y = names_.view(b.name);
        const qsizetype common = std::min(x.size(), y.size());
        const int c = common > 0 ? std::memcmp(x.data(), y.data(), std::size_t(common)) : 0;
        return c != 0 ? c : int(x.size() > y.size()) - int(x.size() < y.size());
    }

private:
    const std::vector<ListRow>& rows_;
    const NameStore& names_;
    bool left_;
    mutable std::unordered_map<NameStore::Ref, QByteArray> folded_;
};

// The keys of a timestamp column: the text itself, valid until the next key is asked for.
class StampKeys {
public:
    static constexpr bool kNamed = false;
    StampKeys(const ComparisonList& list, bool left) : list_(list), left_(left) {}
    void start(SortEntry&) const {}
    void prefetch(const SortEntry&) const {}
    KeyBytes key(const SortEntry& entry) const {
        current_ = left_ ? list_.leftStamp(int(entry.row)) : list_.rightStamp(int(entry.row));
        return {current_.data(), current_.length(), false};
    }
    int exactCompare(const SortEntry&, const SortEntry&) const { return 0; }

private:
    const ComparisonList& list_;
    bool left_;
    mutable StampText current_;
};

template <typename Keys>
class ChunkedSort {
public:
    ChunkedSort(const Keys& keys, bool descending) : keys_(keys), descending_(descending) {}

    // Orders entries [begin, end), whose keys are known to be equal before offset.
    void sort(SortEntry* begin, SortEntry* end, qsizetype offset) const {
        bool longer = false;
        for (SortEntry* e = begin; e != end; ++e) {
            if (end - e > std::ptrdiff_t(kAhead)) keys_.prefetch(e[kAhead]);
            const KeyBytes key = keys_.key(*e);
            loadChunk(*e, key, offset);
            longer = longer || key.size > offset + kChunk;
        }
        std::sort(begin, end, [this](const SortEntry& a, const SortEntry& b) {
            if (a.high != b.high) return (a.high < b.high) != descending_;
            if (a.low != b.low) return (a.low < b.low) != descending_;
            return a.row < b.row;
        });
        for (SortEntry* run = begin; run != end;) {
            SortEntry* runEnd = run + 1;
            while (runEnd != end && runEnd->high == run->high && runEnd->low == run->low) ++runEnd;
            if (runEnd - run > 1) {
                if (longer)
                    sort(run, runEnd, offset + kChunk);
                else
                    sortEqualKeys(run, runEnd);
            }
            run = runEnd;
        }
    }

private:
    void sortEqualKeys(SortEntry* begin, SortEntry* end) const {
        std::sort(begin, end, [this](const SortEntry& a, const SortEntry& b) {
            if (const int c = keys_.exactCompare(a, b); c != 0) return (c < 0) != descending_;
            return a.row < b.row;
        });
    }

    const Keys& keys_;
    bool descending_;
};

// Whether reading the names in row order would jump about in the store. After a fill, or
// a sort by name, a row's name lies near the one before (the files of one folder are
// stored together), and arranging would only cost time and memory.
bool jumpsAbout(const std::vector<SortEntry>& entries, const ListTuning& tuning) {
    std::size_t far = 0;
    for (std::size_t i = 1; i < entries.size(); ++i)
        far +=
            std::abs(qint64(entries[i].name) - qint64(entries[i - 1].name)) > tuning.sortNearBytes;
    return far > entries.size() / tuning.sortFarShare;
}

// Puts the entries in the order their names lie in the store (a radix sort on the
// reference), so that the first pass over the names reads memory front to back.
void arrangeByStorePlace(std::vector<SortEntry>& entries) {
    std::vector<SortEntry> buffer(entries.size());
    for (int shift = 0; shift < 32; shift += 16) {
        std::vector<std::size_t> start((1 << 16) + 1, 0);
        for (const SortEntry& e : entries) ++start[((e.name >> shift) & 0xFFFF) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const SortEntry& e : entries) buffer[start[(e.name >> shift) & 0xFFFF]++] = e;
        entries.swap(buffer);
    }
}

template <typename Keys>
std::vector<quint32> orderByKeys(const Keys& keys, std::size_t n, bool descending,
                                 const ListTuning& tuning) {
    std::vector<SortEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i].row = quint32(i);
        keys.start(entries[i]);
    }
    if (Keys::kNamed && jumpsAbout(entries, tuning)) arrangeByStorePlace(entries);
    ChunkedSort<Keys>(keys, descending).sort(entries.data(), entries.data() + n, 0);
    std::vector<quint32> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = entries[i].row;
    return order;
}

// Few distinct markers exist: rank their texts once, then place the rows by rank, keeping
// the previous order within each rank.
std::vector<quint32> orderByMarker(const std::vector<ListRow>& rows, const QStringList& markerTexts,
                                   bool descending) {
    std::vector<int> byText(std::size_t(markerTexts.size()));
    std::iota(byText.begin(), byText.end(), 0);
    std::stable_sort(byText.begin(), byText.end(), [&](int a, int b) {
        const QString& x = markerTexts[a];
        const QString& y = markerTexts[b];
        if (const int c = x.toCaseFolded().compare(y.toCaseFolded()); c != 0) return c < 0;
        return x < y;
    });
    std::vector<std::size_t> rank(byText.size());
    for (std::size_t r = 0; r < byText.size(); ++r)
        rank[std::size_t(byText[r])] = descending ? byText.size() - 1 - r : r;

    std::vector<std::size_t> start(byText.size() + 1, 0);
    for (const ListRow& row : rows) ++start[rank[row.marker] + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<quint32> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[start[rank[rows[i].marker]]++] = quint32(i);
    return order;
}

// Puts the rows into the new order (order[to] is the row that goes to `to`).
template <typename Row>
void permute(std::vector<Row>& rows, const std::vector<quint32>& order) {
    std::vector<Row> sorted(rows.size());
    for (std::size_t to = 0; to < rows.size(); ++to) {
        if (to + kAhead < rows.size()) __builtin_prefetch(&rows[order[to + kAhead]]);
        sorted[to] = rows[order[to]];
    }
    rows = std::move(sorted);
}

}  // namespace

void ComparisonList::sortRows() {
    const std::size_t n = rows_.size();
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    std::vector<quint32> order;
    switch (ListColumn(sortColumn_)) {
        case ListColumn::LeftName:
        case ListColumn::RightName:
            order = orderByKeys(
                NameKeys(rows_, names_, ListColumn(sortColumn_) == ListColumn::LeftName), n,
                descending, tuning_);
            break;
        case ListColumn::Marker:
            order = orderByMarker(rows_, markerTexts_, descending);
            break;
        case ListColumn::LeftStamp:
        case ListColumn::RightStamp:
            order = orderByKeys(StampKeys(*this, ListColumn(sortColumn_) == ListColumn::LeftStamp),
                                n, descending, tuning_);
            break;
        case ListColumn::Spare:
            return;  // every cell is empty: nothing moves
    }

    const bool notify = !inBatch();
    if (notify) Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    permute(rows_, order);
    permute(readings_, order);
    if (!notify) {
        // Every row the views know may show another row now.
        markDirty(0, size() - 1);
        return;
    }

    // Keep the selection and the current row on the rows they belonged to.
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        std::vector<int> newPosition(n);
        for (std::size_t to = 0; to < n; ++to) newPosition[order[to]] = int(to);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex& idx : persistent)
            moved << (idx.row() < int(n) ? index(newPosition[std::size_t(idx.row())], idx.column())
                                         : QModelIndex());
        changePersistentIndexList(persistent, moved);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace kestrama
