#pragma once

#include <QByteArray>
#include <QString>

namespace kestrama {
class ComparisonList;
}

namespace kestrama::testing {

// Appends a row and returns its index; an empty name leaves that side empty. Stamps are
// "yyyy.mm.dd hh:mm:ss" texts, the marker any text.
int addRow(ComparisonList& list, const QByteArray& leftName, const QByteArray& rightName,
           const QString& marker = QString(), const char* leftStamp = "",
           const char* rightStamp = "");

}  // namespace kestrama::testing
