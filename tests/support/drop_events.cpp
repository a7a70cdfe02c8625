/*
 * Simulates a drag over a widget and then a drop on it, by sending Qt's enter and drop events
 * straight to the receiver and returning the action the receiver settled on.
 */
#include "support/drop_events.h"

#include <QCoreApplication>
#include <QDropEvent>

namespace kestrama::testing {

Qt::DropAction dropOn(QObject* viewport, const QMimeData& data, int x, Qt::DropAction proposed) {
    return dropAt(viewport, data, QPoint(x, 20), proposed);
}

Qt::DropAction dropAt(QObject* receiver, const QMimeData& data, QPoint at,
                      Qt::DropAction proposed) {
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    enter.setDropAction(proposed);
    QCoreApplication::sendEvent(receiver, &enter);
    // The drop is sent only when the enter event was accepted as a copy, so a receiver that
    // refuses or asks for a move ends the drag here.
    if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction) return Qt::IgnoreAction;
    QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setDropAction(proposed);
    QCoreApplication::sendEvent(receiver, &event);
    QCoreApplication::processEvents();
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
}

}  // namespace kestrama::testing
