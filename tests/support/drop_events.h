#pragma once

#include <QPoint>

#include "support/url_data.h"

class QObject;

namespace kestrama::testing {

// Drags data onto the widget and drops it at x, as a file manager does, then lets the
// queued drop handler run. Returns the action the drop was accepted with.
Qt::DropAction dropOn(QObject* viewport, const QMimeData& data, int x,
                      Qt::DropAction proposed = Qt::CopyAction);
// The same at a point of the receiver, which the events reach first (Qt passes them on to
// the next widget up that takes drops, as it does with the platform's).
Qt::DropAction dropAt(QObject* receiver, const QMimeData& data, QPoint at,
                      Qt::DropAction proposed = Qt::CopyAction);

}  // namespace kestrama::testing
