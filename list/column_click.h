#pragma once

#include <optional>

#include "list/list_column.h"

namespace kestrama {

class ComparisonList;

// A click on a column's header. The same header as last time reverses the direction and
// nothing else; another header becomes the sort column, keeps the direction and switches
// automatic sorting on. lastSortColumn remembers the header clicked last (none at start).
void applyHeaderClick(ComparisonList& list, std::optional<ListColumn>& lastSortColumn,
                      ListColumn column);

}  // namespace kestrama
