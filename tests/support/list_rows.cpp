#include "support/list_rows.h"

#include "list/comparison_list.h"

namespace kestrama::testing {

int addRow(ComparisonList& list, const QByteArray& leftName, const QByteArray& rightName,
           const QString& marker, const char* leftStamp, const char* rightStamp) {
    list.appendRow(leftName);
    const int row = list.size() - 1;
    list.setRightNative(row, rightName);
    list.setMarker(row, marker);
    list.setLeftStamp(row, StampText::fromString(QString::fromLatin1(leftStamp)));
    list.setRightStamp(row, StampText::fromString(QString::fromLatin1(rightStamp)));
    return row;
}

}  // namespace kestrama::testing
