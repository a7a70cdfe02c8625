#pragma once

namespace kestrama {

// Measures and reads the two files of a pair for the binary comparison.
// Works on native paths (bytes); a test double overrides single methods to inject failures.
class ContentReader {
public:
    virtual ~ContentReader() = default;
};

}  // namespace kestrama
