/*
 * Binds each call pointer declared in the header to the real system call, or to a small wrapper
 * fixing its flags. A test can reassign these pointers to play refusals.
 */
#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrama {
namespace {

long systemOpenat2(int dirFd, const char* path, open_how* how, std::size_t size) {
    return ::syscall(SYS_openat2, dirFd, path, how, size);
}

int systemOpenUnnamed(int dirFd, mode_t mode) {
    // The file is created without a name in `dirFd`'s folder, write-only, and is not inherited by
    // executed programs.
    return ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int systemOpenExisting(int dirFd, const char* name, int flags) {
    return ::openat(dirFd, name, flags);
}

}  // namespace

Openat2Call openat2Call = systemOpenat2;
Renameat2Call renameat2Call = ::renameat2;
LinkatCall linkatCall = ::linkat;
UnlinkatCall unlinkatCall = ::unlinkat;
OpenUnnamedCall openUnnamedCall = systemOpenUnnamed;
OpenExistingCall openExistingCall = systemOpenExisting;
FchmodCall fchmodCall = ::fchmod;
FutimensCall futimensCall = ::futimens;
FstatfsCall fstatfsCall = ::fstatfs;
FsyncCall fsyncCall = ::fsync;

}  // namespace kestrama
