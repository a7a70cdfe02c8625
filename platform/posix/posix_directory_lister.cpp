#include "platform/posix/posix_directory_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/file_system_kind.h"
#include "platform/posix/large_files.h"

namespace kestrama {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

DirHandle openDirectory(const QByteArray& path, bool followLink) {
    // O_DIRECTORY refuses anything else before opening it, so a FIFO never blocks here.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    if (!followLink) flags |= O_NOFOLLOW;
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) ::close(fd);
    return DirHandle(dir);
}

// Classifies one entry; false when it is not to be listed (or is gone by now).
bool classify(int dirFd, const dirent& entry, DirectoryEntry& out) {
    if (entry.d_type == DT_DIR) {
        out.kind = DirectoryEntry::Kind::Directory;  // d_type never reports a link as a directory
        return true;
    }
    if (entry.d_type != DT_REG && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;

    struct stat st {};
    if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        out.kind = DirectoryEntry::Kind::Directory;
        return true;
    }
    // A link counts as the regular file it points to; to anything else it is not listed.
    if (S_ISLNK(st.st_mode) && ::fstatat(dirFd, entry.d_name, &st, 0) != 0) return false;
    if (!S_ISREG(st.st_mode)) return false;
    out.kind = DirectoryEntry::Kind::File;
    out.modified = qint64(st.st_mtim.tv_sec);
    out.modifiedNs = qint32(st.st_mtim.tv_nsec);
    out.size = qint64(st.st_size);
    out.fingerprint = fingerprintOf(st);
    return true;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the folder to its end, handing each listed entry to take (false: stop here). True
// when the end was reached; otherwise errno tells why (0: take stopped).
template <typename Take>
bool readEntries(DIR* dir, Take take) {
    const int fd = ::dirfd(dir);
    DirectoryEntry found;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) return errno == 0;
        if (isDotOrDotDot(entry->d_name)) continue;
        if (!classify(fd, *entry, found)) continue;
        found.name.resize(0);  // keeps the buffer for the next name
        found.name.append(entry->d_name);
        if (!take(found)) {
            errno = 0;
            return false;
        }
    }
}

// How many folders a walk on a local disk reads at once once the disk answers instead of the
// page cache: a disk answers many requests at once, one folder after the other leaves it idle.
constexpr int kInFlightFromDisk = 16;

// The blocks this thread had the disk read so far (the page cache answers without any).
long blocksReadByThisThread() {
    struct rusage usage {};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
}

// Whether path lies below folder (not: is folder).
bool liesBelow(const QByteArray& path, const QByteArray& folder) {
    if (path.size() <= folder.size() || !path.startsWith(folder)) return false;
    return folder.endsWith('/') || path[folder.size()] == '/';
}

}  // namespace

bool PosixDirectoryLister::isDirectory(const QByteArray& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixDirectoryLister::identify(int folderFd, const QByteArray&, FolderIdentity& identity) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) return false;
    identity = {st.st_dev, st.st_ino};
    return true;
}

bool PosixDirectoryLister::enterFolder(int folderFd, const QByteArray& directory, bool newWalk) {
    FolderIdentity identity;
    if (!identify(folderFd, directory, identity)) {
        if (newWalk) way_.clear();
        return false;
    }
    return enterIdentified(identity, directory, newWalk);
}

bool PosixDirectoryLister::enterIdentified(const FolderIdentity& identity,
                                           const QByteArray& directory, bool newWalk) {
    if (newWalk) way_.clear();
    while (!way_.empty() && !liesBelow(directory, way_.back().path)) way_.pop_back();
    for (const WayFolder& folder : way_)
        if (folder.identity == identity) return false;
    way_.push_back({directory, identity});
    return true;
}

PosixDirectoryLister::~PosixDirectoryLister() {
    endWalk();
}

void PosixDirectoryLister::endWalk() {
    // A folder being read is finished first: its thread uses this lister's identify.
    for (auto& [path, listing] : ahead_)
        if (listing.valid()) listing.wait();
    ahead_.clear();
    upcoming_.clear();
}

