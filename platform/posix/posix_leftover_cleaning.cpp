// Cleaning a folder the run does not write to of what killed runs left there.
#include "platform/posix/posix_file_operations.h"
#include "platform/posix/posix_file_steps.h"

namespace kestrama {

void PosixFileOperations::cleanLeftovers(const SidePath& folder) {
    // Walked to as every operation walks: beneath the root, through no link. The name inside
    // it only leads there; nothing is done with it.
    const QByteArray inside = folder.relative.isEmpty() ? QByteArray("x") : folder.relative + "/x";
    posix_steps::ParentDir parent;
    if (!posix_steps::openParent(folder.below(inside), parent, *roots_).ok()) return;
    cleanOnce(parent);
}

}  // namespace kestrama
