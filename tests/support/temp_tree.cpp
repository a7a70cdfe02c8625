/*
 * Creates a temporary folder on construction and throws when it cannot. Files are written through
 * POSIX calls on the encoded name, so byte names that are not valid text still work, while reading
 * and existence checks use Qt.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kestrama::testing {

TempTree::TempTree() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

TempTree::TempTree(const QString& under) : dir_(under + QStringLiteral("/kestrama-XXXXXX")) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QByteArray TempTree::nativeRoot() const {
    return QFile::encodeName(root());
}

QString TempTree::path(const QString& relative) const {
    return root() + QLatin1Char('/') + relative;
}

void TempTree::addFile(const QString& relative, const QByteArray& contents,
                       const QDateTime& modified) {
    addNativeFile(QFile::encodeName(relative), contents);
    if (modified.isValid()) setModified(relative, modified);
}

void TempTree::addNativeFile(const QByteArray& relative, const QByteArray& contents) {
    const QByteArray full = nativeRoot() + '/' + relative;
    // Parent folders come from the part before the last slash, which always exists because
    // nativeRoot is followed by one.
    const qsizetype slash = full.lastIndexOf('/');
    QDir().mkpath(QFile::decodeName(full.left(slash)));
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + full.toStdString());
    qsizetype done = 0;
    // A short write continues where it stopped, while an error or a zero-byte write ends the loop
    // and the size check below throws.
    while (done < contents.size()) {
        const ssize_t n =
            ::write(fd, contents.constData() + done, std::size_t(contents.size() - done));
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
    if (done != contents.size()) throw std::runtime_error("cannot write " + full.toStdString());
}

void TempTree::addDir(const QString& relative) {
    QDir().mkpath(path(relative));
}

void TempTree::setModified(const QString& relative, const QDateTime& modified) {
    const qint64 ms = modified.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(ms / 1000);
    // Access and modification times get the same value, so 1500 ms becomes 1 s and 500000000 ns; a
    // symlink is stamped itself, not followed.
    times[0].tv_nsec = times[1].tv_nsec = long(ms % 1000) * 1000000L;
    if (::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times,
                    AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the time of " + relative.toStdString());
}

QByteArray TempTree::contents(const QString& relative) const {
    QFile file(path(relative));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool TempTree::exists(const QString& relative) const {
    return QFileInfo::exists(path(relative));
}

}  // namespace kestrama::testing