bool PosixDirectoryLister::list(const QByteArray& directory, bool followLink,
                                const EntrySink& take) {
    // Only a dropped root may be a link: listing one starts a new walk.
    if (followLink) {
        endWalk();
        inFlight_ = requestsInFlight_ > 0 ? requestsInFlight_
                                          : requestsInFlightFor(fileSystemKindAt(directory));
        watchingDisk_ = inFlight_ <= 1 && requestsInFlight_ == 0;
    }
    if (inFlight_ <= 1 && !watchingDisk_) return listHere(directory, followLink, take);
    const long blocksBefore = watchingDisk_ ? blocksReadByThisThread() : 0;

    // The walk goes on with this folder; its subfolders come next, the last listed first,
    // as the scan stacks them (it leaves out names that begin with '.').
    for (auto next = upcoming_.rbegin(); next != upcoming_.rend(); ++next) {
        if (*next == directory) {
            upcoming_.erase(std::next(next).base());
            break;
        }
    }
    const QByteArray prefix = directory.endsWith('/') ? directory : directory + '/';
    std::vector<QByteArray> subfolders;
    const EntrySink noteSubfolders = [&](DirectoryEntry& entry) {
        if (entry.kind == DirectoryEntry::Kind::Directory && !entry.name.startsWith('.'))
            subfolders.push_back(prefix + entry.name);
        take(entry);
    };
    const bool read = followLink ? listHere(directory, followLink, noteSubfolders)
                                 : listAhead(directory, noteSubfolders);
    const int error = errno;
    upcoming_.insert(upcoming_.end(), subfolders.begin(), subfolders.end());
    if (watchingDisk_ && blocksReadByThisThread() != blocksBefore) {
        inFlight_ = kInFlightFromDisk;
        watchingDisk_ = false;
    }
    if (inFlight_ > 1) askAhead();
    errno = error;
    return read;
}

bool PosixDirectoryLister::listAhead(const QByteArray& directory, const EntrySink& take) {
    const auto found = ahead_.find(directory);
    if (found == ahead_.end()) return listHere(directory, false, take);
    Listing listing = found->second.get();
    ahead_.erase(found);
    if (listing.partial) return listHere(directory, false, take);
    if (!listing.opened) {
        errno = listing.error;
        return false;
    }
    if (!enterIdentified(listing.identity, directory, false)) {
        errno = ELOOP;
        return false;
    }
    for (DirectoryEntry& entry : listing.entries) take(entry);
    errno = listing.error;
    return listing.read;
}

PosixDirectoryLister::Listing PosixDirectoryLister::readAhead(const QByteArray& directory) {
    Listing listing;
    const DirHandle dir = openDirectory(directory, false);
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    const int fd = ::dirfd(dir.get());
    if (!identify(fd, directory, listing.identity)) {
        listing.error = errno;
        return listing;
    }
    listing.opened = true;
    listing.read = readEntries(dir.get(), [&listing](const DirectoryEntry& found) {
        listing.partial = listing.entries.size() == kAheadEntries;
        if (!listing.partial) listing.entries.push_back(found);
        return !listing.partial;
    });
    listing.error = errno;
    if (listing.partial) listing.entries = {};
    return listing;
}

void PosixDirectoryLister::askAhead() {
    for (auto next = upcoming_.rbegin();
         next != upcoming_.rend() && ahead_.size() < std::size_t(inFlight_); ++next) {
        if (ahead_.count(*next)) continue;
        try {
            ahead_.emplace(*next, std::async(std::launch::async,
                                             [this, path = *next] { return readAhead(path); }));
        } catch (const std::system_error&) {
            return;  // no thread to be had: the walk reads the folder itself
        }
    }
}

bool PosixDirectoryLister::listHere(const QByteArray& directory, bool followLink,
                                    const EntrySink& take) {
    const DirHandle dir = openDirectory(directory, followLink);
    if (!dir) return false;
    const int fd = ::dirfd(dir.get());
    // Only a dropped root may be a link: listing one starts a new walk.
    if (!enterFolder(fd, directory, followLink)) {
        errno = ELOOP;
        return false;
    }
    return readEntries(dir.get(), [&take](DirectoryEntry& found) {
        take(found);
        return true;
    });
}

FileIdentity PosixDirectoryLister::identityOf(const QByteArray& path, bool followLink) {
    struct stat st {};
    if (path.isEmpty() ||
        ::fstatat(AT_FDCWD, path.constData(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

}  // namespace kestrama
