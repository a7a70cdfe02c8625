#pragma once

#include <QtGlobal>

namespace kestrama {

class ComparisonList;

// A click on header n (1 to 6). The same header as last time reverses the direction and
// nothing else; another header becomes the sort column, keeps the direction and switches
// automatic sorting on. lastSortColumn remembers the header clicked last (0 at start).
void applyHeaderClick(ComparisonList& list, qint16& lastSortColumn, int n);

}  // namespace kestrama
