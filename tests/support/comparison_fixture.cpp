/*
 * Wraps each PosixContentReader call to record it: every length query, open and read counts in
 * calls, each successful open is logged by path and mapped from handle to path until close, and
 * each read's returned size is listed under its file's path.
 */
#include "support/comparison_fixture.h"

namespace kestrama::testing {

qint64 WatchedReader::fileLength(const QByteArray& path) {
    ++calls;
    return PosixContentReader::fileLength(path);
}

ContentReader::Handle WatchedReader::openForReading(const QByteArray& path) {
    ++calls;
    if (beforeOpen) beforeOpen(path);
    const Handle file = PosixContentReader::openForReading(path);
    if (file != kNoFile) {
        openPaths.insert(file, path);
        opened << path;
    }
    return file;
}

qint64 WatchedReader::readFully(Handle file, char* buffer, qint64 size) {
    return watchRead(file, [&] { return PosixContentReader::readFully(file, buffer, size); });
}

qint64 WatchedReader::readRest(Handle file, char* buffer, qint64 size) {
    return watchRead(file, [&] { return PosixContentReader::readRest(file, buffer, size); });
}

void WatchedReader::close(Handle file) {
    openPaths.remove(file);
    PosixContentReader::close(file);
}

qint64 WatchedReader::watchRead(Handle file, const std::function<qint64()>& read) {
    ++calls;
    const QByteArray path = openPaths.value(file);
    // A read of failingPath returns -1 without calling the real reader, so no size is recorded and
    // afterRead is not called.
    if (path == failingPath) return -1;
    const qint64 n = read();
    reads[path] << n;
    if (afterRead) afterRead(path);
    return n;
}

}  // namespace kestrama::testing
