#pragma once

#include <QString>

namespace kestrama {
class ComparisonList;
class RunView;
}  // namespace kestrama

namespace common {

// The first rowCount rows as text: left name, tab, marker, tab, right name, CR LF per row,
// no header. Shows the progress per row while it builds the text.
QString clipboardText(const kestrama::ComparisonList& list, kestrama::RunView& view,
                      qint32 rowCount);

}  // namespace common
