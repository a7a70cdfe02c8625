#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/posix/system_calls.h"

namespace kestrama::testing {

// While it lives, every openat2 fails with one error, as on a kernel without the call
// (ENOSYS) or in a sandbox that forbids it (EPERM): the file layer walks folder by folder.
class RefusedOpenat2 {
public:
    explicit RefusedOpenat2(int error = ENOSYS) : real_(openat2Call) {
        error_ = error;
        calls = 0;
        openat2Call = refuse;
    }
    ~RefusedOpenat2() { openat2Call = real_; }
    RefusedOpenat2(const RefusedOpenat2&) = delete;
    RefusedOpenat2& operator=(const RefusedOpenat2&) = delete;

    static inline int calls = 0;

private:
    static long refuse(int, const char*, open_how*, std::size_t) {
        ++calls;
        errno = error_;
        return -1;
    }
    static inline int error_ = 0;
    Openat2Call real_;
};

// While it lives, every rename is refused (EINVAL, or ENOSYS on an old kernel), plain ones
// included: a file still takes a new name by a hard link and the removal of its old one.
// With linkError, so are hard links (EPERM), and no way of renaming is left; with
// unlinkError, a linked file's old name cannot be removed where it is a hidden one (a leading
// '.'), as a flaky network folder might fail.
class RefusedRenames {
public:
    explicit RefusedRenames(int renameError = EINVAL, int linkError = 0, int unlinkError = 0)
        : realRename_(renameat2Call), realLink_(linkatCall) {
        realUnlink_ = unlinkatCall;
        renameCalls = linkCalls = 0;
        renameError_ = renameError;
        linkError_ = linkError;
        unlinkError_ = unlinkError;
        renameat2Call = refuseRename;
        if (linkError != 0) linkatCall = refuseLink;
        if (unlinkError != 0) unlinkatCall = refuseUnlink;
    }
    ~RefusedRenames() {
        renameat2Call = realRename_;
        linkatCall = realLink_;
        unlinkatCall = realUnlink_;
    }
    RefusedRenames(const RefusedRenames&) = delete;
    RefusedRenames& operator=(const RefusedRenames&) = delete;

    static inline int renameCalls = 0;
    static inline int linkCalls = 0;

private:
    static int refuseRename(int, const char*, int, const char*, unsigned int) {
        ++renameCalls;
        errno = renameError_;
        return -1;
    }
    static int refuseLink(int, const char*, int, const char*, int) {
        ++linkCalls;
        errno = linkError_;
        return -1;
    }
    static int refuseUnlink(int dirFd, const char* name, int flags) {
        if (name[0] != '.') return realUnlink_(dirFd, name, flags);
        errno = unlinkError_;
        return -1;
    }
    static inline int renameError_ = 0;
    static inline int linkError_ = 0;
    static inline int unlinkError_ = 0;
    static inline UnlinkatCall realUnlink_ = nullptr;
    Renameat2Call realRename_;
    LinkatCall realLink_;
};

// What a file system refuses, as measured on the targets people use; 0: the call works.
struct Refusals {
    int noReplace = 0;     // renameat2 with RENAME_NOREPLACE
    int exchange = 0;      // renameat2 with RENAME_EXCHANGE
    int link = 0;          // linkat, or kAnotherFile (sshfs numbers each name apart)
    int unnamed = 0;       // a file without a name (O_TMPFILE)
    int chmod = 0;         // fchmod, or kIgnored (ntfs-3g: every file stays 0777)
    int openExisting = 0;  // an existing file opened for writing (gvfs: EOPNOTSUPP)

    static constexpr int kIgnored = -1;      // the call succeeds and changes nothing
    static constexpr int kAnotherFile = -2;  // the new name is a file of its own
};

// While it lives, the file layer meets a file system that refuses these calls; plain renames
// and everything else run for real. The hooks let a test act between the steps of a call.
class PlayedFileSystem {
public:
    explicit PlayedFileSystem(const Refusals& refusals)
        : realRename_(renameat2Call),
          realLink_(linkatCall),
          realUnnamed_(openUnnamedCall),
          realChmod_(fchmodCall),
          realDating_(futimensCall),
          realOpenExisting_(openExistingCall) {
        refusals_ = refusals;
        renameat2Call = rename;
        linkatCall = link;
        openUnnamedCall = openUnnamed;
        fchmodCall = chmod;
        futimensCall = date;
        openExistingCall = openExisting;
    }
    ~PlayedFileSystem() {
        renameat2Call = realRename_;
        linkatCall = realLink_;
        openUnnamedCall = realUnnamed_;
        fchmodCall = realChmod_;
        futimensCall = realDating_;
        openExistingCall = realOpenExisting_;
        beforePlainRename = nullptr;
        beforeEpochDating = nullptr;
    }
    PlayedFileSystem(const PlayedFileSystem&) = delete;
    PlayedFileSystem& operator=(const PlayedFileSystem&) = delete;

