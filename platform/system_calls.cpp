/*
 * Points each of the file layer's call hooks at the real kernel call, where a test may reassign
 * them.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrama {
namespace {

// openat2 is reached by its number through syscall(), which returns -1 and sets errno on failure.
long systemOpenat2(int dirFd, const char* path, open_how* how, std::size_t size) {
    return ::syscall(SYS_openat2, dirFd, path, how, size);
}

}  // namespace

Openat2Call openat2Call = systemOpenat2;
Renameat2Call renameat2Call = ::renameat2;
LinkatCall linkatCall = ::linkat;
UnlinkatCall unlinkatCall = ::unlinkat;

}  // namespace kestrama
