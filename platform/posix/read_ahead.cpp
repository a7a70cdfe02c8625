/*
 * When `filesFrom` is given the name of a file just waited for, it finds that name's place among
 * the folder's regular-file names, sorted by name. It lists the folder only the first time it is
 * seen. Unless that place lies well inside the window already asked for, it asks for the first
 * `kFileBytes` of the next `kFiles` files, opening them in inode order. Four folders are kept and
 * reused in turn, and `forget` clears them all.
 */
#include "platform/posix/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/unique_fd.h"

namespace kestrama {
namespace {

// At most this many names of one folder are kept: memory stays bounded in a huge one.
constexpr std::size_t kMostNames = 65536;

void askFile(int fd, qint64 offset, qint64 length) {
    ::posix_fadvise(fd, offset, length, POSIX_FADV_WILLNEED);
}

}  // namespace

ReadAhead::Folder& ReadAhead::folderAt(int folderFd, QByteArrayView folderPath) {
    for (Folder& folder : folders_)
        if (folder.path == folderPath) return folder;
    // Slots are reused in turn: with four slots, a fifth distinct folder overwrites the first one
    // listed.
    Folder& folder = folders_[nextFolder_++ % folders_.size()];
    folder = Folder{folderPath.toByteArray(), {}, 0, 0};
    // Opening "." gives a descriptor of its own, so listing here does not move the caller's
    // `folderFd` position.
    const UniqueFd fd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) return folder;
    alignas(8) std::array<char, 32768> buffer;
    for (long got; (got = ::getdents64(fd.get(), buffer.data(), buffer.size())) > 0;) {
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            // Entries whose type the file system reports as anything but regular, unknown
            // included, are skipped, as is every name past `kMostNames`.
            if (entry->d_type == DT_REG && folder.names.size() < kMostNames)
                folder.names.push_back({entry->d_name, entry->d_ino});
        }
    }
    std::sort(folder.names.begin(), folder.names.end(),
              [](const Name& a, const Name& b) { return a.name < b.name; });
    return folder;
}

void ReadAhead::filesFrom(int folderFd, QByteArrayView folderPath, const char* name) {
    Folder& folder = folderAt(folderFd, folderPath);
    // A name that is not in the list lands on the next larger name, so the window still starts
    // from its neighbours.
    const auto at = std::lower_bound(folder.names.begin(), folder.names.end(), name,
                                     [](const Name& a, const char* b) { return a.name < b; });
    const auto index = std::size_t(at - folder.names.begin());
    // With the window [100, 356): index 300 leaves 56 < 128 files, so 356 to 612 is asked. Index
    // 200 asks nothing, and index 50 starts a new window at 50.
    if (index < folder.askedFrom || index >= folder.askedTo) {
        askFiles(folderFd, folder, index);
    } else if (folder.askedTo - index < kFiles / 2) {
        askFiles(folderFd, folder, folder.askedTo);  // half of the last files were taken
    }
}

void ReadAhead::askFiles(int folderFd, Folder& folder, std::size_t from) {
    const std::size_t to = std::min(folder.names.size(), from + kFiles);
    if (from >= to) return;
    // Continuing at `askedTo` keeps `askedFrom`, so the window grows, for example to [100, 612).
    if (from != folder.askedTo) folder.askedFrom = from;
    folder.askedTo = to;
    std::vector<const Name*> files;
    files.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) files.push_back(&folder.names[i]);
    std::sort(files.begin(), files.end(),
              [](const Name* a, const Name* b) { return a->inode < b->inode; });
    for (const Name* file : files) {
        const UniqueFd fd(::openat(folderFd, file->name.c_str(),
                                   O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (fd.isOpen()) askFile(fd.get(), 0, kFileBytes);
    }
}

void ReadAhead::forget() {
    for (Folder& folder : folders_) folder = Folder{};
}

}  // namespace kestrama
