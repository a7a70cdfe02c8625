/*
 * Wraps the real lister's listing and identity lookups so tests can force read failures, fixed
 * entry orders and case-folded identities; anything not intercepted goes to the real calls.
 */
#include "support/intercepting_lister.h"

#include <cerrno>

#include "support/case_folding.h"

namespace kestrama::testing {

bool InterceptingLister::list(const QByteArray& directory, bool followLink, const EntrySink& take) {
    // Every directory asked for is recorded, including those that then fail or come from a script.
    listed << directory;
    if (unreadable.contains(directory)) {
        errno = EACCES;  // as the system says for a folder without read permission
        return false;
    }
    if (const auto found = scripted.find(directory); found != scripted.end()) {
        for (DirectoryEntry entry : found->second) take(entry);
        return true;
    }
    return PosixDirectoryLister::list(directory, followLink, take);
}

FileIdentity InterceptingLister::identityOf(const QByteArray& path, bool followLink) {
    // Paths that end in '/' go to the real lookup even when case folding is on.
    if (foldsCase && !path.endsWith('/')) return caseFoldedIdentity(path);
    return PosixDirectoryLister::identityOf(path, followLink);
}

}  // namespace kestrama::testing
