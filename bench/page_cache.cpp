/*
 * Warms the page cache by walking a tree depth-first, with an explicit list of folders still to
 * read. Each entry's status is read without following links, and each regular file can also be
 * read to its end through one reused 256 KiB buffer. Folders, entries and files that cannot be
 * opened or read are skipped without notice. warmFile reads a single file the same way through a 1
 * MiB buffer.
 */
#include "page_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kestrama::bench {
namespace {

void readAll(int fd, std::vector<char>& buffer) {
    // The data is thrown away; the loop ends at end of file or on the first read error.
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
}

void walk(const std::string& root, bool contents) {
    std::vector<char> buffer(256 * 1024);
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        // Taken from the back, so the most recently found folder is read next.
        const std::string dir = std::move(pending.back());
        pending.pop_back();
        DIR* stream = ::opendir(dir.c_str());
        if (!stream) continue;
        const int dirFd = ::dirfd(stream);
        while (const dirent* entry = ::readdir(stream)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            // A link to a folder is not followed, so links cannot lead the walk in circles.
            if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                pending.push_back(dir + "/" + name);
            } else if (contents && S_ISREG(info.st_mode)) {
                const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                readAll(fd, buffer);
                ::close(fd);
            }
        }
        ::closedir(stream);
    }
}

}  // namespace

void warmMetadata(const std::string& root) {
    walk(root, false);
}

void warmContents(const std::string& root) {
    walk(root, true);
}

void warmFile(const std::string& path) {
    std::vector<char> buffer(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    readAll(fd, buffer);
    ::close(fd);
}

}  // namespace kestrama::bench
