/*
 * Reads and sets what tests check of real files besides their contents: hidden files left over,
 * modification times to the nanosecond through stat and utimensat, and random data that is the
 * same for each seed.
 */
#include "support/file_probes.h"

#include <fcntl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

namespace kestrama::testing {

QStringList hiddenFiles(const QString& folder) {
    return QDir(folder).entryList({".*"}, QDir::Hidden | QDir::Files);
}

struct timespec modificationTime(const QString& path) {
    struct stat info {};
    // When stat fails, the result is a zeroed timespec, so a missing file reads as time zero.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return info.st_mtim;
}

bool setModificationTime(const QString& path, struct timespec time) {
    const struct timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool writeFile(const QString& path, const QByteArray& contents, const QDateTime& modified) {
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(contents) != contents.size())
        return false;
    file.close();
    const qint64 ms = modified.toMSecsSinceEpoch();
    // Splits milliseconds into seconds and nanoseconds, e.g. 1500 ms gives 1 s and 500000000 ns.
    return setModificationTime(path, {time_t(ms / 1000), long(ms % 1000) * 1000000L});
}

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; i += 4) {
        const quint32 word = generator.generate();
        // Each generated word fills four bytes, and the last word is cut to what is left, so a
        // size of 10 takes three words and copies 4, 4 and 2 bytes.
        std::memcpy(bytes.data() + i, &word, std::size_t(std::min<qsizetype>(4, size - i)));
    }
    return bytes;
}

}  // namespace kestrama::testing
