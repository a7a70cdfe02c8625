#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <map>
#include <vector>

#include "platform/posix/posix_directory_lister.h"

namespace kestrama::testing {

// The real lister, with three ways in for tests: directories that fail to read (the tests
// run as root, who can read everything), directories whose listing order is scripted (a
// real folder cannot choose the order its entries are listed in), and the answers of a file
// system that folds letter case.
class InterceptingLister final : public PosixDirectoryLister {
public:
    bool list(const QByteArray& directory, bool followLink, const EntrySink& take) override;
    FileIdentity identityOf(const QByteArray& path, bool followLink) override;

    QSet<QByteArray> unreadable;
    bool foldsCase = false;
    std::map<QByteArray, std::vector<DirectoryEntry>> scripted;
    QList<QByteArray> listed;
};

}  // namespace kestrama::testing
