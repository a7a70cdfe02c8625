#include "list/column_click.h"

#include "list/comparison_list.h"

namespace kestrama {

void applyHeaderClick(ComparisonList& list, qint16& lastSortColumn, int n) {
    if (n == lastSortColumn) {
        const int direction = list.sortOrder() == Qt::AscendingOrder ? 0 : 1;
        list.setSortOrder((direction + 1) & 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    lastSortColumn = qint16(n);
    list.setSortColumn(n - 1);
    list.setAutoSort(true);
}

}  // namespace kestrama
