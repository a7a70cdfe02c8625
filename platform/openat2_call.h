#pragma once

#include <linux/openat2.h>

#include <cstddef>

namespace kestrama {

// The file layer's one way to the openat2 system call, with which it opens a folder below a
// root in one step that refuses every link. Where the call is missing (ENOSYS) or a sandbox
// forbids it (EPERM, as seccomp profiles do) the layer walks folder by folder instead.
// Tests put a stand-in here to play such a kernel or sandbox.
using Openat2Call = long (*)(int dirFd, const char* path, open_how* how, std::size_t size);
extern Openat2Call openat2Call;

}  // namespace kestrama
