#include "platform/file_system_kind.h"

#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace kestrama {
namespace {

// The statfs types of network file systems and of those served by a process: each request
// may be a round trip, and a syncfs there is not known to reach the server or the disk
// (on FUSE and CIFS it flushes nothing there).
// linux/magic.h lacks several of them.
constexpr std::array<unsigned long, 13> kRemoteTypes = {
    0x6969,      // NFS
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x517B,      // SMB
    0x65735546,  // FUSE and fuseblk (sshfs, rclone, gvfs, kio-fuse, ntfs-3g, exfat-fuse)
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x73757245,  // Coda
    0x564C,      // NCP
    0x47504653,  // GPFS
    0x0BD00BD0,  // Lustre
};

}  // namespace

FileSystemKind fileSystemKindOfType(long type) {
    const auto key = static_cast<unsigned long>(type) & 0xFFFFFFFFUL;
    return std::find(kRemoteTypes.begin(), kRemoteTypes.end(), key) != kRemoteTypes.end()
               ? FileSystemKind::Remote
               : FileSystemKind::Local;
}

bool wholeFlushReachesStorage(long type) {
    return fileSystemKindOfType(type) == FileSystemKind::Local;
}

FileSystemKind fileSystemKindAt(const QByteArray& path) {
    struct statfs info {};
    int rc;
    do {
        rc = ::statfs(path.constData(), &info);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? fileSystemKindOfType(long(info.f_type)) : FileSystemKind::Local;
}

int requestsInFlightFor(FileSystemKind kind) {
    return kind == FileSystemKind::Remote ? 32 : 1;
}

}  // namespace kestrama
