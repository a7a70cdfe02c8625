#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The shape of one synthetic folder tree. The same shape and seed always give the same
// names, sizes, contents and modification times, so two trees made alike are identical.
struct TreeShape {
    int folders = 1000;  // the root included
    int maxDepth = 6;    // levels of folders below the root
    int filesPerFolder = 100;
    int minSize = 1024;  // file sizes are drawn from [minSize, maxSize]
    int maxSize = 4096;
    std::uint32_t seed = 1;
};

// Makes the tree at root (which must not exist yet) with raw system calls. Throws
// std::runtime_error on any failure.
void makeTree(const std::string& root, const TreeShape& shape);

// Makes the tree unless a previous run finished it with the same shape; a half-made tree
// is removed first. Returns whether it had to be made.
bool ensureTree(const std::string& root, const TreeShape& shape);

// Writes a file of `size` pseudo-random bytes (the same bytes for the same seed).
void makeLargeFile(const std::string& path, std::int64_t size, std::uint32_t seed);

// Overwrites the last byte of a file with a different value.
void flipLastByte(const std::string& path);

// Removes a tree (or file) without following links inside it; a missing path is fine.
void removeTree(const std::string& path);

// Creates the folder and its parents.
void makeDirectories(const std::string& path);

// Number of regular files below root.
std::int64_t countFiles(const std::string& root);

}  // namespace bench
