#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>

#include "platform/posix/leftover_temporaries.h"
#include "platform/posix/posix_file_operations.h"
#include "platform/posix/system_calls.h"

// The steps that the POSIX file operations share: walking below a root, telling what a file
// is, and naming files without replacing others. Only the file layer includes this.
namespace kestrama::posix_steps {

inline FileResult failure(int code, const QByteArray& path) {
    return FileResult::failure(code, path);
}

inline FileIdentity identityOf(const struct stat& info) {
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

// Placeholders and temporary files are the owner's alone until the copy has written its data
// and given it the source's bits: a private source is never readable by others meanwhile.
constexpr mode_t kPrivate = 0600;

// The times that date a file to the epoch (its access time left as it is).
constexpr struct timespec kEpoch[2] = {{0, UTIME_OMIT}, {0, 0}};

// Errors with which linkat tells that the file system makes no hard links at all.
bool cannotLink(int error);

// Removes the entry at `name` only while it is still `file`: what took its place stays.
void removeIfStill(int dirFd, const QByteArray& name, const FileIdentity& file);

// An open folder that operations share, which folder it is, and whether the file system it
// lies on is among those the run's flush must reach.
struct OpenFolder {
    UniqueFd fd;
    FileIdentity identity;
    bool noted = false;
    bool cleaned = false;           // of leftover temporary files, in this run
    quint64 confirmedForFlush = 0;  // the flush after which it was last confirmed
};

// The roots, and the folders below them, opened since the last flush. Another process may
// move or replace a folder during the run, so each use resolves the path again beneath its
// root and takes the held folder only while it is still the one found there: a folder moved
// out of the root is never written into, one made anew is opened afresh. A root that is not
// the folder dropped there is refused: a Retry may find the right disk mounted again.
class OpenFolders {
public:
    // The root's open folder, or a failure (FailureCause::RootReplaced when the path names
    // another folder than the one dropped).
    FileResult openRoot(const SidePath& path, int& fd);
    // A folder below (or, for the empty path, at) the root, when open already.
    std::shared_ptr<OpenFolder> find(const QByteArray& root, const QByteArray& folder) const;
    std::shared_ptr<OpenFolder> keep(const QByteArray& root, const QByteArray& folder, UniqueFd fd,
                                     const FileIdentity& identity);
    // The folder and those below it are gone: they are opened afresh when needed again.
    void forget(const QByteArray& root, const QByteArray& folder);
    // Whether the folder was resolved by the call just before this one, which thus need not
    // resolve it again (EnsureDir's placeholder, then the copy into it); any call uses it up.
    bool takeJustResolved(const QByteArray& key) {
        const bool same = !justResolved_.isEmpty() && justResolved_ == key;
        justResolved_.clear();
        return same;
    }
    void markResolved(const QByteArray& key) { justResolved_ = key; }
    void clear() {
        roots_.clear();
        folders_.clear();
    }

private:
    static constexpr std::size_t kKeptRoots = 8;
    static constexpr std::size_t kKeptFolders = 64;
    struct Root {
        UniqueFd fd;
        FileIdentity identity;
    };
    std::map<QByteArray, Root> roots_;
    // By root and folder, with a NUL between them, which no path holds.
    std::map<QByteArray, std::shared_ptr<OpenFolder>> folders_;
    QByteArray justResolved_;
};

// The folder that holds a path's last entry, and that entry's name.
struct ParentDir {
    std::shared_ptr<OpenFolder> folder;
    QByteArray name;
    int fd() const { return folder->fd.get(); }
};

// Walks from the root to the folder of the path's last entry. The root itself may be a
// link (a dropped folder that is one is followed) but must still be the folder dropped
// there; below it no link is followed, so that nothing inside a tree can steer an operation
// outside it. Names like ".." are refused.
FileResult openParent(const SidePath& path, ParentDir& parent, OpenFolders& open);
// The folder held in `parent` must still be the one the path leads to, beneath its root
// (FailureCause::FolderMoved otherwise): checked again before a name is given in it.
FileResult confirmParent(const SidePath& path, const ParentDir& parent, OpenFolders& open);
// Opens a regular file for reading, checking its kind before the open. A link is followed
// only where the drop read the file it leads to (the scan lists links to files as files);
// the open file must still be what the drop read (`seen`; 0 is not checked).
FileResult openSource(const SidePath& source, UniqueFd& fd, struct stat& info, OpenFolders& open);
// The file at `name` must still be what the drop read (`seen`; 0 is not checked).
FileResult checkUnchanged(int dirFd, const QByteArray& name, FileFingerprint seen,
                          const QByteArray& path);
// The same, with what was found in `read` (always looked at).
FileResult checkUnchanged(int dirFd, const QByteArray& name, FileFingerprint seen,
                          const QByteArray& path, struct stat& read);
// The file now at `name`, moved there since `checked` was read of it, is still that file.
FileResult checkMovedUnchanged(int dirFd, const QByteArray& name, const struct stat& checked,
                               const QByteArray& path);
// The folder of a full path, with its trailing '/'.
inline QByteArray folderOf(const QByteArray& path) {
    return path.left(path.lastIndexOf('/') + 1);
}
// Renames within one folder and never replaces: fails with EEXIST where an entry stands at
// `to`. Without rename flags it links and removes the old name; without hard links either it
// holds `to` by an empty file of its own, dated to the epoch, and renames over that file
// while it is still there. Refused (FailureCause::NoSafeRename) only where the file system
// renames in none of these ways. `folder` is the folder's full path (folderOf): a failure
// names `to` in it, or `from` when the file took its new name but kept the old one too
// (OldNameStayed).
FileResult renameNoReplace(int dirFd, const QByteArray& from, const QByteArray& to,
                           const QByteArray& folder);
// A rename that replaces whatever stands at `to`, through the same seam as the others.
inline int replacingRename(int dirFd, const char* from, const char* to) {
    return renameat2Call(dirFd, from, dirFd, to, 0);
}
// Moves the entry at `name` to a fresh hidden name (temporaryName) without replacing any;
// `path` is the entry's full path. Refused (NoSafeRename) where the file system cannot.
FileResult moveAside(int dirFd, const QByteArray& name, QByteArray& hidden, const QByteArray& path);
// A file moved aside that could not go back to its name is someone's: it is moved from its
// hidden name to one no cleaner takes (parkedName). Returns the full path where it lies now,
// its hidden name where it could not be moved.
QByteArray parkAside(int dirFd, const QByteArray& hidden, const QByteArray& folder);
// Gives a file or folder the layer has just made (and owns) its permission bits; where the
// file system cannot hold them, it keeps what it has (not a failure).
FileResult setPermissions(int fd, mode_t permissions, const QByteArray& path);
// Creates a new hidden file in the folder (temporaryName), exclusively, so that a stale one
// is never reused, readable and writable by its owner alone (0600), and holds the writer's
// lock on it (lockAsWriter) through `fd`: it must stay open until the file has left the name.
FileResult createTemporary(int dirFd, UniqueFd& fd, QByteArray& name, const QByteArray& path);

}  // namespace kestrama::posix_steps
