#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/directory_lister.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
// A folder that is already on the way from the root to it (a bind mount of one of its own
// parents, a network or FUSE file system that contains itself) is not entered again: it
// is reported as unreadable, so that the scan neither lists a tree twice nor walks round
// in circles until the paths grow too long.
class PosixDirectoryLister : public DirectoryLister {
public:
    bool isDirectory(const QByteArray& path) override;
    bool list(const QByteArray& directory, bool followLink, const EntrySink& take) override;
    FileIdentity identityOf(const QByteArray& path, bool followLink) override;

protected:
    struct FolderIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FolderIdentity&) const = default;
    };
    // The device and inode of an open folder; the one place where a test can make a folder
    // pass for another, as a bind mount does where none can be made.
    virtual bool identify(int folderFd, const QByteArray& path, FolderIdentity& identity);

private:
    // False when the folder is already on the way to it; otherwise it joins the way.
    bool enterFolder(int folderFd, const QByteArray& directory, bool newWalk);

    struct WayFolder {
        QByteArray path;
        FolderIdentity identity;
    };
    // The folders from the root of the walk to the one listed last. The scan lists a folder
    // only after every folder above it, so what does not lie above the next folder is left.
    std::vector<WayFolder> way_;
};

}  // namespace kestrama
