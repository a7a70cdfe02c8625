/*
 * Wraps each overridden file call of the real POSIX layer in through(), which counts the call,
 * runs the before hook, then either the real call or a failure built from the error the test set,
 * and then the after hook. Copies also fail at their openings up front in prepareCopy, and
 * copyChunk simulates a disk that fills after a set number of bytes. Only the call counts are
 * atomic, since chunks may be copied on another thread.
 */
#include "support/seamed_files.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kestrama::testing {

void SeamedFiles::fail(FileCall call, int error) {
    seam(call).error = error;
}

void SeamedFiles::failOpening(Opening opening, int error) {
    // Indexed by the Opening value: one slot each for Source and Temporary.
    openingErrors_[std::size_t(opening)] = error;
}

void SeamedFiles::before(FileCall call, std::function<void()> hook) {
    seam(call).before = std::move(hook);
}

void SeamedFiles::after(FileCall call, std::function<void()> hook) {
    seam(call).after = std::move(hook);
}

void SeamedFiles::onCheckpoint(std::function<void(CopyCheckpoint)> hook) {
    atCheckpoint_ = std::move(hook);
}

void SeamedFiles::fillDiskAfter(qint64 bytes) {
    // The default of -1 means no limit, and 0 makes the next chunk fail at once.
    roomLeft_ = bytes;
}

int SeamedFiles::count(FileCall call) const {
    return seam(call).count.load();
}

template <typename Real, typename Failed>
auto SeamedFiles::through(FileCall call, Real real, Failed failed) {
    // The before hook runs before the error is read, so a hook may set the failure for this very
    // call.
    Seam& at = seam(call);
    ++at.count;
    if (at.before) at.before();
    auto result = at.error != 0 ? failed(at.error) : real();
    if (at.after) {
        // The caller may still read errno, as after the real call.
        const int error = errno;
        at.after();
        errno = error;
    }
    return result;
}

FileResult SeamedFiles::folderPermissions(const SidePath& folder, quint32& permissions) {
    return through(
        FileCall::FolderPermissions,
        [&] { return PosixFileOperations::folderPermissions(folder, permissions); },
        [&](int error) { return FileResult::failure(error, folder.full()); });
}

FileResult SeamedFiles::createDirectory(const SidePath& directory, quint32 permissions,
                                        FileIdentity& created) {
    return through(
        FileCall::CreateDirectory,
        [&] { return PosixFileOperations::createDirectory(directory, permissions, created); },
        [&](int error) {
            // The failure path clears created, so the caller gets an empty identity rather than
            // whatever it held before.
            created = {};
            return FileResult::failure(error, directory.full());
        });
}

FileResult SeamedFiles::removeDirectory(const SidePath& directory, const FileIdentity& only) {
    return through(
        FileCall::RemoveDirectory,
        [&] { return PosixFileOperations::removeDirectory(directory, only); },
        [&](int error) { return FileResult::failure(error, directory.full()); });
}

FileResult SeamedFiles::createEmptyFile(const SidePath& file, FileIdentity& created) {
    return through(
        FileCall::CreateEmptyFile,
        [&] { return PosixFileOperations::createEmptyFile(file, created); },
        [&](int error) {
            created = {};
            return FileResult::failure(error, file.full());
        });
}

FileResult SeamedFiles::prepareCopy(const SidePath& source, const SidePath& target,
                                    ExistingTarget existing, const FileIdentity& placeholder,
                                    CopyProgress* progress,
                                    std::unique_ptr<PreparedCopy>& prepared) {
    // prepared is emptied first, so each early failure below leaves no prepared copy behind; this
    // call is neither counted nor hooked.
    prepared.reset();
    if (const int error = openingErrors_[std::size_t(Opening::Source)]; error != 0)
        return FileResult::failure(error, source.full());
    // A copy into its placeholder fills that file instead of making a hidden one.
    const int temporaryError = openingErrors_[std::size_t(Opening::Temporary)];
    if (temporaryError != 0 && existing != ExistingTarget::ReplacePlaceholder)
        return FileResult::failure(temporaryError, target.full());
    return PosixFileOperations::prepareCopy(source, target, existing, placeholder, progress,
                                            prepared);
}

FileResult SeamedFiles::removeFile(const SidePath& file) {
    return through(
        FileCall::RemoveFile, [&] { return PosixFileOperations::removeFile(file); },
        [&](int error) { return FileResult::failure(error, file.full()); });
}

FileResult SeamedFiles::takeBackPlaceholder(const SidePath& file, const FileIdentity& placeholder) {
    return through(
        FileCall::TakeBackPlaceholder,
        [&] { return PosixFileOperations::takeBackPlaceholder(file, placeholder); },
        [&](int error) { return FileResult::failure(error, file.full()); });
}

FileResult SeamedFiles::checkDistinctEntries(const SidePath& one, const SidePath& other) {
    return through(
        FileCall::CheckDistinctEntries,
        [&] { return PosixFileOperations::checkDistinctEntries(one, other); },
        [&](int error) { return FileResult::failure(error, one.full()); });
}

FileResult SeamedFiles::syncChangedFileSystems() {
    // A failure set here names no folder: the box then names none either.
    return through(
        FileCall::FinalFlush, [&] { return PosixFileOperations::syncChangedFileSystems(); },
        [&](int error) { return FileResult::failure(error, {}); });
}

ssize_t SeamedFiles::copyChunk(int sourceFd, int targetFd, off_t offset, size_t size) {
    return through(
        FileCall::CopyChunk,
        [&]() -> ssize_t {
            // Once the limit is reached, the piece fails like a full disk, with errno set and -1
            // returned. For example, after fillDiskAfter(100), a 64-byte chunk leaves 36, the next
            // request is cut to 36 and leaves 0, and the one after fails with ENOSPC.
            if (roomLeft_ == 0) {
                errno = ENOSPC;
                return -1;
            }
            if (roomLeft_ > 0) size = std::min(size, size_t(roomLeft_));
            const ssize_t copied = PosixFileOperations::copyChunk(sourceFd, targetFd, offset, size);
            // Only bytes actually written count against the limit, so a short or failed piece
            // keeps its room for later ones.
            if (copied > 0 && roomLeft_ > 0) roomLeft_ -= copied;
            return copied;
        },
        [](int error) -> ssize_t {
            // Chunk and sync failures follow the system-call convention of -1 with errno set.
            errno = error;
            return -1;
        });
}

void SeamedFiles::reached(CopyCheckpoint checkpoint) {
    // Checkpoints bypass through(), so they are neither counted nor failable, only observed.
    if (atCheckpoint_) atCheckpoint_(checkpoint);
}

int SeamedFiles::syncFileSystem(int fd) {
    return through(
        FileCall::SyncFileSystem, [&] { return PosixFileOperations::syncFileSystem(fd); },
        [](int error) {
            errno = error;
            return -1;
        });
}

int SeamedFiles::linkOpenFile(int fd, int dirFd, const QByteArray& name) {
    return through(
        FileCall::LinkOpenFile, [&] { return PosixFileOperations::linkOpenFile(fd, dirFd, name); },
        [](int error) { return error; });
}

}  // namespace kestrama::testing
