#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>

#include "platform/posix_file_operations.h"

// The steps that the POSIX file operations share: walking below a root, telling what a file
// is, and naming files without replacing others. Only the file layer includes this.
namespace kestrama::posix_steps {

inline FileResult failure(int code, const QByteArray& path) {
    return FileResult::failure(code, path);
}

inline FileIdentity identityOf(const struct stat& info) {
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

// What a scan reads of a file, in the form the rows keep.
inline FileFingerprint fingerprintOf(const struct stat& info) {
    return fileFingerprint(info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size);
}

// The roots opened since the last flush, so that an operation does not open its root by path
// again. One that is not the folder dropped there is opened afresh each time: a Retry may
// find the right disk mounted again.
class OpenRoots {
public:
    // The root's open folder, or a failure (FailureCause::RootReplaced when the path names
    // another folder than the one dropped).
    FileResult open(const SidePath& path, int& fd);
    void clear() { roots_.clear(); }

private:
    static constexpr std::size_t kKept = 8;
    struct Root {
        UniqueFd fd;
        FileIdentity identity;
    };
    std::map<QByteArray, Root> roots_;
};

// The folder that holds a path's last entry, and that entry's name.
struct ParentDir {
    UniqueFd fd;
    QByteArray name;
};

// Walks from the root to the folder of the path's last entry. The root itself may be a
// link (a dropped folder that is one is followed) but must still be the folder dropped
// there; below it no link is followed, so that nothing inside a tree can steer an operation
// outside it. Names like ".." are refused.
FileResult openParent(const SidePath& path, ParentDir& parent, OpenRoots& roots);
// Opens a regular file for reading, checking its kind before the open.
FileResult openSource(const SidePath& source, UniqueFd& fd, struct stat& info, OpenRoots& roots);
// The file at `name` must still be what the drop read (`seen`; 0 is not checked).
FileResult checkUnchanged(int dirFd, const QByteArray& name, FileFingerprint seen,
                          const QByteArray& path);
// Renames within one folder, failing with EEXIST instead of replacing an entry that stands
// at `to`. Returns 0 or the errno.
int renameNoReplace(int dirFd, const QByteArray& from, const QByteArray& to);
// A fresh hidden name beside a target: it begins with '.', so that no scan lists it.
QByteArray temporaryName();
// Creates a new hidden file in the folder, exclusively, so that a stale one is never reused.
FileResult createTemporary(int dirFd, mode_t mode, UniqueFd& fd, QByteArray& name,
                           const QByteArray& path);

}  // namespace kestrama::posix_steps
