#include "intake/scan_dir.h"

#include <cerrno>

#include "platform/file_operations.h"
#include "run/pacer.h"
#include "run/run_context.h"

namespace kestrama {
namespace {

// A directory's path for the system calls: no trailing '/', which would make the system
// follow a link in the last component; the root "/" itself stays as it is.
QByteArray withoutTrailingSlash(const QByteArray& path) {
    return path.size() > 1 && path.endsWith('/') ? path.left(path.size() - 1) : path;
}

}  // namespace
}  // namespace kestrama

namespace AAE {

using namespace kestrama;

std::optional<ScanResult> ScanDir(RunContext& ctx, const QByteArray& path) {
    // What the lister reads ahead for this walk ends with it, however it ends.
    struct WalkEnd {
        DirectoryLister& lister;
        ~WalkEnd() { lister.endWalk(); }
    } walkEnd{ctx.directories};
    ScanResult found;
    Pacer pacer(ctx);
    // An explicit stack instead of recursion, in the same order: a very deep tree cannot
    // exhaust the call stack. Each directory is read to its end before the next one opens.
    std::vector<QByteArray> pending{withoutTrailingSlash(path)};
    bool isRoot = true;
    while (!pending.empty()) {
        const QByteArray directory = std::move(pending.back());
        pending.pop_back();
        const QByteArray prefix = directory.endsWith('/') ? directory : directory + '/';

        // Subdirectories go on the stack in listed order, so the one listed last comes first.
        found.files.enterFolder(prefix);
        errno = 0;
        bool leftoverNoted = false;
        const bool read = ctx.directories.list(directory, isRoot, [&](DirectoryEntry& entry) {
            if (entry.name.startsWith('.')) {
                if (!leftoverNoted && mayBeCopyTemporary(entry.name)) {
                    found.withLeftovers.push_back(directory);
                    leftoverNoted = true;
                }
                return;
            }
            if (entry.kind == DirectoryEntry::Kind::Directory) {
                pending.push_back(prefix + entry.name);
            } else {
                found.files.addFile(entry.name);
                found.times.push_back(entry.modified);
                found.fingerprints.push_back(entry.fingerprint);
            }
        });
        if (!read) found.unreadable.push_back({directory, errno});
        isRoot = false;
        if (!pacer.turn()) return std::nullopt;
    }
    return found;  // moved out, never copied
}

}  // namespace AAE
