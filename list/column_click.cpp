/*
 * Turns a header click into either a flip of the sort direction or a new sort column.
 */
#include "list/column_click.h"

#include "list/comparison_list.h"

namespace kestrama {

void applyHeaderClick(ComparisonList& list, std::optional<ListColumn>& lastSortColumn,
                      ListColumn column) {
    if (column == lastSortColumn) {
        // Ascending is 0, and (0 + 1) & 1 = 1 picks descending; descending is 1, and 2 & 1 = 0
        // picks ascending.
        const int direction = list.sortOrder() == Qt::AscendingOrder ? 0 : 1;
        list.setSortOrder((direction + 1) & 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    lastSortColumn = column;
    list.setSortColumn(column);
    list.setAutoSort(true);
}

}  // namespace kestrama
