#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "list/ascii_case.h"
#include "list/comparison_list.h"
#include "platform/native_path.h"
#include "platform/thread_start.h"

namespace kestrama {
namespace {

// Order of the list: alphabetical without regard to letter case (case-folded text in code
// point order), equal texts by their exact text, equal rows in their previous order; the
// empty text comes first.
//
// A million rows must sort in a fraction of a second, so no comparison allocates and names
// are looked at seldom: a multikey quicksort over entries that each hold a few words of
// their row's key from the depth being sorted (big-endian, so that comparing the numbers
// compares the bytes). Rows whose words tie go on with the next ones, and only when those
// are used up is the name read again.

// The rows in their new order: order[to] is the row that goes to `to`.
using Order = std::unique_ptr<quint32[]>;

// Bytes of a key kept in an entry: enough that most rows are placed after one look at
// their name, each look being a likely cache miss in a store of tens of megabytes.
constexpr int kWords = 2;

struct SortEntry {
    // The key's bytes from the depth being sorted, eight to a word, inverted when descending.
    quint64 words[kWords];
    quint32 row;
    PathStore::Ref name;  // name columns only
};
static_assert(sizeof(SortEntry) == 8 * kWords + 8);

constexpr qsizetype kWordBytes = 8;
constexpr qsizetype kEntryBytes = kWordBytes * kWords;
// How many rows ahead a walk in random order asks for the memory it will need, in each of
// the steps that reading a key takes.
constexpr std::ptrdiff_t kAhead = 16;
constexpr int kPrefetchSteps = 3;
// From this many rows on, a sort takes a second thread.
constexpr std::size_t kTwoThreadsFrom = 65536;
// Stretches of the name store by which a sort arranges its entries before it reads them.
constexpr PathStore::Ref kStoreStretches = 65536;
// Groups this small are sorted by whole keys at once.
constexpr std::ptrdiff_t kSmallGroup = 16;

// Lowers the ASCII capitals among eight bytes at once (all bytes below 0x80).
quint64 lowerEight(quint64 x) {
    constexpr quint64 kOnes = 0x0101010101010101ull;
    const quint64 atLeastA = x + kOnes * (0x80 - 'A');
    const quint64 aboveZ = x + kOnes * (0x80 - 'Z' - 1);
    const quint64 capitals = atLeastA & ~aboveZ & kOnes * 0x80;
    return x | (capitals >> 2);  // 0x80 >> 2 is the 0x20 between 'A' and 'a'
}

// A key's bytes, and whether ASCII letters still have to be lowered on the way.
struct KeyBytes {
    PathView bytes;
    bool lower;
};

// Eight bytes of a key from offset on, zero-padded: keys hold no zero byte, so a key that
// ends sorts before every longer one, and a word whose last byte is zero ends its key.
quint64 wordOf(const KeyBytes& key, qsizetype offset) {
    const QByteArrayView folder = key.bytes.folder();
    const QByteArrayView leaf = key.bytes.leaf();
    quint64 eight = 0;
    if (offset + 8 <= folder.size()) {
        std::memcpy(&eight, folder.data() + offset, 8);
    } else if (offset >= folder.size() && offset - folder.size() + 8 <= leaf.size()) {
        std::memcpy(&eight, leaf.data() + (offset - folder.size()), 8);
    } else {
        char bytes[8] = {};
        key.bytes.copy(offset, std::min<qsizetype>(key.bytes.size() - offset, 8), bytes);
        std::memcpy(&eight, bytes, 8);
    }
    // Lowering works byte by byte, so it may come before the byte order is fixed.
    return qFromBigEndian(key.lower ? lowerEight(eight) : eight);
}

bool endsKey(quint64 word) {
    return (word & 0xFF) == 0;
}

void fillWords(const KeyBytes& key, qsizetype depth, quint64* words) {
    for (int w = 0; w < kWords; ++w)
        words[w] =
            depth + w * kWordBytes < key.bytes.size() ? wordOf(key, depth + w * kWordBytes) : 0;
}

// Byte order of two paths, without making either whole.
int compareBytes(const PathView& x, const PathView& y) {
    const qsizetype common = std::min(x.size(), y.size());
    constexpr qsizetype kStep = 64;
    char a[kStep], b[kStep];
    for (qsizetype at = 0; at < common; at += kStep) {
        const qsizetype n = std::min(kStep, common - at);
        x.copy(at, n, a);
        y.copy(at, n, b);
        if (const int c = std::memcmp(a, b, std::size_t(n)); c != 0) return c;
    }
    return int(x.size() > y.size()) - int(x.size() < y.size());
}

// The keys of a name column: a plain ASCII name is its own key, lowered as it is read; any
// other name is case-folded once, when first met. Entries carry their row's name, so that
// the rows themselves are not read again at every level.
class NameKeys {
public:
    NameKeys(const std::vector<ListRow>& rows, const PathStore& names, Side side)
        : rows_(rows), names_(names), side_(side) {}
    // The same keys with a cache of their own, for another thread.
    NameKeys fresh() const { return NameKeys(rows_, names_, side_); }
    // The entries in the order their names lie in the store, by stretches of it: loading
    // the keys then reads the store from front to back, where the rows' order (an earlier
    // sort's) made it wait for memory three times a row. This order decides nothing: equal
    // keys go by row number.
    void start(SortEntry* entries, std::size_t n) const {
        const auto nameOf = [this](std::size_t i) { return rows_[i].name[side_]; };
        PathStore::Ref highest = 0;
        for (std::size_t i = 0; i < n; ++i) highest = std::max(highest, nameOf(i));
        int shift = 0;
        while ((highest >> shift) >= kStoreStretches) ++shift;
        std::vector<std::size_t> next(std::size_t(highest >> shift) + 2, 0);
        for (std::size_t i = 0; i < n; ++i) ++next[(nameOf(i) >> shift) + 1];
        std::partial_sum(next.begin(), next.end(), next.begin());
        for (std::size_t i = 0; i < n; ++i) {
            const PathStore::Ref name = nameOf(i);
            SortEntry& entry = entries[next[name >> shift]++];
            entry.row = quint32(i);
            entry.name = name;
        }
    }
    void prefetch(const SortEntry& entry, int step) const { names_.prefetch(entry.name, step); }
    void load(const SortEntry& entry, qsizetype depth, quint64* words) const {
        fillWords(key(entry), depth, words);
    }
    bool ends(quint64 word) const { return endsKey(word); }
    // Rows whose folded names are equal: by the exact text (UTF-8 bytes are in code point order).
    int exactCompare(const SortEntry& a, const SortEntry& b) const {
        return compareBytes(names_.view(a.name), names_.view(b.name));
    }

private:
    KeyBytes key(const SortEntry& entry) const {
        const PathView name = names_.view(entry.name);
        if (name.isAscii()) return {name, true};
        auto found = folded_.find(entry.name);
        if (found == folded_.end())
            found =
                folded_.emplace(entry.name, displayName(name.toByteArray()).toCaseFolded().toUtf8())
                    .first;
        return {PathView({}, found->second), false};
    }

