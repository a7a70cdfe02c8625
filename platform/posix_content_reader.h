#pragma once

#include "platform/content_reader.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
class PosixContentReader : public ContentReader {
public:
};

}  // namespace kestrama
