#pragma once

#include <linux/openat2.h>

#include <cstddef>

namespace kestrama {

// The file layer's way to the system calls that some kernels, sandboxes or file systems
// refuse, so that a test can put a stand-in here and play them.

// openat2 opens a folder below a root in one step that refuses every link. Where the call is
// missing (ENOSYS) or a sandbox forbids it (EPERM, as seccomp profiles do) the layer walks
// folder by folder instead.
using Openat2Call = long (*)(int dirFd, const char* path, open_how* how, std::size_t size);
extern Openat2Call openat2Call;

// renameat2 with RENAME_NOREPLACE names a finished file without replacing another. A file
// system that cannot (EINVAL) gets a hard link (linkat) instead, and one that cannot do
// that either (EPERM) a check just before a plain rename.
using Renameat2Call = int (*)(int fromDirFd, const char* from, int toDirFd, const char* to,
                              unsigned int flags);
extern Renameat2Call renameat2Call;
using LinkatCall = int (*)(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
extern LinkatCall linkatCall;

}  // namespace kestrama
