#include "platform/posix/leftover_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "platform/posix/unique_fd.h"

namespace kestrama::posix_steps {

namespace {

constexpr std::string_view kPrefix = ".kestrama-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kMostDigits = 16;  // a 64-bit number in hex, as older versions wrote
constexpr std::size_t kTagDigits = 8;    // then the run's tag ...
constexpr std::size_t kNameDigits = kTagDigits + 16;  // ... and a 64-bit number, both in full

bool isHex(std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// From the system each time: a process forked from this one must not draw the same tag.
quint32 freshTag() {
    return QRandomGenerator::system()->generate() | 0x10000000U;  // always eight digits
}

// Tells the run's hidden files from those of others: a file the run under way made is never
// left over (its rows carried out at once move files aside, without a lock, into the folders
// that each of them cleans).
std::atomic<quint32>& runTag() {
    static std::atomic<quint32> tag{freshTag()};
    return tag;
}

QByteArray runTagText() {
    return QByteArray::number(runTag().load(), 16);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the file when its writer has gone. Nothing is opened that is not a regular file
// (opening a device or a FIFO can block or have effects of its own), and nothing is removed
// that is not the very file whose lock was taken.
bool removeIfAbandoned(int dirFd, const char* name) {
    struct stat listed {};
    if (::fstatat(dirFd, name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode))
        return false;
    const UniqueFd fd(
        ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, listed)) return false;
    // Its writer holds the lock for as long as the file has this name: taken, the writer is gone.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    struct stat now {};
    if (::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, opened))
        return false;
    return ::unlinkat(dirFd, name, 0) == 0;
}

}  // namespace

QByteArray temporaryName() {
    return QByteArray(kPrefix.data(), qsizetype(kPrefix.size())) + runTagText() +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16)
               .rightJustified(16, '0') +
           QByteArray(kSuffix.data(), qsizetype(kSuffix.size()));
}

QByteArray parkedName() {
    return ".kestrama.gesichert-" +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

bool isTemporaryName(const char* name) {
    const std::string_view view(name);
    if (view.size() <= kPrefix.size() + kSuffix.size() || !view.starts_with(kPrefix) ||
        !view.ends_with(kSuffix))
        return false;
    const std::string_view digits =
        view.substr(kPrefix.size(), view.size() - kPrefix.size() - kSuffix.size());
    return (digits.size() <= kMostDigits || digits.size() == kNameDigits) && isHex(digits);
}

void startNewRun() {
    runTag() = freshTag();
}

bool isOwnTemporaryName(const char* name) {
    const std::string_view view(name);
    const QByteArray own = runTagText();
    const std::string_view tag(own.constData(), std::size_t(own.size()));
    return isTemporaryName(name) && view.size() == kPrefix.size() + kNameDigits + kSuffix.size() &&
           view.substr(kPrefix.size(), kTagDigits) == tag;
}

bool lockAsWriter(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    // A cleaner may have taken and removed it between the create and the lock.
    struct stat info {};
    return ::fstat(fd, &info) != 0 || info.st_nlink > 0;
}

int removeLeftoverTemporaries(int dirFd) {
    const int listing = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return 0;
    DIR* const folder = ::fdopendir(listing);
    if (!folder) {
        ::close(listing);
        return 0;
    }
    int removed = 0;
    while (const struct dirent* entry = ::readdir(folder)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (isTemporaryName(entry->d_name) && !isOwnTemporaryName(entry->d_name) &&
            removeIfAbandoned(dirFd, entry->d_name))
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

}  // namespace kestrama::posix_steps
