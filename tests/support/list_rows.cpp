/*
 * Builds a row of a comparison list for tests: it appends the left name, then sets the right name,
 * the marker and both stamps on that row.
 */
#include "support/list_rows.h"

#include "list/comparison_list.h"

using kestrama::ListColumn;
using kestrama::Side;

namespace kestrama::testing {

int addRow(ComparisonList& list, const QByteArray& leftName, const QByteArray& rightName,
           const QString& marker, const char* leftStamp, const char* rightStamp) {
    list.appendRow(leftName);
    // The appended row is the last one, so its index is the size less one.
    const int row = list.size() - 1;
    list.setName(row, Side::Right, rightName);
    list.setText(row, ListColumn::Marker, marker);
    list.setStamp(row, Side::Left, StampText::fromString(QString::fromLatin1(leftStamp)));
    list.setStamp(row, Side::Right, StampText::fromString(QString::fromLatin1(rightStamp)));
    return row;
}

}  // namespace kestrama::testing
