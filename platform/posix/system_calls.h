#pragma once

#include <linux/openat2.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>
#include <ctime>

namespace kestrama {

// The file layer's way to the system calls that some kernels, sandboxes or file systems
// refuse, so that a test can put a stand-in here and play them.

// openat2 opens a folder below a root in one step that refuses every link. Where the call is
// missing (ENOSYS) or a sandbox forbids it (EPERM, as seccomp profiles do) the layer walks
// folder by folder instead.
using Openat2Call = long (*)(int dirFd, const char* path, open_how* how, std::size_t size);
extern Openat2Call openat2Call;

// renameat2 with RENAME_NOREPLACE names a finished file without replacing another. A file
// system that cannot (EINVAL, ENOSYS, EOPNOTSUPP: sshfs, NFS, ntfs-3g) gets a hard link
// (linkat) and the old name's removal (unlinkat) instead. One that cannot link either (EPERM,
// EOPNOTSUPP, ENOSYS, EXDEV: exFAT, rclone), or whose link is another file by its inode
// number (sshfs), gets the name held by an empty file created exclusively, and a plain rename
// over that file. Plain renames go through renameat2 too (no flags), so that a test sees
// every rename; where none works, the name is refused.
using Renameat2Call = int (*)(int fromDirFd, const char* from, int toDirFd, const char* to,
                              unsigned int flags);
extern Renameat2Call renameat2Call;
using LinkatCall = int (*)(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
extern LinkatCall linkatCall;
using UnlinkatCall = int (*)(int dirFd, const char* name, int flags);
extern UnlinkatCall unlinkatCall;

// Opens a file without a name in the folder (O_TMPFILE, for writing). Shares and FUSE file
// systems refuse it (EOPNOTSUPP; EISDIR on old kernels): the file is then made under a hidden
// name.
using OpenUnnamedCall = int (*)(int dirFd, mode_t mode);
extern OpenUnnamedCall openUnnamedCall;

// Opens an existing file for writing (neither created nor truncated). SMB through gvfs refuses
// it (EOPNOTSUPP): it writes only files it creates or truncates.
using OpenExistingCall = int (*)(int dirFd, const char* name, int flags);
extern OpenExistingCall openExistingCall;

// Gives a file or folder the layer has just made its permission bits. Where the file system
// cannot hold them (exFAT, SMB through gvfs, rclone: EPERM, EOPNOTSUPP, ENOSYS, EINVAL) they
// are left as the file system has them.
using FchmodCall = int (*)(int fd, mode_t mode);
extern FchmodCall fchmodCall;

// Sets a file's times, the empty files' epoch among them.
using FutimensCall = int (*)(int fd, const struct timespec times[2]);
extern FutimensCall futimensCall;

// Tells the file system a copy lies on: where a flush of the whole file system (syncfs) does
// not reach the storage (a share, FUSE), each copy is flushed on its own (fsync).
using FstatfsCall = int (*)(int fd, struct statfs* info);
extern FstatfsCall fstatfsCall;
using FsyncCall = int (*)(int fd);
extern FsyncCall fsyncCall;

}  // namespace kestrama
