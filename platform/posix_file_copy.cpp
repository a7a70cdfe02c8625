// The copy of the POSIX file operations: partial data never carries a real name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>

#include "platform/posix_file_operations.h"
#include "platform/posix_file_steps.h"

namespace kestrama {

using namespace posix_steps;

namespace {

// A copy is moved in pieces of this size, each a chance for the interface to get a turn.
constexpr off_t kPieceBytes = off_t(16) << 20;
// From this size on, the source is read ahead more eagerly.
constexpr off_t kSequentialFrom = off_t(1) << 20;
// From this size on, a piece may outlast the interface's turns on a slow medium (50 ms from
// a 20 MB/s stick) and is run through the progress. Smaller ones stay in place: a second
// thread would cost a copy of many small files more than it could give the window.
constexpr size_t kLongPieceBytes = size_t(1) << 20;

// Has the kernel start writing a long copied piece to the disk at once, while the next one
// is copied: left to the flush at the run's end, all of it would be written only then, after
// the copying. Small files are left to the flush, which writes them together (one write
// each made a copy of many small files more than twice as slow). Only a hint: what it
// cannot do, the flush still does.
void startWriteBack(int fd, off_t offset, off_t length) {
    const int error = errno;
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
    errno = error;
}

// Whether the copy may replace what stands at the target, by the caller's rule.
FileResult checkExistingTarget(const struct stat& target, ExistingTarget existing,
                               const FileIdentity& placeholder, const QByteArray& path) {
    switch (existing) {
        case ExistingTarget::Refuse:
            return failure(EEXIST, path);
        case ExistingTarget::ReplacePlaceholder:
            if (identityOf(target) != placeholder) return failure(EEXIST, path);
            return FileResult::success();
        case ExistingTarget::Replace:
            if (S_ISDIR(target.st_mode)) return failure(EISDIR, path);
            return FileResult::success();
    }
    return failure(EINVAL, path);
}

// Moves the entry at `name` to a fresh hidden name.
FileResult moveAside(int dirFd, const QByteArray& name, QByteArray& hidden,
                     const QByteArray& path) {
    const QByteArray folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName();
        FileResult moved = renameNoReplace(dirFd, name, candidate, folder);
        if (moved.ok()) {
            hidden = candidate;
            return FileResult::success();
        }
        if (moved.cause == FailureCause::OldNameStayed) {
            // Still under the target's name, it must not be filled: the new name goes again.
            if (::unlinkat(dirFd, candidate.constData(), 0) != 0)
                moved.path = folder + candidate;
            else
                moved = failure(moved.code, path);
            return moved;
        }
        if (moved.code != EEXIST || moved.cause != FailureCause::System) {
            moved.path = path;
            return moved;
        }
    }
    return failure(EEXIST, path);
}

// Gives the finished hidden file the target's name. It replaces what stands there only when
// the row named that file, and then only while it is still what the drop read; an entry
// that has appeared at a name the user saw empty stays.
FileResult publish(int dirFd, const QByteArray& temporary, const QByteArray& name, bool replace,
                   FileFingerprint seen, const QByteArray& path) {
    if (replace && seen != 0) {
        struct stat info {};
        if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (FileResult unchanged = checkUnchanged(dirFd, name, seen, path); !unchanged.ok())
                return unchanged;
        } else if (errno == ENOENT) {
            replace = false;  // gone meanwhile: nothing to replace, and nothing new is
        } else {
            return failure(errno, path);
        }
    }
    if (!replace) return renameNoReplace(dirFd, temporary, name, folderOf(path));
    if (::renameat(dirFd, temporary.constData(), dirFd, name.constData()) != 0)
        return failure(errno, path);
    return FileResult::success();
}

// Whether a failed copy has taken the target's name all the same (its hidden name stayed
// too): then there is nothing to remove.
bool tookTheName(const FileResult& result) {
    return result.cause == FailureCause::OldNameStayed;
}

// The kernel's copy does not tell which side failed; these errors come from writing.
const QByteArray& failingSide(int error, const QByteArray& source, const QByteArray& target) {
    const bool writing =
        error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS;
    return writing ? target : source;
}

}  // namespace

