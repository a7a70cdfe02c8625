#pragma once

#include <QByteArray>
#include <QList>
#include <mutex>
#include <vector>

#include "platform/file_operations.h"

namespace kestrama {

// A folder that EnsureDir made, and which one it is.
struct MadeFolder {
    QByteArray relative;
    FileIdentity identity;
};

// What EnsureDir made on the way to a copy's target, so that a copy that fails can take it
// back, and the step that failed.
struct EnsuredTarget {
    FileResult result;          // success, or the step that failed (later steps not tried)
    FileIdentity placeholder;   // the empty file made at the target (invalid when none)
    QList<MadeFolder> folders;  // outermost first
};

// Folders made for copies that failed while other rows were carried out at once: one of them
// may be about to write into such a folder, so the folders are taken back only once no row
// is under way any more, each only while it is empty and still the folder made.
class FoldersToTakeBack {
public:
    void add(const SidePath& folder, const FileIdentity& identity);
    // Innermost first.
    void takeBack(FileOperations& files);

private:
    std::mutex mutex_;
    std::vector<std::pair<SidePath, FileIdentity>> folders_;
};

// Takes back what EnsureDir made for a copy that failed (`failure`: EnsureDir's or the
// copy's): the empty file while it is still that file, then the folders, innermost first, each
// only while it is empty and still the folder made (with `later`, the folders are left to
// it). A copy that took the target's name though its hidden name stayed is kept. Returns the
// failed removal of the empty file (success when it is gone).
FileResult undoEnsureDir(FileOperations& files, const SidePath& target, const EnsuredTarget& made,
                         const FileResult& failure, FoldersToTakeBack* later = nullptr);

}  // namespace kestrama

namespace AAF {

// Creates every missing folder below the root on the way to `path` and an empty file at
// `path` where nothing stands yet, for a copy from `source`. An existing entry is never opened,
// so no file is truncated, no link followed and no FIFO waited on. A folder made gets the
// permission bits of the folder at the same depth of the source's path.
kestrama::EnsuredTarget EnsureDir(kestrama::FileOperations& files, const kestrama::SidePath& source,
                                  const kestrama::SidePath& path);

}  // namespace AAF
