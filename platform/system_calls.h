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
// system that cannot (EINVAL, ENOSYS) gets a hard link (linkat) and the old name's removal
// (unlinkat) instead; one that cannot link either (EPERM, EOPNOTSUPP, ENOSYS, EXDEV) is
// refused, since only a plain rename would be left, and that may replace.
using Renameat2Call = int (*)(int fromDirFd, const char* from, int toDirFd, const char* to,
                              unsigned int flags);
extern Renameat2Call renameat2Call;
using LinkatCall = int (*)(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
extern LinkatCall linkatCall;
using UnlinkatCall = int (*)(int dirFd, const char* name, int flags);
extern UnlinkatCall unlinkatCall;

}  // namespace kestrama
