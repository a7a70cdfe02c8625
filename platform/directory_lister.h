#pragma once

namespace kestrama {

// Reads directories for the folder scan.
// Works on native paths (bytes); a test double overrides single methods to inject failures.
class DirectoryLister {
public:
    virtual ~DirectoryLister() = default;
};

}  // namespace kestrama
