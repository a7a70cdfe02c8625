#pragma once

#include <QByteArray>
#include <QList>

class QMimeData;

namespace kestrama {

// The local paths in dropped data, as native bytes: every file URL of text/uri-list, the
// bytes of its path taken as they are (a name that is not valid UTF-8 stays intact), in
// their plain form (see plainPath). Empty when the data carries no local file URL.
QList<QByteArray> droppedLocalPaths(const QMimeData& data);

// The path with repeated '/' collapsed and "." components removed, without a trailing
// '/' (except the root "/" itself). A drag source may send "file:///data//" or
// "file:///data/./x/"; a root kept in that form would not match the paths its scan
// finds, and the relative names cut from them would name other files. ".." stays: only
// the file system knows where it leads.
QByteArray plainPath(const QByteArray& path);

}  // namespace kestrama
