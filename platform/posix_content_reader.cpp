#include "platform/posix_content_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kestrama {

qint64 PosixContentReader::fileLength(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return qint64(info.st_size);
}

ContentReader::Handle PosixContentReader::openForReading(const QByteArray& path) {
    // O_NONBLOCK: a FIFO put in the file's place since it was measured must not hang the run.
    int fd;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kNoFile;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kNoFile;
    }
    return fd;
}

qint64 PosixContentReader::openFileLength(Handle file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) return -1;
    return qint64(info.st_size);
}

qint64 PosixContentReader::readFully(Handle file, char* buffer, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(file, buffer + done, std::size_t(size - done));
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

void PosixContentReader::close(Handle file) {
    // Never retried: on Linux the descriptor is gone even when close reports EINTR.
    ::close(file);
}

}  // namespace kestrama
