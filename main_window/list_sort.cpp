#include <QStringList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

#include "main_window/comparison_list.h"
#include "platform/native_path.h"

namespace kestrama {
namespace {

// Alphabetical without regard to letter case; equal keys fall back to the exact text,
// and the empty text comes first.
struct TextKey {
    QString folded;
    QString exact;
};

bool textLess(const TextKey& a, const TextKey& b) {
    if (const int c = a.folded.compare(b.folded); c != 0) return c < 0;
    return a.exact < b.exact;
}

std::vector<TextKey> nameKeys(const std::vector<ListRow>& rows, bool left) {
    std::vector<TextKey> keys;
    keys.reserve(rows.size());
    for (const ListRow& row : rows) {
        QString exact = displayName(left ? row.left : row.right);
        QString folded = exact.toCaseFolded();
        keys.push_back({std::move(folded), std::move(exact)});
    }
    return keys;
}

int stampCompare(const StampText& a, const StampText& b) {
    const int common = std::min(a.length(), b.length());
    if (const int c = std::memcmp(a.data(), b.data(), std::size_t(common)); c != 0) return c;
    return a.length() - b.length();
}

}  // namespace

void ComparisonList::sortRows() {
    const std::size_t n = rows_.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);

    // A comparator that says whether row a sorts before row b in ascending order.
    std::vector<TextKey> keys;
    std::vector<int> markerRank;
    std::function<bool(int, int)> ascending;
    switch (ListColumn(sortColumn_)) {
        case ListColumn::LeftName:
        case ListColumn::RightName:
            keys = nameKeys(rows_, ListColumn(sortColumn_) == ListColumn::LeftName);
            ascending = [&keys](int a, int b) { return textLess(keys[std::size_t(a)], keys[std::size_t(b)]); };
            break;
        case ListColumn::Marker: {
            // Few distinct markers: rank them once, then compare ranks.
            std::vector<int> byText(std::size_t(markerTexts_.size()));
            std::iota(byText.begin(), byText.end(), 0);
            std::vector<TextKey> markerKeys;
            for (const QString& m : markerTexts_) markerKeys.push_back({m.toCaseFolded(), m});
            std::stable_sort(byText.begin(), byText.end(), [&](int a, int b) {
                return textLess(markerKeys[std::size_t(a)], markerKeys[std::size_t(b)]);
            });
            markerRank.resize(byText.size());
            for (std::size_t r = 0; r < byText.size(); ++r) markerRank[std::size_t(byText[r])] = int(r);
            ascending = [this, &markerRank](int a, int b) {
                return markerRank[rows_[std::size_t(a)].marker] < markerRank[rows_[std::size_t(b)].marker];
            };
            break;
        }
        case ListColumn::LeftStamp:
        case ListColumn::RightStamp: {
            const bool left = ListColumn(sortColumn_) == ListColumn::LeftStamp;
            ascending = [this, left](int a, int b) {
                const ListRow& ra = rows_[std::size_t(a)];
                const ListRow& rb = rows_[std::size_t(b)];
                return stampCompare(left ? ra.leftStamp : ra.rightStamp,
                                    left ? rb.leftStamp : rb.rightStamp) < 0;
            };
            break;
        }
        case ListColumn::Spare:
            return;  // every cell is empty: nothing moves
    }
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(order.begin(), order.end(), ascending);
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ascending(b, a); });

    const bool notify = !inBatch();
    if (notify) Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<ListRow> sorted;
    sorted.reserve(n);
    for (int from : order) sorted.push_back(std::move(rows_[std::size_t(from)]));
    rows_ = std::move(sorted);
    if (!notify) {
        // Every row the views know may show another row now.
        if (publishedRows_ > 0) {
            dirtyFirst_ = 0;
            dirtyLast_ = publishedRows_ - 1;
        }
        return;
    }

    // Keep the selection and the current row on the rows they belonged to.
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        std::vector<int> newPosition(n);
        for (std::size_t to = 0; to < n; ++to) newPosition[std::size_t(order[to])] = int(to);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex& idx : persistent)
            moved << (idx.row() < int(n) ? index(newPosition[std::size_t(idx.row())], idx.column()) : QModelIndex());
        changePersistentIndexList(persistent, moved);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace kestrama
