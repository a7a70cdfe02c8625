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
    // The run is over.
    void forget();

    // What one file gets ahead when its folder is read ahead: the comparison's chunk. A
    // larger file's rest is left to the kernel's own read-ahead, which follows a file read
    // from its start to its end.
    static constexpr qint64 kFileBytes = 262144;
    // How many files of a folder are asked for at once.
    static constexpr std::size_t kFiles = 256;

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
    Folder& folderAt(int folderFd, QByteArrayView folderPath);
    void askFiles(int folderFd, Folder& folder, std::size_t from);

    // The folders of the last pairs (left and right, before and after a change of folder).
    std::array<Folder, 4> folders_;
    std::size_t nextFolder_ = 0;
};

}  // namespace kestrama
