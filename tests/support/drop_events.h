#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QUrl>
#include <memory>

class QObject;

namespace kestrama::testing {

// A file URL for native path bytes, percent-encoded as file managers send any name.
QUrl folderUrl(const QByteArray& nativePath);
// Drag data carrying the given paths as file URLs.
std::unique_ptr<QMimeData> urlData(const QList<QByteArray>& paths);

// Drags data onto the widget and drops it at x, as a file manager does, then lets the
// queued drop handler run. Returns the action the drop was accepted with.
Qt::DropAction dropOn(QObject* viewport, const QMimeData& data, int x,
                      Qt::DropAction proposed = Qt::CopyAction);
// The same at a point of the receiver, which the events reach first (Qt passes them on to
// the next widget up that takes drops, as it does with the platform's).
Qt::DropAction dropAt(QObject* receiver, const QMimeData& data, QPoint at,
                      Qt::DropAction proposed = Qt::CopyAction);

}  // namespace kestrama::testing
