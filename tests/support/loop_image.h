#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kestrama::testing {

// A fresh ext4 file system in a sparse image file (kept in memory), mounted on a loop
// device, for tests that cut the power under a run. Its journal commits every second, and a
// rename never makes it write delayed data early (commit=1,noauto_da_alloc): a name can reach
// the disk long before the data behind it, as on a real disk. Unmounted with the object even
// when a test fails; the loop device lets go of the image at the last unmount (autoclear).
class LoopImage {
public:
    enum class Mounted { Yes, Refused, Failed };

    explicit LoopImage(qint64 bytes = qint64(128) << 20);
    ~LoopImage();
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    // Makes the file system and mounts it. Refused where this process may not mount a loop
    // image (not root, no loop devices, the kernel says no); why tells the cause.
    Mounted makeAndMount(QString& why);
    // Mounts the image again (the journal is replayed). False with why on failure.
    bool mount(QString& why);
    // The mount point, without a trailing '/'.
    QString root() const { return mountPoint_; }
    QByteArray nativeRoot() const;
    // What has been written so far goes to the disk (syncfs).
    bool flush(QString& why) const;
    // The power cut: the file system stops at once, without writing its log; every call on
    // it fails with EIO from here on, and the disk keeps only what the journal committed.
    bool shutDown(QString& why) const;
    bool unmount(QString& why);

private:
    bool attachAndMount(QString& why, bool& refused);

    QTemporaryDir dir_;
    qint64 bytes_;
    QString memory_;  // a tmpfs that holds the image
    QString image_;
    QString mountPoint_;
    bool inMemory_ = false;
    bool mounted_ = false;
};

}  // namespace kestrama::testing
