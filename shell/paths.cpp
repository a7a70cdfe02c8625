#include "shell/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace QUENSAMMLUNG {

QByteArray AppPath() {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // A failed or truncated answer leaves no usable directory: fall back to the root rather
    // than to a path relative to the working directory.
    if (length <= 0 || std::size_t(length) >= buffer.size()) return AddBackslash({});
    return kestrama::AppPathOf(QByteArray(buffer.data(), qsizetype(length)));
}

QByteArray AddBackslash(const QByteArray& path) {
    return path.endsWith('/') ? path : path + '/';
}

bool FileExists(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    if (name.isEmpty() || name.startsWith('.') || path.contains('\0')) return false;
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace QUENSAMMLUNG

namespace kestrama {

QByteArray AppPathOf(const QByteArray& executable) {
    const qsizetype slash = executable.lastIndexOf('/');
    return QUENSAMMLUNG::AddBackslash(slash > 0 ? executable.left(slash) : QByteArray());
}

}  // namespace kestrama