FileResult PosixFileOperations::copyFile(const SidePath& source, const SidePath& target,
                                         ExistingTarget existing, const FileIdentity& placeholder,
                                         CopyProgress* progress) {
    UniqueFd input;
    struct stat sourceInfo {};
    if (FileResult opened = openSource(source, input, sourceInfo, *roots_); !opened.ok())
        return opened;
    ParentDir to;
    if (FileResult opened = openParent(target, to, *roots_); !opened.ok()) return opened;
    cleanOnce(to);
    const QByteArray targetPath = target.full();

    struct stat targetInfo {};
    const bool targetExists =
        ::fstatat(to.fd(), to.name.constData(), &targetInfo, AT_SYMLINK_NOFOLLOW) == 0;
    if (!targetExists && errno != ENOENT) return failure(errno, targetPath);
    if (targetExists) {
        // The same file on both sides (one folder dropped twice, a hard link): nothing to do.
        if (identityOf(targetInfo) == identityOf(sourceInfo)) return FileResult::success();
        if (FileResult allowed = checkExistingTarget(targetInfo, existing, placeholder, targetPath);
            !allowed.ok())
            return allowed;
        // Checked now to spare a copy that could not be used, and again as the copy takes
        // the name.
        if (existing == ExistingTarget::Replace)
            if (FileResult unchanged = checkUnchanged(to.fd(), to.name, target.seen, targetPath);
                !unchanged.ok())
                return unchanged;
    }

    const CopyJob job{input.get(), sourceInfo, to.fd(), source.full(), targetPath, progress};
    FileResult result =
        targetExists && existing == ExistingTarget::ReplacePlaceholder
            ? copyIntoPlaceholder(job, to.name, placeholder)
            : copyBesideTarget(job, to.name, existing == ExistingTarget::Replace, target.seen);
    if (result.ok()) noteChange(to);
    return result;
}

// Writes the copy into a new hidden file beside the target, then gives it the target's name.
FileResult PosixFileOperations::copyBesideTarget(const CopyJob& job, const QByteArray& name,
                                                 bool replace, FileFingerprint seen) {
    UniqueFd output;
    QByteArray temporary;
    FileResult result = createTemporary(job.directoryFd, output, temporary, job.targetPath);
    if (result.ok()) result = finishCopy(job, output.get());
    if (result.ok()) {
        reached(CopyCheckpoint::BeforePublish);
        result = publish(job.directoryFd, temporary, name, replace, seen, job.targetPath);
    }
    if (!result.ok() && !tookTheName(result) && !temporary.isEmpty())
        ::unlinkat(job.directoryFd, temporary.constData(), 0);
    return result;
}

