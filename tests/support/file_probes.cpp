#include "support/file_probes.h"

#include <fcntl.h>

#include <QDir>
#include <QFile>

namespace kestrama::testing {

QStringList hiddenFiles(const QString& folder) {
    return QDir(folder).entryList({".*"}, QDir::Hidden | QDir::Files);
}

struct timespec modificationTime(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return info.st_mtim;
}

bool setModificationTime(const QString& path, struct timespec time) {
    const struct timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

}  // namespace kestrama::testing
