#pragma once

#include "platform/content_reader.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
class PosixContentReader : public ContentReader {
public:
    qint64 fileLength(const QByteArray& path) override;
    Handle openForReading(const QByteArray& path) override;
    qint64 openFileLength(Handle file) override;
    qint64 readFully(Handle file, char* buffer, qint64 size) override;
    void close(Handle file) override;
};

}  // namespace kestrama
