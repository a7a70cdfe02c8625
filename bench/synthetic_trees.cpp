/*
 * Builds repeatable file trees for the benchmarks from a TreeShape. A generator seeded from the
 * shape plans the folders and draws each file's size, content slice and modification time. File
 * contents are slices of one pseudo-random megabyte. ensureTree keeps a built tree until its shape
 * changes, using a marker file beside it. Other helpers make large and sparse files, change a
 * file's last byte, remove trees, and list or count files. Every failure throws std::runtime_error
 * carrying errno's text.
 */
#include "synthetic_trees.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace kestrama::bench {
namespace {

// Reads errno, so it must be called right after the failing call, before anything else can change
// errno.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

using kestrama::UniqueFd;

// write may take fewer bytes than asked, so it loops until all are written. EINTR is retried, and
// a zero return counts as failure so the loop cannot spin forever.
void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail("cannot write", path);
        data += written;
        size -= std::size_t(written);
    }
}

// Pseudo-random bytes from which every file takes a slice.
std::vector<char> randomBytes(std::size_t size, std::uint32_t seed) {
    // A 64-bit shift-and-xor state gives eight bytes a step. A size that is not a multiple of 8
    // leaves its last bytes zero, and the same seed always gives the same bytes.
    std::vector<char> bytes(size);
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + i, &state, 8);
    }
    return bytes;
}

// parent is an index into the planned vector, -1 for the root.
struct Folder {
    int parent;
    int depth;
    std::string path;  // relative to the root; empty for the root itself
};

// Each folder below the root hangs under a folder drawn at random among those that may
// still have children, so the tree is irregular, like a real one, and no deeper than asked.
std::vector<Folder> planFolders(const TreeShape& shape, std::mt19937& random) {
    // The root is entry 0 at depth 0. open holds the indices that may still take children; it
    // never shrinks, so it is never empty.
    std::vector<Folder> folders{{-1, 0, {}}};
    std::vector<int> open{0};
    for (int i = 1; i < shape.folders; ++i) {
        const int parent = open[random() % open.size()];
        const int depth = folders[std::size_t(parent)].depth + 1;
        char name[32];
        std::snprintf(name, sizeof name, "Ordner_%04d", i);
        const std::string& above = folders[std::size_t(parent)].path;
        folders.push_back({parent, depth, above.empty() ? name : above + "/" + name});
        // With maxDepth 4, a folder at depth 4 is not added to open, so nothing reaches depth 5.
        if (depth < shape.maxDepth) open.push_back(i);
    }
    return folders;
}

// fileNumber counts across the whole tree, not per folder, so Even and Odd split one tree into two
// halves with no file in common.
bool keeps(const TreeShape& shape, int fileNumber) {
    switch (shape.kept) {
        case TreeShape::Kept::Even:
            return fileNumber % 2 == 0;
        case TreeShape::Kept::Odd:
            return fileNumber % 2 == 1;
        case TreeShape::Kept::All:
            break;
    }
    return true;
}

// This text is what the marker holds. Any change to a field gives another text, so ensureTree
// builds the tree again.
std::string describe(const TreeShape& shape) {
    std::ostringstream text;
    text << "v1 " << shape.folders << ' ' << shape.maxDepth << ' ' << shape.filesPerFolder << ' '
         << shape.minSize << ' ' << shape.maxSize << ' ' << shape.seed;
    // Whole trees keep the description they always had, so they are not made again.
    if (shape.kept != TreeShape::Kept::All) text << " kept " << int(shape.kept);
    text << '\n';
    return text.str();
}

// Calls visit with the path of every regular file below root.
void forEachFile(const std::string& root, const std::function<void(const char*)>& visit) {
    // nftw takes a plain function pointer, so visit is reached through this thread-local pointer.
    // visit must not call forEachFile again on the same thread.
    static thread_local const std::function<void(const char*)>* visiting;
    visiting = &visit;
    const auto each = [](const char* path, const struct stat*, int type, FTW*) {
        if (type == FTW_F) (*visiting)(path);
        return 0;
    };
    // FTW_PHYS reports symbolic links as FTW_SL, so they are not visited as files.
    if (::nftw(root.c_str(), each, 64, FTW_PHYS) != 0) fail("cannot walk", root);
}

}  // namespace

void makeDirectories(const std::string& path) {
    // For "/a/b", slash goes 1, then 2 (making "/a"), then npos (making "/a/b"). Each prefix is
    // created in turn, and existing ones are accepted.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = path.find('/', slash + 1);
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot create", prefix);
    }
}

void makeTree(const std::string& root, const TreeShape& shape) {
    std::mt19937 random(shape.seed);
    const std::vector<Folder> folders = planFolders(shape, random);
    const std::vector<char> bytes = randomBytes(1 << 20, shape.seed);
    // A slice starts at most this far into the buffer, so a file of up to maxSize bytes stays
    // inside it. Here that is 1 MiB minus 8192.
    const std::size_t sliceRoom = bytes.size() - std::size_t(shape.maxSize);
    constexpr std::int64_t kStartOf2020 = 1577836800;

    makeDirectories(root);
    int fileNumber = 0;
    for (const Folder& folder : folders) {
        const std::string path = folder.path.empty() ? root : root + "/" + folder.path;
        // Subfolders use a plain mkdir, which fails if they already exist. Parents come before
        // children in the plan, so each parent exists when its children are made.
        if (!folder.path.empty() && ::mkdir(path.c_str(), 0755) != 0) fail("cannot create", path);
        const UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0) fail("cannot open", path);
        for (int f = 0; f < shape.filesPerFolder; ++f, ++fileNumber) {
            // Drawn for every file, kept or not, so a kept file is the whole tree's.
            const int span = shape.maxSize - shape.minSize + 1;
            const int size = shape.minSize + int(random() % unsigned(span));
            // Empty files draw no slice. The sequence still depends only on the seed.
            const std::size_t slice = size > 0 ? random() % sliceRoom : 0;
            // Modification times spread over several years, seconds included.
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {kStartOf2020 + std::int64_t(random() % 100'000'000u), 0}};
            // The skip comes after the draws, so Even and Odd trees hold the same sizes, bytes and
            // times as the whole tree.
            if (!keeps(shape, fileNumber)) continue;
            char name[32];
            std::snprintf(name, sizeof name, "Datei_%07d.bin", fileNumber);
            const UniqueFd file(
                ::openat(dir.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (file.get() < 0) fail("cannot create", path + "/" + name);
            if (size > 0) writeAll(file.get(), bytes.data() + slice, std::size_t(size), name);
            if (::futimens(file.get(), times) != 0) fail("cannot set the time of", name);
        }
    }
}

