// Cleaning folders of what killed runs left there: once per folder the run writes to, and on
// request in one it does not.
#include "platform/posix/leftover_temporaries.h"
#include "platform/posix/posix_file_operations.h"
#include "platform/posix/posix_file_steps.h"

#include <mutex>

namespace kestrama {

using namespace posix_steps;

void PosixFileOperations::cleanLeftovers(const SidePath& folder) {
    // Walked to as every operation walks: beneath the root, through no link. The name inside
    // it only leads there; nothing is done with it.
    const QByteArray inside = folder.relative.isEmpty() ? QByteArray("x") : folder.relative + "/x";
    posix_steps::ParentDir parent;
    if (!posix_steps::openParent(folder.below(inside), parent, *roots_).ok()) return;
    cleanOnce(parent);
}

// A killed run's temporary files lie where it wrote, so a run looks for them where it writes,
// once per folder: not at every write (a folder of many files would be listed per file), and
// not where it only reads.
void PosixFileOperations::enterRun() {
    if (running_) return;
    posix_steps::startNewRun();
    running_ = true;
}

void PosixFileOperations::cleanOnce(ParentDir& parent) {
    // Every hidden name of a run is made in a folder just cleaned: the run begins here.
    enterRun();
    if (parent.folder->cleaned) return;
    parent.folder->cleaned = true;
    // Its entry among the open folders may have been dropped and made again since.
    const FileIdentity& folder = parent.folder->identity;
    {
        const std::lock_guard lock(cleanedFolders_->mutex);
        if (!cleanedFolders_->folders.insert({folder.device, folder.inode}).second) return;
    }
    if (removeLeftoverTemporaries(parent.fd()) > 0) noteChange(parent, {});
}

}  // namespace kestrama
