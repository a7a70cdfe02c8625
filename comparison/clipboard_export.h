#pragma once

#include <QString>

namespace kestrama {
class ComparisonList;
class RunView;

// The first rowCount rows as text: left name, tab, marker, tab, right name, CR LF per row,
// no header. Shows the progress per row while it builds the text.
QString clipboardText(const ComparisonList& list, RunView& view, qint32 rowCount);

}  // namespace kestrama
