#pragma once

#include "platform/directory_lister.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
class PosixDirectoryLister : public DirectoryLister {
public:
};

}  // namespace kestrama
