#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <optional>

class QMimeData;

namespace kestrama {

// One dropped or given location: a path of this machine, or a network place (smb://,
// sftp://, ...) that must first be found where the desktop mounts it. The window reads
// them; the intake gets local paths only.
struct DroppedItem {
    QByteArray localPath;  // native bytes; empty for a place
    QUrl place;            // valid only when localPath is empty
};

// The locations in dropped data, in order. File managers send text/uri-list; Dolphin puts
// its own URLs (smb://...) in application/x-kde4-urilist and the most local form of each
// in text/uri-list, which is taken where it names a location. A file URL on another host
// and a web link (http, https) name no location of ours and are left out.
QList<DroppedItem> droppedItems(const QMimeData& data);

// What one URL names: a local path for a file URL of this machine, a place for any other
// URL of the form scheme://..., nothing otherwise.
std::optional<DroppedItem> itemOfUrl(const QUrl& url);

// Whether the data carries any URL at all (in either list); a drag without one cannot be
// a folder and is refused.
bool carriesUrls(const QMimeData& data);

}  // namespace kestrama
