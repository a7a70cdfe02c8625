#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <memory>

namespace kestrama::testing {

// A file URL for native path bytes, percent-encoded as file managers send any name.
QUrl folderUrl(const QByteArray& nativePath);
// Drag data carrying the given paths as file URLs.
std::unique_ptr<QMimeData> urlData(const QList<QByteArray>& paths);

}  // namespace kestrama::testing
