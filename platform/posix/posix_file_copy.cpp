// The copy of the POSIX file operations: partial data never carries a real name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <vector>

#include "platform/file_system_kind.h"
#include "platform/posix/posix_file_operations.h"
#include "platform/posix/posix_file_steps.h"
#include "platform/posix/system_calls.h"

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

// Gives the finished hidden file a name where nothing stands.
FileResult publishNew(int dirFd, const QByteArray& temporary, const QByteArray& name,
                      const QByteArray& path) {
    return renameNoReplace(dirFd, temporary, name, folderOf(path));
}

// Whether a failed copy has taken the target's name all the same (its hidden name stayed
// too): then there is nothing to remove.
bool tookTheName(const FileResult& result) {
    return result.cause == FailureCause::OldNameStayed;
}

// Gives the finished hidden file the name of a file the row named, which it replaces only
// while that is still what the drop read. The two trade names in one step, then the file
// traded out is checked and, if it is not the one the drop read, traded back: no file
// swapped in between a check and a rename is ever lost. Where the file system cannot trade
// names, the check comes just before the rename. A file gone meanwhile leaves nothing to
// replace, and nothing new is.
FileResult replaceChecked(int dirFd, const QByteArray& temporary, const QByteArray& name,
                          FileFingerprint seen, const QByteArray& path) {
    const char* from = temporary.constData();
    const char* to = name.constData();
    if (seen == 0)
        return replacingRename(dirFd, from, to) == 0 ? FileResult::success() : failure(errno, path);
    struct stat checked {};
    if (FileResult unchanged = checkUnchanged(dirFd, name, seen, path, checked); !unchanged.ok())
        return unchanged.code == ENOENT ? publishNew(dirFd, temporary, name, path) : unchanged;
    if (renameat2Call(dirFd, from, dirFd, to, RENAME_EXCHANGE) == 0) {
        // The replaced file now lies at the hidden name.
        if (FileResult same = checkMovedUnchanged(dirFd, temporary, checked, path); !same.ok()) {
            // Not back under its name, it is parked where no cleaner takes it.
            if (renameat2Call(dirFd, from, dirFd, to, RENAME_EXCHANGE) != 0)
                return FileResult::refused(FailureCause::MovedAside,
                                           parkAside(dirFd, temporary, folderOf(path)));
            return same;
        }
        ::unlinkat(dirFd, from, 0);  // if that fails, the next run removes it as a leftover
        return FileResult::success();
    }
    if (errno == ENOENT) return publishNew(dirFd, temporary, name, path);
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return failure(errno, path);
    return replacingRename(dirFd, from, to) == 0 ? FileResult::success() : failure(errno, path);
}

// The kernel's copy does not tell which side failed; these errors come from writing.
const QByteArray& failingSide(int error, const QByteArray& source, const QByteArray& target) {
    const bool writing =
        error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO || error == EROFS;
    return writing ? target : source;
}

}  // namespace

// A copy written under a hidden name and not yet published. It keeps its file open: the
// lock on it tells a later run that its writer is alive, and the flush needs it.
class PosixFileOperations::Prepared final : public PreparedCopy {
public:
    Prepared(PosixFileOperations& files, const SidePath& target, ParentDir to, bool replace)
        : files_(files), target_(target), to_(std::move(to)), replace_(replace) {}
    ~Prepared() override {
        if (!temporary.isEmpty()) ::unlinkat(to_.fd(), temporary.constData(), 0);
    }
    FileResult publish() override;
    qint64 bytes() const override { return bytes_; }

    int directoryFd() const { return to_.fd(); }
    quint64 device() const { return to_.folder->identity.device; }
    QByteArray targetPath() const { return target_.full(); }

    // Closes the writing descriptor and dates the copy again through a reading one, which
    // holds the writer's lock from then on.
    FileResult closeWriting();

    UniqueFd output;
    QByteArray temporary;         // the hidden name; empty once published or gone
    struct timespec modified {};  // the source's
    qint64 bytes_ = 0;
    std::optional<FileResult> flushed;  // set by the flush
    quint64 flush = 0;                  // which flush: one per call of flushPrepared

private:
    PosixFileOperations& files_;
    SidePath target_;
    ParentDir to_;
    bool replace_;
};

FileResult PosixFileOperations::Prepared::publish() {
    const QByteArray path = target_.full();
    if (!flushed) return failure(EINVAL, path);  // never named before its data is on disk
    if (!flushed->ok()) return *flushed;
    // The folder may have been moved out of the root while the data was written: looked at
    // again once per folder as a flushed group is named.
    if (to_.folder->confirmedForFlush != flush) {
        if (FileResult here = confirmParent(target_, to_, *files_.roots_); !here.ok()) return here;
        to_.folder->confirmedForFlush = flush;
    }
    files_.reached(CopyCheckpoint::BeforePublish);
    FileResult result;
    if (replace_) {
        result = replaceChecked(to_.fd(), temporary, to_.name, target_.seen, path);
    } else {
        result = publishNew(to_.fd(), temporary, to_.name, path);
    }
    if (!result.ok()) {
        // The file traded out could not be traded back: it is the user's, not ours to remove;
        // or the copy took its name and its hidden one would not go: the box names it.
        if (result.cause == FailureCause::MovedAside || tookTheName(result)) temporary.clear();
        return result;
    }
    temporary.clear();
    files_.noteChange(to_, path, output.get());
    output.reset();  // its data is on disk: nothing can be deferred to the close
    return result;
}