    // Runs before each plain rename (one without flags).
    static inline std::function<void()> beforePlainRename;
    // Runs before a file is dated to the epoch; a nonzero result fails the dating with it.
    static inline std::function<int()> beforeEpochDating;

private:
    static int refuse(int error) {
        errno = error;
        return -1;
    }
    static int rename(int fromDirFd, const char* from, int toDirFd, const char* to,
                      unsigned int flags) {
        if (flags == 0 && beforePlainRename) beforePlainRename();
        if ((flags & RENAME_NOREPLACE) && refusals_.noReplace) return refuse(refusals_.noReplace);
        if ((flags & RENAME_EXCHANGE) && refusals_.exchange) return refuse(refusals_.exchange);
        return ::renameat2(fromDirFd, from, toDirFd, to, flags);
    }
    static int link(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) {
        if (refusals_.link == Refusals::kAnotherFile) return copy(fromDirFd, from, toDirFd, to);
        return refusals_.link ? refuse(refusals_.link)
                              : ::linkat(fromDirFd, from, toDirFd, to, flags);
    }
    // A new file at `to` with the data of `from`: the same file by its contents alone.
    static int copy(int fromDirFd, const char* from, int toDirFd, const char* to) {
        const int in = ::openat(fromDirFd, from, O_RDONLY | O_CLOEXEC);
        if (in < 0) return -1;
        const int out = ::openat(toDirFd, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        char buffer[4096];
        ssize_t got = 0;
        while (out >= 0 && (got = ::read(in, buffer, sizeof buffer)) > 0)
            if (::write(out, buffer, size_t(got)) != got) got = -1;
        const int error = errno;
        ::close(in);
        if (out >= 0) ::close(out);
        return out >= 0 && got == 0 ? 0 : refuse(error);
    }
    static int openExisting(int dirFd, const char* name, int flags) {
        return refusals_.openExisting ? refuse(refusals_.openExisting)
                                      : ::openat(dirFd, name, flags);
    }
    static int openUnnamed(int dirFd, mode_t mode) {
        return refusals_.unnamed ? refuse(refusals_.unnamed)
                                 : ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    }
    static int chmod(int fd, mode_t mode) {
        if (refusals_.chmod == Refusals::kIgnored) return 0;
        return refusals_.chmod ? refuse(refusals_.chmod) : ::fchmod(fd, mode);
    }
    static int date(int fd, const struct timespec times[2]) {
        const bool epoch = times[1].tv_sec == 0 && times[1].tv_nsec == 0;
        if (epoch && beforeEpochDating)
            if (const int error = beforeEpochDating(); error != 0) return refuse(error);
        return ::futimens(fd, times);
    }
    static inline Refusals refusals_{};
    Renameat2Call realRename_;
    LinkatCall realLink_;
    OpenUnnamedCall realUnnamed_;
    FchmodCall realChmod_;
    FutimensCall realDating_;
    OpenExistingCall realOpenExisting_;
};

// While it lives, every file seems to lie on a file system of the given statfs type, and
// each flush of a single file (fsync) is counted; the `failing`-th one fails with EIO, as a
// share that lost the connection would.
class SeenAsFileSystem {
public:
    explicit SeenAsFileSystem(long type, int failing = 0)
        : realStatfs_(fstatfsCall), realFsync_(fsyncCall) {
        type_ = type;
        failing_ = failing;
        flushes = 0;
        fstatfsCall = statfs;
        fsyncCall = fsync;
    }
    ~SeenAsFileSystem() {
        fstatfsCall = realStatfs_;
        fsyncCall = realFsync_;
    }
    SeenAsFileSystem(const SeenAsFileSystem&) = delete;
    SeenAsFileSystem& operator=(const SeenAsFileSystem&) = delete;

    static inline int flushes = 0;

private:
    static int statfs(int fd, struct statfs* info) {
        if (::fstatfs(fd, info) != 0) return -1;
        info->f_type = decltype(info->f_type)(type_);
        return 0;
    }
    static int fsync(int fd) {
        if (++flushes == failing_) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }
    static inline long type_ = 0;
    static inline int failing_ = 0;
    FstatfsCall realStatfs_;
    FsyncCall realFsync_;
};

}  // namespace kestrama::testing
