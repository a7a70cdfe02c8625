#pragma once

#include <sys/stat.h>
#include <QtGlobal>

namespace kestrama {

// Which file or folder an entry is (device and inode), so that one swapped in meanwhile is
// not taken for it. Zero is "not known".
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool isValid() const { return device != 0 || inode != 0; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// An identity that no entry has: recorded for a root that could not be read at the drop,
// so that every later operation below it is refused.
inline constexpr FileIdentity kUnreadableIdentity{~quint64(0), ~quint64(0)};

// What a scan read of a file (its modification and change times to the nanosecond, its size
// and its inode number) in 32 bits, kept per row and side: a million rows cannot afford the
// 40 bytes themselves. The change time and the inode catch what the modification time alone
// misses: an edit whose time was put back (`touch -r`, `cp -p`) and a file swapped for
// another. A changed file is taken for unchanged only with a chance of one in four billion.
// 0 means nothing was read; no reading ever gives 0.
using FileFingerprint = quint32;

inline FileFingerprint fingerprintOf(const struct stat& info) {
    // Each value mixed on its own, so that no simple change of one cancels one of another.
    const auto mix = [](quint64 x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        return x ^ (x >> 33);
    };
    quint64 h = mix(quint64(info.st_size));
    for (const quint64 value :
         {quint64(info.st_mtim.tv_nsec), quint64(info.st_mtim.tv_sec),
          quint64(info.st_ctim.tv_nsec), quint64(info.st_ctim.tv_sec), quint64(info.st_ino)})
        h = mix(value ^ h);
    const auto fingerprint = FileFingerprint(h >> 32);
    return fingerprint != 0 ? fingerprint : 1;
}

}  // namespace kestrama
