#pragma once

#include <QByteArray>

namespace QUENSAMMLUNG {

// The directory of the running executable, as /proc/self/exe resolves it, ending in one "/".
QByteArray AppPath();
// The path with one "/" at its end; the empty path gives "/".
QByteArray AddBackslash(const QByteArray& path);
// True for an existing regular file (links followed) whose name does not begin with ".";
// false for everything else and whenever the query fails.
bool FileExists(const QByteArray& path);

}  // namespace QUENSAMMLUNG

namespace kestrama {

// The directory part of an executable's path, ending in one "/"; the root gives "/".
QByteArray AppPathOf(const QByteArray& executable);

}  // namespace kestrama
