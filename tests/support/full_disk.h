#pragma once

#include <cerrno>

#include "platform/posix_file_operations.h"

namespace kestrama::testing {

// The real file layer on a disk that fills up during a copy: with `halfFirst`, the first
// piece gets half its data out and every later one fails, as a disk that runs full
// halfway; without, the disk is full from the first byte on.
class FullDiskFileOperations final : public PosixFileOperations {
public:
    explicit FullDiskFileOperations(bool halfFirst) : halfFirst_(halfFirst) {}

protected:
    ssize_t copyChunk(int sourceFd, int targetFd, off_t offset, size_t size) override {
        if (halfFirst_ && pieces_++ == 0)
            return PosixFileOperations::copyChunk(sourceFd, targetFd, offset, size / 2);
        errno = ENOSPC;
        return -1;
    }

private:
    bool halfFirst_;
    int pieces_ = 0;
};

}  // namespace kestrama::testing
