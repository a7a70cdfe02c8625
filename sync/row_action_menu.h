#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace kestrama {

class ComparisonList;

// The popup menu of a row: sets the action the synchronisation carries out for it.
class RowActionMenu final : public QObject {
    Q_OBJECT

public:
    RowActionMenu(QWidget* parentWindow, ComparisonList& list);
    // Shows the menu at globalPos for the given row and returns when it has closed.
    void popupFor(int row, const QPoint& globalPos);

private:
    QWidget* parentWindow_;
    ComparisonList& list_;
};

}  // namespace kestrama