// The empty file made for this copy is moved to a hidden name, filled there and moved back:
// partial data never carries the target's name, and no inode is freed per copied file
// (ext4 without a journal passes over recently freed inodes at every later allocation in
// their group, which made large copies into new folders quadratic). After a failure it is
// removed.
FileResult PosixFileOperations::copyIntoPlaceholder(const CopyJob& job, const QByteArray& name,
                                                    const FileIdentity& placeholder) {
    // It was checked by identity just before, and is opened and checked again under its name:
    // locked before it takes a hidden one, it is never taken for a killed run's leftover. (Held
    // by another, no cleaner can take the lock either.)
    const int dirFd = job.directoryFd;
    const QByteArray folder = folderOf(job.targetPath);
    UniqueFd output(::openat(dirFd, name.constData(),
                             O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!output.isOpen() || ::fstat(output.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        identityOf(info) != placeholder)
        return failure(EEXIST, job.targetPath);
    ::flock(output.get(), LOCK_EX | LOCK_NB);
    QByteArray hidden;
    if (FileResult moved = moveAside(dirFd, name, hidden, job.targetPath); !moved.ok())
        return moved;
    // Whatever was swapped in between the open and the move goes back to its name untouched.
    struct stat moved {};
    if (::fstatat(dirFd, hidden.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(moved) != placeholder) {
        FileResult back = renameNoReplace(dirFd, hidden, name, folder);
        if (back.ok()) return failure(EEXIST, job.targetPath);
        // Not ours, and not back under its name: the box must say where it lies.
        if (!tookTheName(back))
            back = FileResult::refused(FailureCause::MovedAside, folder + hidden);
        return back;
    }
    reached(CopyCheckpoint::PlaceholderHidden);

    FileResult result = info.st_size == 0 || ::ftruncate(output.get(), 0) == 0
                            ? finishCopy(job, output.get())
                            : failure(errno, job.targetPath);
    if (result.ok()) {
        reached(CopyCheckpoint::BeforePublish);
        result = publish(dirFd, hidden, name, false, 0, job.targetPath);
    }
    if (!result.ok() && !tookTheName(result)) ::unlinkat(dirFd, hidden.constData(), 0);
    return result;
}

// Writes the data, then the source's permission bits and modification time. The file stays
// open, and with it the writer's lock, until it has left its hidden name.
FileResult PosixFileOperations::finishCopy(const CopyJob& job, int output) {
    FileResult result = copyContents(job, output);
    if (result.ok() && ::fchmod(output, job.source.st_mode & 0777) != 0)
        result = failure(errno, job.targetPath);
    if (result.ok()) reached(CopyCheckpoint::BeforeTimeSet);
    const struct timespec times[2] = {{0, UTIME_OMIT}, job.source.st_mtim};
    if (result.ok() && ::futimens(output, times) != 0) result = failure(errno, job.targetPath);
    // A deferred write error (a full disk over the network) shows only at a close. A file
    // system hears of every close, so a second descriptor's tells it too.
    if (result.ok()) {
        const int second = ::fcntl(output, F_DUPFD_CLOEXEC, 0);
        if (second < 0 || ::close(second) != 0) result = failure(errno, job.targetPath);
    }
    return result;
}

// The data goes by the kernel's own copy, which clones where the file system can and needs
// no trip through this process. A sparse source is copied extent by extent, so that its
// holes stay holes. The size read at the open is what is copied: a file that shrinks
// meanwhile ends early.
FileResult PosixFileOperations::copyContents(const CopyJob& job, int targetFd) {
    const off_t size = job.source.st_size;
    const bool sparse = off_t(job.source.st_blocks) * 512 < size;
    if (size >= kSequentialFrom) ::posix_fadvise(job.sourceFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    off_t offset = 0;
    while (offset < size) {
        off_t dataEnd = size;
        if (sparse) {
            const off_t data = ::lseek(job.sourceFd, offset, SEEK_DATA);
            const off_t hole = data < 0 ? -1 : ::lseek(job.sourceFd, data, SEEK_HOLE);
            if (data < 0 && errno == ENXIO) break;  // only a hole is left
            if (data >= 0 && hole >= 0) {
                offset = data;
                dataEnd = std::min(hole, size);
            }  // otherwise the file system cannot tell: all of it is copied as data
        }
        bool ended = false;
        if (FileResult copied = copyExtent(job, targetFd, offset, dataEnd, ended); !copied.ok())
            return copied;
        if (ended) return FileResult::success();
    }
    // A hole at the end is made by the length alone.
    if (sparse && ::ftruncate(targetFd, size) != 0) return failure(errno, job.targetPath);
    return FileResult::success();
}

// Copies [offset, end) in pieces, each followed by a checkpoint and a chance to yield.
FileResult PosixFileOperations::copyExtent(const CopyJob& job, int targetFd, off_t& offset,
                                           off_t end, bool& ended) {
    while (offset < end) {
        const size_t piece = size_t(std::min<off_t>(end - offset, kPieceBytes));
        const ssize_t copied = copyPiece(job, targetFd, offset, piece);
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0) return failure(errno, failingSide(errno, job.sourcePath, job.targetPath));
        if (copied == 0) {  // the source ended early
            ended = true;
            return FileResult::success();
        }
        offset += copied;
        reached(CopyCheckpoint::ChunkWritten);
        if (job.progress && !job.progress->copied(copied))
            return FileResult::refused(FailureCause::Abandoned, job.targetPath);
    }
    return FileResult::success();
}

// One piece by copyChunk; a long one through the progress, which may run it on another
// thread. errno belongs to the thread that ran it, so it is carried back by hand.
ssize_t PosixFileOperations::copyPiece(const CopyJob& job, int targetFd, off_t offset,
                                       size_t size) {
    const bool longPiece = size >= kLongPieceBytes;
    const auto copyAndWriteBack = [&] {
        const ssize_t copied = copyChunk(job.sourceFd, targetFd, offset, size);
        if (copied > 0 && longPiece) startWriteBack(targetFd, offset, copied);
        return copied;
    };
    if (!job.progress || !longPiece) return copyAndWriteBack();
    ssize_t copied = -1;
    int error = 0;
    job.progress->runPiece([&] {
        copied = copyAndWriteBack();
        error = errno;
    });
    errno = error;
    return copied;
}

}  // namespace kestrama
