#pragma once

#include <cerrno>

#include "platform/system_calls.h"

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

// While it lives, renameat2 with RENAME_NOREPLACE is refused (EINVAL, or ENOSYS on an old
// kernel), as on a file system that cannot do it. With linkError, so are hard links, as on
// FAT (EPERM); with unlinkError, a linked file's old name cannot be removed where it is a
// hidden one (a leading '.'), as a flaky network folder might fail.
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

}  // namespace kestrama::testing
