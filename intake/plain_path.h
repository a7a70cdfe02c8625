#pragma once

#include <QByteArray>

namespace kestrama {

// The path with repeated '/' collapsed and "." components removed, without a trailing
// '/' (except the root "/" itself). A drag source may send "file:///data//" or
// "file:///data/./x/"; a root kept in that form would not match the paths its scan
// finds, and the relative names cut from them would name other files. ".." stays: only
// the file system knows where it leads.
QByteArray plainPath(const QByteArray& path);

}  // namespace kestrama