    const std::vector<ListRow>& rows_;
    const PathStore& names_;
    Side side_;
    mutable std::unordered_map<PathStore::Ref, QByteArray> folded_;
};

// The keys of a timestamp column. A stamp in the usual form is a number in the order of its
// text, and the empty text is 0: the number is the whole key. Any other text (in the pool)
// makes the column compare texts.
class StampKeys {
public:
    StampKeys(const RowStore& store, Side side) : store_(store), rows_(store.rows()), side_(side) {
        for (const ListRow& row : rows_)
            if (stamp(row).value() & PackedStamp::kPoolFlag) byText_ = true;
    }
    StampKeys fresh() const { return *this; }
    void start(SortEntry* entries, std::size_t n) const {
        for (std::size_t i = 0; i < n; ++i) {
            entries[i].row = quint32(i);
            entries[i].name = PathStore::kEmpty;
        }
    }
    void prefetch(const SortEntry&, int) const {}
    void load(const SortEntry& entry, qsizetype depth, quint64* words) const {
        if (!byText_) {
            std::fill(words, words + kWords, 0);
            words[0] = stamp(rows_[entry.row]).value();
            return;
        }
        const int row = int(entry.row);
        const StampText text = store_.stampText(store_.packedStamp(row, side_));
        fillWords({PathView({}, QByteArrayView(text.data(), text.length())), false}, depth, words);
    }
    bool ends(quint64 word) const { return !byText_ || endsKey(word); }
    int exactCompare(const SortEntry&, const SortEntry&) const { return 0; }

private:
    PackedStamp stamp(const ListRow& row) const { return row.stamp[side_]; }

    const RowStore& store_;
    const std::vector<ListRow>& rows_;
    Side side_;
    bool byText_ = false;
};

template <typename Keys>
class KeySort {
public:
    KeySort(const Keys& keys, bool descending) : keys_(keys), descending_(descending) {}

