#include "sync/row_action_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "list/comparison_list.h"
#include "sync/sync_actions.h"

namespace kestrama {

RowActionMenu::RowActionMenu(QWidget* parentWindow, ComparisonList& list)
    : QObject(parentWindow), list_(list), pum(new QMenu(parentWindow)) {
    pum->setObjectName(QStringLiteral("pum"));
    for (qint16 index = 1; index <= 10; ++index) {
        const QString caption = menuItemCaption(index);
        QAction* item = caption.isEmpty() ? pum->addSeparator() : pum->addAction(caption);
        item->setObjectName(QStringLiteral("pumXXX%1").arg(index));
        connect(item, &QAction::triggered, this, [this, index] { pumXXX_Click(index); });
        pumXXX[std::size_t(index)] = item;
    }
    // The default item is shown in bold.
    pum->setDefaultAction(pumXXX[10]);
    // Put above the items only while the menu is open for a row the run has taken.
    takenNote_ =
        new QAction(QStringLiteral("Wird gerade abgeglichen: Aktion nicht mehr änderbar"), pum);
    takenNote_->setObjectName(QStringLiteral("pumTaken"));
    takenNote_->setEnabled(false);
}

void RowActionMenu::popupFor(int row, const QPoint& globalPos) {
    selectedRow_ = row;
    const bool taken = row >= 0 && row < list_.size() && list_.isTaken(row);
    if (taken) pum->insertAction(pumXXX[1], takenNote_);
    for (qint16 index = 1; index <= 10; ++index)
        if (markerForMenuItem(index) != Marker::Empty)
            pumXXX[std::size_t(index)]->setEnabled(!taken);
    pum->exec(globalPos);  // top-left corner at the pointer
    pum->removeAction(takenNote_);
    selectedRow_ = -1;
}

void RowActionMenu::pumXXX_Click(qint16 index) {
    const Marker marker = markerForMenuItem(index);
    if (marker == Marker::Empty) return;
    // Without a selected row (or one a run has removed meanwhile) there is nothing to mark.
    if (selectedRow_ < 0 || selectedRow_ >= list_.size()) return;
    // Its action is under way or done: a new marker would not be what the run carries out.
    if (list_.isTaken(selectedRow_)) return;
    list_.setMarker(selectedRow_, marker);
}

}  // namespace kestrama
