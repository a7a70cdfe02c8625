#pragma once

#include <sys/types.h>

#include <future>
#include <map>
#include <vector>

#include "platform/directory_lister.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
// A folder that is already on the way from the root to it (a bind mount of one of its own
// parents, a network or FUSE file system that contains itself) is not entered again: it
// is reported as unreadable, so that the scan neither lists a tree twice nor walks round
// in circles until the paths grow too long.
//
// On a network share each folder costs round trips, so the folders the walk will list next
// are read ahead, many at once, and handed over when the walk asks for them; the walk
// itself, its order and its checks stay as they are. A walk on a local disk does the same
// from the first folder that had to be read from the disk rather than the page cache.
class PosixDirectoryLister : public DirectoryLister {
public:
    ~PosixDirectoryLister() override;

    bool isDirectory(const QByteArray& path) override;
    bool list(const QByteArray& directory, bool followLink, const EntrySink& take) override;
    FileIdentity identityOf(const QByteArray& path, bool followLink) override;
    void endWalk() override;

    // How many folders a walk reads at once; 0 (the default): as the file system of the
    // walk's root asks (requestsInFlightFor).
    void setRequestsInFlight(int inFlight) { requestsInFlight_ = inFlight; }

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
    // A folder read ahead: its entries, at most kAheadEntries of them (a larger folder is
    // read again when the walk reaches it, so that memory stays bounded).
    struct Listing {
        bool opened = false;
        bool read = false;  // to its end
        bool partial = false;
        int error = 0;
        FolderIdentity identity;
        std::vector<DirectoryEntry> entries;
    };
    static constexpr std::size_t kAheadEntries = 8192;

    // The folder read here, its entries handed over as they come.
    bool listHere(const QByteArray& directory, bool followLink, const EntrySink& take);
    bool listAhead(const QByteArray& directory, const EntrySink& take);
    Listing readAhead(const QByteArray& directory);
    // Starts reading the next folders of the walk, as many as may be in flight.
    void askAhead();
    // False when the folder is already on the way to it; otherwise it joins the way.
    bool enterFolder(int folderFd, const QByteArray& directory, bool newWalk);
    bool enterIdentified(const FolderIdentity& identity, const QByteArray& directory, bool newWalk);

    struct WayFolder {
        QByteArray path;
        FolderIdentity identity;
    };
    // The folders from the root of the walk to the one listed last. The scan lists a folder
    // only after every folder above it, so what does not lie above the next folder is left.
    std::vector<WayFolder> way_;

    int requestsInFlight_ = 0;
    int inFlight_ = 1;  // of the walk under way
    // A local walk that found every folder in the page cache so far.
    bool watchingDisk_ = false;
    // The folders the walk will list, the next one last, as the scan stacks them.
    std::vector<QByteArray> upcoming_;
    std::map<QByteArray, std::future<Listing>> ahead_;
};

}  // namespace kestrama
