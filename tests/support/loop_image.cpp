#include "support/loop_image.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "platform/posix/unique_fd.h"

namespace kestrama::testing {

namespace {

// The file system's own "going down" call, which the system headers lack; XFS knows it by
// the same number.
constexpr unsigned long kShutdown = _IOR('X', 125, __u32);
constexpr __u32 kNoLogFlush = 0x2;

constexpr const char* kOptions = "commit=1,noauto_da_alloc";

QString systemError(const QString& what, int error) {
    return what + ": " + QString::fromLocal8Bit(std::strerror(error));
}

// How a machine turns loop mounts down as such: no rights, no loop devices, no ext4.
bool isRefusal(int error) {
    return error == EPERM || error == EACCES || error == ENOENT || error == ENODEV ||
           error == ENXIO;
}

// Off the usual PATH of a user, and of some scripts.
QString mkfsProgram() {
    QString found = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"));
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

}  // namespace

LoopImage::LoopImage(qint64 bytes)
    : bytes_(bytes),
      memory_(dir_.filePath(QStringLiteral("memory"))),
      image_(memory_ + QStringLiteral("/disk.img")),
      mountPoint_(dir_.filePath(QStringLiteral("mnt"))) {}

LoopImage::~LoopImage() {
    QString ignored;
    // Something still open on it (a failing test) must not keep the image from going.
    if (mounted_ && !unmount(ignored))
        ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
    if (inMemory_) ::umount2(QFile::encodeName(memory_).constData(), MNT_DETACH);
}

QByteArray LoopImage::nativeRoot() const {
    return QFile::encodeName(mountPoint_);
}

LoopImage::Mounted LoopImage::makeAndMount(QString& why) {
    if (::geteuid() != 0) {
        why = QStringLiteral("mounting a loop image needs root");
        return Mounted::Refused;
    }
    if (!dir_.isValid() || !QDir().mkpath(mountPoint_) || !QDir().mkpath(memory_)) {
        why = QStringLiteral("no temporary folder for the image");
        return Mounted::Failed;
    }
    // The loop device passes each journal commit's flush on to the image file as an fsync: on
    // a slow, busy disk that could outlast the test's wait for the commit. In memory it costs
    // nothing, and the runs' data never goes to the disk at all.
    const QByteArray size = "size=" + QByteArray::number(bytes_ + (qint64(1) << 20));
    if (::mount("tmpfs", QFile::encodeName(memory_).constData(), "tmpfs", 0, size.constData()) !=
        0) {
        const int error = errno;
        why = systemError(QStringLiteral("cannot mount a tmpfs for the image"), error);
        return isRefusal(error) ? Mounted::Refused : Mounted::Failed;
    }
    inMemory_ = true;
    {
        const UniqueFd file(::open(QFile::encodeName(image_).constData(),
                                   O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!file.isOpen() || ::ftruncate(file.get(), bytes_) != 0) {
            const int error = errno;
            why = systemError("cannot make " + image_, error);
            return Mounted::Failed;
        }
    }
    const QString mkfs = mkfsProgram();
    if (mkfs.isEmpty()) {
        why = QStringLiteral("mkfs.ext4 is missing (scripts/install-deps.sh installs e2fsprogs)");
        return Mounted::Failed;
    }
    // Inode tables and journal written now: no background thread writes to the disk later.
    QProcess process;
    process.start(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-E"),
                         QStringLiteral("lazy_itable_init=0,lazy_journal_init=0"), image_});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        why = "mkfs.ext4 failed: " + QString::fromLocal8Bit(process.readAllStandardError()) +
              process.errorString();
        return Mounted::Failed;
    }
    bool refused = false;
    if (attachAndMount(why, refused)) return Mounted::Yes;
    return refused ? Mounted::Refused : Mounted::Failed;
}

bool LoopImage::mount(QString& why) {
    bool refused = false;
    return attachAndMount(why, refused);
}

// A free loop device on the image, set to let go of it at its last close, then the mount.
bool LoopImage::attachAndMount(QString& why, bool& refused) {
    // Fails with the errno of the call just made.
    const auto fail = [&](const QString& what, bool mayBeRefusal = true) {
        const int error = errno;
        refused = mayBeRefusal && isRefusal(error);
        why = systemError(what, error);
        return false;
    };
    const UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (!control.isOpen()) return fail(QStringLiteral("no loop devices (/dev/loop-control)"));
    const UniqueFd file(::open(QFile::encodeName(image_).constData(), O_RDWR | O_CLOEXEC));
    if (!file.isOpen()) return fail("cannot open " + image_, false);
    // Another process may take the free device first.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
        if (number < 0) return fail(QStringLiteral("no free loop device"));
        const QString device = "/dev/loop" + QString::number(number);
        const UniqueFd loop(::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC));
        if (!loop.isOpen()) return fail("cannot open " + device);
        loop_config config{};
        config.fd = __u32(file.get());
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) != 0) {
            if (errno == EBUSY) continue;
            return fail("cannot attach the image to " + device);
        }
        // On failure the device lets go of the image as it is closed here.
        if (::mount(QFile::encodeName(device).constData(),
                    QFile::encodeName(mountPoint_).constData(), "ext4", 0, kOptions) != 0)
            return fail("cannot mount " + device);
        mounted_ = true;
        return true;
    }
    why = QStringLiteral("every free loop device was taken by another process");
    return false;
}

bool LoopImage::flush(QString& why) const {
    const UniqueFd root(::open(nativeRoot().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.isOpen() && ::syncfs(root.get()) == 0) return true;
    const int error = errno;
    why = systemError("cannot flush " + mountPoint_, error);
    return false;
}

bool LoopImage::shutDown(QString& why) const {
    const UniqueFd root(::open(nativeRoot().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    __u32 flags = kNoLogFlush;
    if (root.isOpen() && ::ioctl(root.get(), kShutdown, &flags) == 0) return true;
    const int error = errno;
    why = systemError("cannot shut " + mountPoint_ + " down", error);
    return false;
}

bool LoopImage::unmount(QString& why) {
    const QByteArray at = nativeRoot();
    int error = 0;
    // A thread that has just let go of its last file on it may not be quite gone yet.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::umount2(at.constData(), 0) == 0) {
            mounted_ = false;
            return true;
        }
        error = errno;
        if (error != EBUSY) break;
        QThread::msleep(100);
    }
    why = systemError("cannot unmount " + mountPoint_, error);
    return false;
}

}  // namespace kestrama::testing
