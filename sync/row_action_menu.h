#pragma once

#include <QObject>
#include <QPoint>
#include <array>

class QAction;
class QMenu;
class QWidget;

namespace kestrama {

class ComparisonList;

// The popup menu `pum` of a row: choosing an item sets the action that the
// synchronisation carries out for the row; nothing else happens then.
class RowActionMenu final : public QObject {
    Q_OBJECT

public:
    RowActionMenu(QWidget* parentWindow, ComparisonList& list);
    // Shows the menu at globalPos for the selected row and returns when it has closed. For a
    // row that the synchronisation under way has taken, the menu says so and changes nothing.
    void popupFor(int row, const QPoint& globalPos);
    // An item was chosen: writes its marker, if it has one, into the selected row.
    void pumXXX_Click(qint16 index);

private:
    ComparisonList& list_;
    QMenu* pum;
    QAction* takenNote_;                // shown above the items for a row the run has taken
    std::array<QAction*, 11> pumXXX{};  // by design index 1 to 10
    int selectedRow_ = -1;              // the row the open menu belongs to
};

}  // namespace kestrama
