#include "platform/posix/posix_content_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/file_system_kind.h"
#include "platform/posix/large_files.h"

namespace kestrama {

int PosixContentReader::folderOf(const QByteArray& path, const char*& name) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) return -1;
    name = path.constData() + slash + 1;  // the rest of path, ending in its terminating zero
    const QByteArrayView folder(path.constData(), slash);
    for (const OpenFolder& open : folders_)
        if (open.fd.isOpen() && open.path == folder) return open.fd.get();
    // Resolved like the whole path would be, links included.
    const QByteArray folderPath = folder.toByteArray();
    UniqueFd fd(::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) return -1;
    OpenFolder& slot = folders_[nextFolder_++ % folders_.size()];
    slot.path = folderPath;
    slot.fd = std::move(fd);
    return slot.fd.get();
}

void PosixContentReader::readFolderAhead(const QByteArray& folder) {
    // O_NONBLOCK | O_DIRECTORY: nothing but a folder is opened, and nothing blocks.
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) return;
    alignas(8) std::array<char, 32768> entries;
    while (::getdents64(fd.get(), entries.data(), entries.size()) > 0) {
    }
}

std::unique_ptr<ContentReader> PosixContentReader::readerForAnotherThread() {
    // Beside the run many pairs are read at once already: nothing is read ahead there.
    auto reader = std::make_unique<PosixContentReader>();
    reader->tellsMisses_ = false;
    return reader;
}

void PosixContentReader::forgetFolders() {
    for (OpenFolder& open : folders_) {
        open.fd.reset();
        open.path.clear();
    }
    for (OpenFile& open : openFiles_) open = OpenFile{};
    readAhead_.forget();
    missSeen_ = false;
}

qint64 PosixContentReader::fileLength(const QByteArray& path) {
    struct stat info {};
    const char* name = nullptr;
    const int folder = folderOf(path, name);
    const int result =
        folder >= 0 ? ::fstatat(folder, name, &info, 0) : ::stat(path.constData(), &info);
    if (result != 0 || !S_ISREG(info.st_mode)) return -1;
    return qint64(info.st_size);
}

ContentReader::Handle PosixContentReader::openForReading(const QByteArray& path) {
    // O_NONBLOCK: a FIFO put in the file's place since it was measured must not hang the run.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const char* name = nullptr;
    const int folder = folderOf(path, name);
    int fd;
    do {
        fd = folder >= 0 ? ::openat(folder, name, kFlags) : ::open(path.constData(), kFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kNoFile;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kNoFile;
    }
    if (folder >= 0 && tellsMisses_) {
        for (OpenFile& open : openFiles_) {
            const std::size_t length = std::strlen(name);
            if (open.file != kNoFile || length >= open.name.size()) continue;
            open.file = fd;
            open.folderFd = folder;
            open.position = 0;
            std::memcpy(open.name.data(), name, length + 1);
            break;
        }
        // Once the disk answers, each file keeps the reads of its folder ahead.
        if (missSeen_)
            readAhead_.filesFrom(
                folder, QByteArrayView(path.constData(), name - path.constData() - 1), name);
    }
    return fd;
}

ssize_t PosixContentReader::readOnce(Handle file, char* buffer, std::size_t size) {
    OpenFile* open = nullptr;
    for (OpenFile& candidate : openFiles_)
        if (candidate.file == file) open = &candidate;
    ssize_t n = -1;
    if (tellsMisses_) {
        iovec part{buffer, size};
        n = ::preadv2(file, &part, 1, -1, RWF_NOWAIT);
        const int error = n < 0 ? errno : 0;
        if (error == EOPNOTSUPP) tellsMisses_ = false;
        if (error == EAGAIN) missed(file);
        if (error != 0 && error != EOPNOTSUPP && error != EAGAIN) return n;
        // Short without waiting ends at a page whose data is not there yet, or at the end of
        // the file: only a page's end leaves the two apart, and there the rest is read.
        static const long kPage = ::sysconf(_SC_PAGESIZE);
        const bool mayGoOn =
            n > 0 && std::size_t(n) < size && (!open || (open->position + n) % kPage == 0);
        if (mayGoOn) {
            ssize_t more;
            do {
                more = ::read(file, buffer + n, size - std::size_t(n));
            } while (more < 0 && errno == EINTR);
            if (more < 0) return more;
            n += more;
        }
    }
    if (n < 0) n = ::read(file, buffer, size);
    if (n > 0 && open) open->position += n;
    return n;
}

void PosixContentReader::missed(Handle file) {
    // On a share every file opened ahead would cost a round trip of its own.
    struct statfs kind {};
    if (!missSeen_ && (::fstatfs(file, &kind) != 0 ||
                       fileSystemKindOfType(long(kind.f_type)) != FileSystemKind::Local)) {
        tellsMisses_ = false;
        return;
    }
    missSeen_ = true;
    // Both files of the pair: the other one's folder is as cold as this one's.
    for (const OpenFile& open : openFiles_) {
        if (open.file == kNoFile) continue;
        for (const OpenFolder& folder : folders_)
            if (folder.fd.get() == open.folderFd)
                readAhead_.filesFrom(open.folderFd, folder.path, open.name.data());
    }
}

qint64 PosixContentReader::openFileLength(Handle file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) return -1;
    return qint64(info.st_size);
}

qint64 PosixContentReader::readFully(Handle file, char* buffer, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = readOnce(file, buffer + done, std::size_t(size - done));
        if (n > 0) {
            done += n;
        } else if (n == 0) {
            break;  // end of file
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return done;
}

qint64 PosixContentReader::readRest(Handle file, char* buffer, qint64 size) {
    // A regular file's read comes back short only at its end: exactly size bytes for size + 1
    // asked end the file, and the second read that would confirm it is spared.
    ssize_t n;
    do {
        n = readOnce(file, buffer, std::size_t(size + 1));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    if (n >= size) return qint64(n);
    const qint64 more = readFully(file, buffer + n, size + 1 - n);
    return more < 0 ? -1 : n + more;
}

void PosixContentReader::close(Handle file) {
    for (OpenFile& open : openFiles_)
        if (open.file == file) open.file = kNoFile;
    // Never retried: on Linux the descriptor is gone even when close reports EINTR.
    ::close(file);
}

}  // namespace kestrama