bool ensureTree(const std::string& root, const TreeShape& shape) {
    const std::string marker = root + ".done";
    std::ifstream in(marker);
    std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (found == describe(shape)) return false;
    ::unlink(marker.c_str());
    removeTree(root);
    makeTree(root, shape);
    ::sync();  // so that no write-back of the new tree runs during a measurement
    // Returns true when it built the tree, false when the marker already matched.
    std::ofstream(marker) << describe(shape);
    return true;
}

void makeLargeFile(const std::string& path, std::int64_t size, std::uint32_t seed) {
    std::vector<char> chunk = randomBytes(4 << 20, seed);
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) fail("cannot create", path);
    for (std::int64_t done = 0, n = 0; done < size; ++n) {
        // The first eight bytes take the chunk's index.
        std::memcpy(chunk.data(), &n, sizeof n);  // no two chunks alike
        const std::size_t part =
            std::size_t(std::min<std::int64_t>(size - done, std::int64_t(chunk.size())));
        writeAll(file.get(), chunk.data(), part, path);
        done += std::int64_t(part);
    }
    if (::fdatasync(file.get()) != 0) fail("cannot flush", path);
}

void makeSparseFile(const std::string& path, std::int64_t size, std::int64_t dataBytes,
                    std::uint32_t seed) {
    constexpr std::int64_t kExtent = 1 << 20;
    const std::vector<char> bytes = randomBytes(std::size_t(kExtent), seed);
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // ftruncate gives the full size as one hole. Only the extents written below take space.
    if (file.get() < 0 || ::ftruncate(file.get(), off_t(size)) != 0) fail("cannot create", path);
    const std::int64_t extents = dataBytes / kExtent;
    for (std::int64_t i = 0; i < extents; ++i) {
        // Extents are spaced evenly: 1 GiB with 64 MiB of data gives 64 extents, 16 MiB apart,
        // each with the same bytes.
        const off_t at = off_t(i * (size / extents));
        if (::pwrite(file.get(), bytes.data(), std::size_t(kExtent), at) != kExtent)
            fail("cannot write", path);
    }
    if (::fdatasync(file.get()) != 0) fail("cannot flush", path);
}

void flipLastByte(const std::string& path) {
    const UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || info.st_size == 0)
        fail("cannot open", path);
    char last = 0;
    // Inverts the last byte, leaving the size as it was. An empty file is an error.
    if (::pread(file.get(), &last, 1, info.st_size - 1) != 1) fail("cannot read", path);
    last = char(~last);
    if (::pwrite(file.get(), &last, 1, info.st_size - 1) != 1) fail("cannot write", path);
}

std::int64_t allocatedBytes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) fail("cannot read the status of", path);
    // st_blocks counts 512-byte units, whatever the file system's block size.
    return std::int64_t(info.st_blocks) * 512;
}

void removeTree(const std::string& path) {
    struct stat info {};
    // A missing path means there is nothing to remove.
    if (::lstat(path.c_str(), &info) != 0) return;
    const auto removeEntry = [](const char* entry, const struct stat*, int, FTW*) {
        return ::remove(entry) == 0 || errno == ENOENT ? 0 : -1;
    };
    // FTW_DEPTH visits a folder's contents before the folder itself, so folders are empty when
    // removed. Entries that vanish meanwhile are accepted.
    if (::nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) != 0)
        fail("cannot remove", path);
}

// Starts from an empty folder, removing whatever was there.
ScratchFolder::ScratchFolder(std::string path) : path_(std::move(path)) {
    removeTree(path_);
    makeDirectories(path_);
}

ScratchFolder::~ScratchFolder() {
    // A destructor must not throw, so a failed removal is only printed.
    try {
        removeTree(path_);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

// An unreadable folder gives an empty list. Entries come in readdir's order, unsorted, and links
// give their own size. Entries whose status cannot be read are skipped.
std::vector<FolderEntry> folderEntries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    DIR* stream = ::opendir(folder.c_str());
    if (!stream) return entries;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name == "." || name == ".." ||
            ::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back({name, std::int64_t(info.st_size)});
    }
    ::closedir(stream);
    return entries;
}

std::int64_t countFiles(const std::string& root) {
    std::int64_t counted = 0;
    forEachFile(root, [&](const char*) { ++counted; });
    return counted;
}

std::vector<std::string> filesBelow(const std::string& root) {
    std::vector<std::string> files;
    // Strips the root and its slash to give relative paths. Sorting lets two trees be compared as
    // equal vectors.
    forEachFile(root, [&](const char* path) { files.emplace_back(path + root.size() + 1); });
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace kestrama::bench
