#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <string>
#include <vector>

namespace kestrama {

// Asks the kernel (posix_fadvise WILLNEED) for what a run will read next, once a read had
// to wait for the disk: a disk answers many requests at once, while the run reads its
// files one after the other. Nothing here waits for the data; a run whose files are in the
// page cache never gets here.
class ReadAhead {
public:
    // The first bytes of the next files of an open folder, from the file `name` on in the
    // order of the names (the list's), asked for in the order of their inodes (the disk's,
    // on ext4).
    void filesFrom(int folderFd, QByteArrayView folderPath, const char* name);
    // A large open file read from its current position on: kept ahead of the reads below.
    void streamFrom(int fd);
    // After n bytes were read from fd: the stream's next part is asked for when due.
    void advanced(int fd, qint64 n);
    void closed(int fd);
    // The run is over.
    void forget();

    // What one file gets ahead when its folder is read ahead: the comparison's chunk.
    static constexpr qint64 kFileBytes = 262144;
    // How many files of a folder are asked for at once.
    static constexpr std::size_t kFiles = 256;
    // How far a large file is kept read ahead of its reads.
    static constexpr qint64 kStreamBytes = qint64(32) << 20;

private:
    struct Name {
        std::string name;
        ino_t inode;
    };
    struct Folder {
        QByteArray path;
        std::vector<Name> names;  // sorted by name
        std::size_t askedFrom = 0, askedTo = 0;
    };
    struct Stream {
        int fd = -1;
        qint64 position = 0, askedTo = 0;
    };
    Folder& folderAt(int folderFd, QByteArrayView folderPath);
    void askFiles(int folderFd, Folder& folder, std::size_t from);

    // The folders of the last pairs (left and right, before and after a change of folder).
    std::array<Folder, 4> folders_;
    std::size_t nextFolder_ = 0;
    std::array<Stream, 4> streams_;
};

}  // namespace kestrama
