#include "sync/row_action_menu.h"

#include <QWidget>

namespace kestrama {

RowActionMenu::RowActionMenu(QWidget* parentWindow, ComparisonList& list)
    : QObject(parentWindow), parentWindow_(parentWindow), list_(list) {}

void RowActionMenu::popupFor(int row, const QPoint& globalPos) {
    (void)row;
    (void)globalPos;
}

}  // namespace kestrama
