#pragma once

namespace kestrama {

// Copies, deletes and creates files and folders for the synchronisation.
// Works on native paths (bytes); a test double overrides single methods to inject failures.
class FileOperations {
public:
    virtual ~FileOperations() = default;
};

}  // namespace kestrama