    // Orders entries [begin, end), whose keys are known to be equal before depth.
    void sort(SortEntry* begin, SortEntry* end, qsizetype depth) const {
        load(begin, end, depth);
        sortLoaded(begin, end, depth, 0);
    }

    // The same on two threads, the other one sorting with `other` (keys of its own: their
    // caches are not shared). Each loads half of the keys; then the entries are split at the
    // median of a sample, and each thread sorts one part. A sort waits for memory at nearly
    // every name, so a second core takes off much of its time.
    void sortInTwo(SortEntry* begin, SortEntry* end, const KeySort& other) const {
        SortEntry* const half = begin + (end - begin) / 2;
        besideEachOther([&] { other.load(begin, half, 0); }, [&] { load(half, end, 0); });
        SortEntry* const split = splitAtSampleMedian(begin, end);
        besideEachOther([&] { other.sortLoaded(begin, split, 0, 0); },
                        [&] { sortLoaded(split, end, 0, 0); });
    }

private:
    void load(SortEntry* begin, SortEntry* end, qsizetype depth) const {
        for (SortEntry* e = begin; e != end; ++e) {
            for (int step = 0; step < kPrefetchSteps; ++step)
                if (end - e > (kPrefetchSteps - step) * kAhead)
                    keys_.prefetch(e[(kPrefetchSteps - step) * kAhead], step);
            keys_.load(*e, depth, e->words);
            if (descending_)
                for (quint64& word : e->words) word = ~word;
        }
    }

    static bool loadedLess(const SortEntry& a, const SortEntry& b) {
        return std::lexicographical_compare(a.words, a.words + kWords, b.words, b.words + kWords);
    }

    // Entries whose loaded words are below the median of a sample first, the others after:
    // equal words stay on one side, so each side sorts alone.
    static SortEntry* splitAtSampleMedian(SortEntry* begin, SortEntry* end) {
        constexpr std::ptrdiff_t kSample = 63;
        SortEntry sample[kSample];
        for (std::ptrdiff_t i = 0; i < kSample; ++i) sample[i] = begin[(end - begin) * i / kSample];
        std::nth_element(sample, sample + kSample / 2, sample + kSample, loadedLess);
        const SortEntry pivot = sample[kSample / 2];
        return std::partition(begin, end,
                              [&pivot](const SortEntry& e) { return loadedLess(e, pivot); });
    }

    // Runs there on a thread of its own and here on this one; both in turn when no thread
    // can be had.
    template <typename There, typename Here>
    static void besideEachOther(const There& there, const Here& here) {
        std::future<void> done = startOnThread(there);
        here();
        if (done.valid()) done.get();
    }

    bool ends(quint64 word) const { return keys_.ends(descending_ ? ~word : word); }

    // Three-way partitions by word w of the loaded bytes: the smaller and the larger part go
    // on with this word, the equal part with the next one (or is finished when its keys end).
    void sortLoaded(SortEntry* begin, SortEntry* end, qsizetype depth, int w) const {
        while (end - begin > kSmallGroup) {
            const quint64 pivot =
                medianOfThree(begin->words[w], begin[(end - begin) / 2].words[w], end[-1].words[w]);
            SortEntry* less = begin;
            SortEntry* greater = end;
            for (SortEntry* e = begin; e < greater;) {
                if (e->words[w] < pivot) {
                    if (e != less) std::swap(*e, *less);
                    ++e;
                    ++less;
                } else if (e->words[w] > pivot) {
                    std::swap(*e, *--greater);
                } else {
                    ++e;
                }
            }
            goOnWithEqual(less, greater, depth, w);
            // The smaller side by recursion, the larger in this loop: the stack stays short.
            if (less - begin < end - greater) {
                sortLoaded(begin, less, depth, w);
                begin = greater;
            } else {
                sortLoaded(greater, end, depth, w);
                end = less;
            }
        }
        sortSmall(begin, end, depth, w);
    }

    static quint64 medianOfThree(quint64 a, quint64 b, quint64 c) {
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    }

    // Entries equal in words up to w: finished when their keys end there, otherwise on with
    // the next word, or with the next bytes of their keys when the loaded ones are used up.
    void goOnWithEqual(SortEntry* begin, SortEntry* end, qsizetype depth, int w) const {
        if (end - begin < 2) return;
        if (ends(begin->words[w]))
            finish(begin, end);
        else if (w + 1 < kWords)
            sortLoaded(begin, end, depth, w + 1);
        else
            sort(begin, end, depth + kEntryBytes);
    }

