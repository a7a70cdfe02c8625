#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrama::bench {

// The shape of one synthetic folder tree. The same shape and seed always give the same
// names, sizes, contents and modification times, so two trees made alike are identical.
struct TreeShape {
    int folders = 1000;  // the root included
    int maxDepth = 6;    // levels of folders below the root
    int filesPerFolder = 100;
    int minSize = 1024;  // file sizes are drawn from [minSize, maxSize]
    int maxSize = 4096;
    std::uint32_t seed = 1;
    // Which of the numbered files are written: every one, or only the even or the odd
    // numbers. Each is the same file as in the whole tree, so two trees split the whole
    // one's files between them, in the same folders and with their names alternating.
    enum class Kept : std::uint8_t { All, Even, Odd } kept = Kept::All;
};

// Makes the tree at root (which must not exist yet) with raw system calls. Throws
// std::runtime_error on any failure.
void makeTree(const std::string& root, const TreeShape& shape);

// Makes the tree unless a previous run finished it with the same shape; a half-made tree
// is removed first. Returns whether it had to be made.
bool ensureTree(const std::string& root, const TreeShape& shape);

// Writes a file of `size` pseudo-random bytes (the same bytes for the same seed).
void makeLargeFile(const std::string& path, std::int64_t size, std::uint32_t seed);

// Writes a file of `size` bytes that holds `dataBytes` of pseudo-random data in extents of
// 1 MiB spread evenly over it, and holes between them.
void makeSparseFile(const std::string& path, std::int64_t size, std::int64_t dataBytes,
                    std::uint32_t seed);

// The disk space a file takes (its st_blocks).
std::int64_t allocatedBytes(const std::string& path);

// Overwrites the last byte of a file with a different value.
void flipLastByte(const std::string& path);

// Removes a tree (or file) without following links inside it; a missing path is fine.
void removeTree(const std::string& path);

// A folder for one figure's large files: emptied when made, removed when the figure is done
// or fails.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string path);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Creates the folder and its parents.
void makeDirectories(const std::string& path);

// The entries of one folder ("." and ".." left out) with their sizes; none when it cannot
// be read.
struct FolderEntry {
    std::string name;
    std::int64_t size = 0;
};
std::vector<FolderEntry> folderEntries(const std::string& folder);

// Number of regular files below root.
std::int64_t countFiles(const std::string& root);

// The paths of the regular files below root, relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& root);

}  // namespace kestrama::bench