// A share may stamp the time anew as a writing descriptor closes (SMB through gvfs), and a
// close may be the first to report a write that failed: closed before the copy takes its name,
// with the lock passed on to a reading descriptor.
FileResult PosixFileOperations::Prepared::closeWriting() {
    const QByteArray path = target_.full();
    UniqueFd reading(::openat(to_.fd(), temporary.constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat written {};
    struct stat opened {};
    if (!reading.isOpen() || ::fstat(output.get(), &written) != 0 ||
        ::fstat(reading.get(), &opened) != 0)
        return failure(errno, path);
    if (identityOf(written) != identityOf(opened)) return failure(ENOENT, path);
    if (::close(output.release()) != 0) return failure(errno, path);
    output = std::move(reading);
    // Between the close and the lock a cleaner of another run may have taken it.
    if (!lockAsWriter(output.get())) return failure(ENOENT, path);
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    if (futimensCall(output.get(), times) != 0) return failure(errno, path);
    return FileResult::success();
}

FileResult PosixFileOperations::prepareCopy(const SidePath& source, const SidePath& target,
                                            ExistingTarget existing,
                                            const FileIdentity& placeholder, CopyProgress* progress,
                                            std::unique_ptr<PreparedCopy>& prepared) {
    prepared.reset();
    // The target first: EnsureDir has just resolved its folder.
    ParentDir to;
    if (FileResult opened = openParent(target, to, *roots_); !opened.ok()) return opened;
    UniqueFd input;
    struct stat sourceInfo {};
    if (FileResult opened = openSource(source, input, sourceInfo, *roots_); !opened.ok())
        return opened;
    cleanOnce(to);
    const QByteArray targetPath = target.full();

    struct stat targetInfo {};
    const bool targetExists =
        ::fstatat(to.fd(), to.name.constData(), &targetInfo, AT_SYMLINK_NOFOLLOW) == 0;
    if (!targetExists && errno != ENOENT) return failure(errno, targetPath);
    // The folder the placeholder was made in was moved away, and another stands at its path.
    if (!targetExists && existing == ExistingTarget::ReplacePlaceholder &&
        takeBackStrayPlaceholder(placeholder, to))
        return FileResult::refused(FailureCause::FolderMoved, targetPath);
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

    const bool intoPlaceholder = targetExists && existing == ExistingTarget::ReplacePlaceholder;
    auto copy = std::make_unique<Prepared>(*this, target, to,
                                           !intoPlaceholder && existing == ExistingTarget::Replace);
    copy->bytes_ = sourceInfo.st_size;
    copy->modified = sourceInfo.st_mtim;
    const CopyJob job{input.get(), sourceInfo, to.fd(), source.full(), targetPath, progress};
    FileResult result = intoPlaceholder ? fillPlaceholder(job, to.name, placeholder, *copy)
                                        : fillTemporary(job, *copy);
    if (result.ok()) prepared = std::move(copy);
    return result;
}

// Writes the copy into a new hidden file beside the target.
FileResult PosixFileOperations::fillTemporary(const CopyJob& job, Prepared& copy) {
    FileResult result =
        createTemporary(job.directoryFd, copy.output, copy.temporary, job.targetPath);
    if (result.ok()) result = writeCopy(job, copy.output.get());
    return result;
}

// The empty file made for this copy is moved to a hidden name and filled there: partial
// data never carries the target's name, and no inode is freed per copied file (ext4 without
// a journal passes over recently freed inodes at every later allocation in their group,
// which made large copies into new folders quadratic). Until the copy is published its name
// is free; after a failure the placeholder is gone.
FileResult PosixFileOperations::fillPlaceholder(const CopyJob& job, const QByteArray& name,
                                                const FileIdentity& placeholder, Prepared& copy) {
    // It was checked by identity just before, and is opened and checked again under its name:
    // locked before it takes a hidden one, it is never taken for a killed run's leftover. (Held
    // by another, no cleaner can take the lock either.)
    const int dirFd = job.directoryFd;
    const QByteArray folder = folderOf(job.targetPath);
    constexpr int kExisting = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd output(openExistingCall(dirFd, name.constData(), O_WRONLY | kExisting));
    // SMB through gvfs writes no file it has not just created: the placeholder is checked and
    // locked through a reading descriptor, and the copy goes into a fresh hidden file.
    const bool writable = output.isOpen();
    if (!writable && errno == EOPNOTSUPP)
        output.reset(::openat(dirFd, name.constData(), O_RDONLY | kExisting));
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
        // Not ours, and not back under its name: parked where no cleaner takes it, and the box
        // must say where it lies.
        if (!tookTheName(back))
            back = FileResult::refused(FailureCause::MovedAside, parkAside(dirFd, hidden, folder));
        return back;
    }
    reached(CopyCheckpoint::PlaceholderHidden);
    if (!writable) {
        // Ours by its identity: the way above would empty it all the same.
        if (::unlinkat(dirFd, hidden.constData(), 0) != 0) return failure(errno, job.targetPath);
        return fillTemporary(job, copy);
    }
    copy.output = std::move(output);
    copy.temporary = hidden;
    if (info.st_size != 0 && ::ftruncate(copy.output.get(), 0) != 0)
        return failure(errno, job.targetPath);
    return writeCopy(job, copy.output.get());
}

// Writes the data, checks that the source stayed what was opened from the first byte to
// the last, then gives the copy the source's permission bits and modification time.
FileResult PosixFileOperations::writeCopy(const CopyJob& job, int targetFd) {
    if (FileResult copied = copyContents(job, targetFd); !copied.ok()) return copied;
    struct stat after {};
    if (::fstat(job.sourceFd, &after) != 0) return failure(errno, job.sourcePath);
    if (fingerprintOf(after) != fingerprintOf(job.source))
        return FileResult::refused(FailureCause::ChangedSinceRead, job.sourcePath);
    // Bits the target cannot hold (exFAT, SMB through gvfs) are no failure: it keeps its own.
    if (FileResult set = setPermissions(targetFd, job.source.st_mode & 0777, job.targetPath);
        !set.ok())
        return set;
    reached(CopyCheckpoint::BeforeTimeSet);
    const struct timespec times[2] = {{0, UTIME_OMIT}, job.source.st_mtim};
    if (futimensCall(targetFd, times) != 0) return failure(errno, job.targetPath);
    return FileResult::success();
}

// One syncfs per file system reaches every copy on it at once (a flush per file would cost
// a journal commit each); it covers the new folders the copies lie in too. A file system
// whose flush fails is flushed file by file instead, so that each copy learns its own
// outcome. On a share or a FUSE file system a syncfs flushes nothing to the server or the
// disk, and succeeds: there each copy is flushed on its own from the start.
void PosixFileOperations::flushPrepared(const std::vector<PreparedCopy*>& copies) {
    static std::atomic<quint64> flushes{0};
    const quint64 flush = ++flushes;
    std::map<quint64, std::vector<Prepared*>> byDevice;
    for (PreparedCopy* each : copies) {
        auto* copy = static_cast<Prepared*>(each);
        copy->flush = flush;
        byDevice[copy->device()].push_back(copy);
    }
    for (auto& [device, group] : byDevice) {
        const int fd = group.front()->output.get();
        struct statfs kind {};
        // Not knowing the file system, each copy is flushed on its own: slower, never short.
        const bool share =
            fstatfsCall(fd, &kind) != 0 || !wholeFlushReachesStorage(long(kind.f_type));
        if (!share && syncFileSystem(fd) == 0) {
            for (Prepared* copy : group) copy->flushed = FileResult::success();
            continue;
        }
        for (Prepared* copy : group) {
            // On a share the whole file: its server may keep the time apart from the data.
            const int output = copy->output.get();
            copy->flushed = (share ? fsyncCall(output) : ::fdatasync(output)) == 0
                                ? FileResult::success()
                                : failure(errno, copy->targetPath());
            if (share) {
                // The server makes its names durable itself; a folder's flush there would
                // only queue behind every name made in that folder (FUSE locks the folder).
                if (copy->flushed->ok()) copy->flushed = copy->closeWriting();
                continue;
            }
            // The entry of a folder made for it: where the system needs more than the
            // journal's order, the folder's own flush.
            const UniqueFd folder(
                ::openat(copy->directoryFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.isOpen()) ::fsync(folder.get());
        }
    }
}

// The data goes by the kernel's own copy, which clones where the file system can and needs
// no trip through this process. A sparse source is copied extent by extent, so that its
// holes stay holes. The size read at the open is what is copied: a file that shrinks
// meanwhile fails the copy.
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
        if (FileResult copied = copyExtent(job, targetFd, offset, dataEnd); !copied.ok())
            return copied;
    }
    // A hole at the end is made by the length alone.
    if (sparse && ::ftruncate(targetFd, size) != 0) return failure(errno, job.targetPath);
    return FileResult::success();
}

// Copies [offset, end) in pieces, each followed by a checkpoint and a chance to yield.
FileResult PosixFileOperations::copyExtent(const CopyJob& job, int targetFd, off_t& offset,
                                           off_t end) {
    while (offset < end) {
        const size_t piece = size_t(std::min<off_t>(end - offset, kPieceBytes));
        const ssize_t copied = copyPiece(job, targetFd, offset, piece);
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0) return failure(errno, failingSide(errno, job.sourcePath, job.targetPath));
        if (copied == 0)  // the source shrank since it was opened: never published short
            return FileResult::refused(FailureCause::ChangedSinceRead, job.sourcePath);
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
