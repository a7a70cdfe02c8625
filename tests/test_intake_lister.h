#pragma once

#include <cerrno>

#include <QSet>
#include <map>
#include <vector>

#include "platform/posix_directory_lister.h"
#include "support/case_folding.h"

namespace kestrama::testing {

// The real lister, with three ways in for tests: directories that fail to read (the tests
// run as root, who can read everything), directories whose listing order is scripted (a
// real folder cannot choose the order its entries are listed in), and the answers of a file
// system that folds letter case.
class InterceptingLister final : public PosixDirectoryLister {
public:
    bool list(const QByteArray& directory, bool followLink, const EntrySink& take) override {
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

    FileIdentity identityOf(const QByteArray& path, bool followLink) override {
        if (foldsCase && !path.endsWith('/')) return caseFoldedIdentity(path);
        return PosixDirectoryLister::identityOf(path, followLink);
    }

    QSet<QByteArray> unreadable;
    bool foldsCase = false;
    std::map<QByteArray, std::vector<DirectoryEntry>> scripted;
    QList<QByteArray> listed;
};

}  // namespace kestrama::testing
