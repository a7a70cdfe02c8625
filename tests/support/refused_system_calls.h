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

// While it lives, renameat2 with RENAME_NOREPLACE is refused (EINVAL), as on a file system
// that cannot do it, and with hardLinks false so are hard links (EPERM), as on FAT.
class RefusedRenames {
public:
    explicit RefusedRenames(bool hardLinks) : realRename_(renameat2Call), realLink_(linkatCall) {
        renameCalls = linkCalls = 0;
        renameat2Call = refuseRename;
        if (!hardLinks) linkatCall = refuseLink;
    }
    ~RefusedRenames() {
        renameat2Call = realRename_;
        linkatCall = realLink_;
    }
    RefusedRenames(const RefusedRenames&) = delete;
    RefusedRenames& operator=(const RefusedRenames&) = delete;

    static inline int renameCalls = 0;
    static inline int linkCalls = 0;

private:
    static int refuseRename(int, const char*, int, const char*, unsigned int) {
        ++renameCalls;
        errno = EINVAL;
        return -1;
    }
    static int refuseLink(int, const char*, int, const char*, int) {
        ++linkCalls;
        errno = EPERM;
        return -1;
    }
    Renameat2Call realRename_;
    LinkatCall realLink_;
};

}  // namespace kestrama::testing
