#pragma once

#include "platform/file_operations.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
class PosixFileOperations : public FileOperations {
public:
};

}  // namespace kestrama
