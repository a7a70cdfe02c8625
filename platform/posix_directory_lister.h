#pragma once

#include "platform/directory_lister.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
class PosixDirectoryLister : public DirectoryLister {
public:
    bool isDirectory(const QByteArray& path) override;
    bool list(const QByteArray& directory, bool followLink,
              std::vector<DirectoryEntry>& entries) override;
    FileIdentity identityOf(const QByteArray& path, bool followLink) override;
};

}  // namespace kestrama
