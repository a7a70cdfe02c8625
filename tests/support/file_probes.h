#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kestrama::testing {

// What a test reads of real files besides their contents.

// Names beginning with "." in a folder: a temporary file left behind would show here.
QStringList hiddenFiles(const QString& folder);

// A file's modification time to the nanosecond (zero when it is missing), and setting it.
struct timespec modificationTime(const QString& path);
bool setModificationTime(const QString& path, struct timespec time);

// Data that no hole, no zeroed block and no other file can pass for, the same for a seed.
QByteArray randomBytes(qsizetype size, quint32 seed);

// Writes the file, and the folders on its way, with that modification time (to the
// millisecond): for trees on file systems TempTree does not reach.
bool writeFile(const QString& path, const QByteArray& contents, const QDateTime& modified);

}  // namespace kestrama::testing