    // By the loaded words from w on, then each run of ties as above.
    void sortSmall(SortEntry* begin, SortEntry* end, qsizetype depth, int w) const {
        if (end - begin < 2) return;
        const auto less = [w](const SortEntry& a, const SortEntry& b) {
            return std::lexicographical_compare(a.words + w, a.words + kWords, b.words + w,
                                                b.words + kWords);
        };
        std::sort(begin, end, less);
        for (SortEntry* run = begin; run != end;) {
            SortEntry* runEnd = run + 1;
            while (runEnd != end && !less(*run, *runEnd)) ++runEnd;
            // Tied in every word: the first one that ends the key ends it for all of them.
            int v = w;
            while (v + 1 < kWords && !ends(run->words[v])) ++v;
            goOnWithEqual(run, runEnd, depth, v);
            run = runEnd;
        }
    }

    // Equal keys: by the exact text, then in their previous order.
    bool lastResort(const SortEntry& a, const SortEntry& b) const {
        if (const int c = keys_.exactCompare(a, b); c != 0) return (c < 0) != descending_;
        return a.row < b.row;
    }

    void finish(SortEntry* begin, SortEntry* end) const {
        std::sort(begin, end,
                  [this](const SortEntry& a, const SortEntry& b) { return lastResort(a, b); });
    }

    const Keys& keys_;
    bool descending_;
};

template <typename Keys>
Order orderByKeys(const Keys& keys, std::size_t n, bool descending) {
    auto entries = std::make_unique_for_overwrite<SortEntry[]>(n);
    keys.start(entries.get(), n);
    const KeySort<Keys> sorter(keys, descending);
    if (n < kTwoThreadsFrom) {
        sorter.sort(entries.get(), entries.get() + n, 0);
    } else {
        const Keys otherKeys = keys.fresh();
        sorter.sortInTwo(entries.get(), entries.get() + n, KeySort<Keys>(otherKeys, descending));
    }
    Order order = std::make_unique_for_overwrite<quint32[]>(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = entries[i].row;
    return order;
}

// Few distinct markers exist: rank their texts once, then place the rows by rank, keeping
// the previous order within each rank.
Order orderByMarker(const std::vector<ListRow>& rows, const QStringList& markerTexts,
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
    Order order = std::make_unique_for_overwrite<quint32[]>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[start[rank[rows[i].marker]]++] = quint32(i);
    return order;
}

}  // namespace

void ComparisonList::sortRows() {
    if (sortColumn_ == ListColumn::Spare) return;  // every cell is empty: nothing moves
    const Order order = rowOrder();
    const bool notify = !inBatch();
    if (notify) Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    store_.reorder(order.get());
    if (!notify) {
        // Every row the views know may show another row now.
        publisher_.markDirty(0, size() - 1);
        return;
    }
    movePersistentIndexes(order.get());
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Order ComparisonList::rowOrder() const {
    const std::vector<ListRow>& rows = store_.rows();
    const std::size_t n = rows.size();
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    switch (sortColumn_) {
        case ListColumn::LeftName:
        case ListColumn::RightName:
            return orderByKeys(
                NameKeys(rows, store_.names(),
                         sortColumn_ == ListColumn::LeftName ? Side::Left : Side::Right),
                n, descending);
        case ListColumn::Marker:
            return orderByMarker(rows, store_.markerTexts(), descending);
        case ListColumn::LeftStamp:
        case ListColumn::RightStamp:
            return orderByKeys(
                StampKeys(store_, sortColumn_ == ListColumn::LeftStamp ? Side::Left : Side::Right),
                n, descending);
        case ListColumn::Spare:
            break;  // sortRows leaves it alone
    }
    return {};
}

// Keeps the selection and the current row on the rows they belonged to.
void ComparisonList::movePersistentIndexes(const quint32* order) {
    const QModelIndexList persistent = persistentIndexList();
    if (persistent.isEmpty()) return;
    const std::size_t n = std::size_t(size());
    std::vector<int> newPosition(n);
    for (std::size_t to = 0; to < n; ++to) newPosition[order[to]] = int(to);
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& idx : persistent)
        moved << (idx.row() < int(n) ? index(newPosition[std::size_t(idx.row())], idx.column())
                                     : QModelIndex());
    changePersistentIndexList(persistent, moved);
}

}  // namespace kestrama
