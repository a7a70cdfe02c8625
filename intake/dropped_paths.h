#pragma once

#include <QByteArray>
#include <QList>

class QMimeData;

namespace kestrama {

// The local paths in dropped data, as native bytes: every file URL of text/uri-list, the
// bytes of its path taken as they are (a name that is not valid UTF-8 stays intact).
// Empty when the data carries no local file URL.
QList<QByteArray> droppedLocalPaths(const QMimeData& data);

}  // namespace kestrama
