#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>

#include "platform/file_operations.h"

namespace kestrama {

// An owned file descriptor, closed with the object.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The real implementation, on the operating system's own calls.
class PosixFileOperations : public FileOperations {
public:
    FileResult createDirectory(const SidePath& directory) override;
    FileResult createEmptyFile(const SidePath& file, FileIdentity& created) override;
    FileResult copyFile(const SidePath& source, const SidePath& target, ExistingTarget existing,
                        const FileIdentity& placeholder = {}) override;
    FileResult removeFile(const SidePath& file, const FileIdentity& only = {}) override;
    FileResult syncChangedFileSystems() override;

protected:
    // Writes part of a copy's data; returns what write(2) returns. The one place where a
    // test can make a copy fail halfway, as a full disk would.
    virtual ssize_t writeChunk(int fd, const char* data, size_t size);

private:
    FileResult writeTemporaryCopy(int sourceFd, const struct stat& source, int directoryFd,
                                  const QByteArray& sourcePath, const QByteArray& targetPath,
                                  QByteArray& temporary);
    FileResult fillPlaceholder(int sourceFd, const struct stat& source, int directoryFd,
                               const QByteArray& name, const FileIdentity& placeholder,
                               const QByteArray& sourcePath, const QByteArray& targetPath);
    FileResult finishCopy(int sourceFd, const struct stat& source, UniqueFd output,
                          const QByteArray& sourcePath, const QByteArray& targetPath);
    FileResult copyContents(int sourceFd, int targetFd, const QByteArray& sourcePath,
                            const QByteArray& targetPath);
    void noteChange(int directoryFd);

    // One open descriptor per file system changed since the last flush.
    std::map<dev_t, UniqueFd> changedFileSystems_;
};

}  // namespace kestrama
