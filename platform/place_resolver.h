#pragma once

#include <QByteArray>
#include <QUrl>

namespace kestrama {

// Finds the local path under which the desktop mounts a network place (smb://, sftp://, ...),
// so that the place can be taken like any folder of this machine.
class PlaceResolver {
public:
    virtual ~PlaceResolver() = default;
    // The path as native bytes, or empty when the place has none (not mounted, a scheme no
    // one serves). Runs on a thread of its own and may block on the network: the caller
    // waits with a time limit and may leave it running.
    virtual QByteArray localPathOf(const QUrl& place) = 0;
};

}  // namespace kestrama
