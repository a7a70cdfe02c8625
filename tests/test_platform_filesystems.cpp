#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/posix/leftover_temporaries.h"
#include "platform/posix/posix_file_operations.h"
#include "platform/posix/unique_fd.h"
#include "support/file_probes.h"
#include "support/refused_system_calls.h"
#include "support/seamed_files.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::ExistingTarget;
using kestrama::FileIdentity;
using kestrama::FileResult;
using kestrama::PreparedCopy;
using kestrama::SidePath;
using kestrama::testing::FileCall;
using kestrama::testing::hiddenFiles;
using kestrama::testing::modificationTime;
using kestrama::testing::PlayedFileSystem;
using kestrama::testing::Refusals;
using kestrama::testing::SeamedFiles;
using kestrama::testing::SeenAsFileSystem;
using kestrama::testing::TempTree;

namespace {

struct stat statOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

mode_t modeOf(const QString& path) {
    return statOf(path).st_mode & 0777;
}

// A path below the tree's root with what the drop read of the file there (0: nothing).
SidePath seenPath(const TempTree& tree, const QString& relative) {
    const struct stat info = statOf(tree.path(relative));
    return {tree.nativeRoot() + '/',
            QFile::encodeName(relative),
            {},
            info.st_ino != 0 ? kestrama::fingerprintOf(info) : 0};
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A USB disk formatted by a camera or another system: neither rename flags nor hard links.
constexpr Refusals kExfatFuse{EINVAL, EINVAL, EPERM, EOPNOTSUPP, EPERM};

}  // namespace

Q_DECLARE_METATYPE(Refusals)

// The same promises on every file system people copy to, whatever calls it lacks.
class PlatformFileSystemsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyFileSystemKeepsThePromises_data() {
        QTest::addColumn<Refusals>("refusals");
        QTest::addColumn<bool>("holdsBits");
        const int ignored = Refusals::kIgnored;
        const int anotherFile = Refusals::kAnotherFile;
        QTest::newRow("ext4: every call") << Refusals{} << true;
        QTest::newRow("NFS: no rename flags") << Refusals{EINVAL, EINVAL, 0, EOPNOTSUPP} << true;
        QTest::newRow("sshfs: no rename flags, a link is a file of its own")
            << Refusals{EINVAL, EINVAL, anotherFile, EOPNOTSUPP} << true;
        QTest::newRow("ntfs-3g: no rename flags, bits ignored")
            << Refusals{EINVAL, EINVAL, 0, EOPNOTSUPP, ignored} << false;
        QTest::newRow("gvfs SMB: no exchange, no links, no bits, writes only new files")
            << Refusals{0, EINVAL, EPERM, EOPNOTSUPP, EOPNOTSUPP, EOPNOTSUPP} << false;
        QTest::newRow("exfat-fuse: no rename flags, no links, no bits") << kExfatFuse << false;
        QTest::newRow("rclone on an old kernel: ENOSYS, no O_TMPFILE (EISDIR)")
            << Refusals{ENOSYS, ENOSYS, ENOSYS, EISDIR, ENOSYS} << false;
    }
    void everyFileSystemKeepsThePromises() {
        QFETCH(Refusals, refusals);
        QFETCH(bool, holdsBits);
        TempTree left, right;
        left.addFile("a.txt", "neu");
        QVERIFY(QFile::setPermissions(left.path("a.txt"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        right.addFile("alt.txt", "alt");
        right.addFile("weg.txt", "weg");
        const SidePath source = seenPath(left, "a.txt");
        const QByteArray rightRoot = right.nativeRoot() + '/';
        const PlayedFileSystem played(refusals);
        SeamedFiles files;

        // As EnsureDir does: a folder, an empty file dated 1970, the copy into it.
        FileIdentity folder, placeholder;
        QVERIFY(files.createDirectory({rightRoot, "neu"}, 0750, folder).ok());
        QVERIFY(files.createEmptyFile({rightRoot, "neu/a.txt"}, placeholder).ok());
        QCOMPARE(modificationTime(right.path("neu/a.txt")).tv_sec, 0);
        QVERIFY(files
                    .copyFile(source, {rightRoot, "neu/a.txt"}, ExistingTarget::ReplacePlaceholder,
                              placeholder)
                    .ok());
        // Onto a new name without a placeholder, over a file the row names, and a delete.
        QVERIFY(files.copyFile(source, {rightRoot, "b.txt"}, ExistingTarget::Refuse).ok());
        QVERIFY(files.copyFile(source, seenPath(right, "alt.txt"), ExistingTarget::Replace).ok());
        QVERIFY(files.removeFile(seenPath(right, "weg.txt")).ok());

        for (const QString copy : {"neu/a.txt", "b.txt", "alt.txt"}) {
            QCOMPARE(right.contents(copy), QByteArray("neu"));
            QCOMPARE(modeOf(right.path(copy)), mode_t(holdsBits ? 0640 : 0600));
            QCOMPARE(modificationTime(right.path(copy)).tv_sec,
                     modificationTime(left.path("a.txt")).tv_sec);
        }
        QCOMPARE(modeOf(right.path("neu")), mode_t(holdsBits ? 0750 : 0700));

        // A file that appears at a new name as the copy takes it is never replaced.
        files.onCheckpoint([&](CopyCheckpoint checkpoint) {
            if (checkpoint == CopyCheckpoint::BeforePublish) right.addFile("c.txt", "kam dazu");
        });
        QCOMPARE(files.copyFile(source, {rightRoot, "c.txt"}, ExistingTarget::Refuse).code, EEXIST);
        QCOMPARE(right.contents("c.txt"), QByteArray("kam dazu"));
        files.onCheckpoint(nullptr);

        // Where the name is held by an empty file first, a copy cut off just before it renames
        // over that file leaves an empty one from 1970: the next comparison copies again.
        struct stat held {};
        PlayedFileSystem::beforePlainRename = [&] { held = statOf(right.path("d.txt")); };
        QVERIFY(files.copyFile(source, {rightRoot, "d.txt"}, ExistingTarget::Refuse).ok());
        const bool holdsNames = refusals.noReplace != 0 && refusals.link != 0;
        QCOMPARE(held.st_ino != 0, holdsNames);
        if (holdsNames) {
            QCOMPARE(held.st_size, off_t(0));
            QCOMPARE(held.st_mtim.tv_sec, time_t(0));
        }

        QCOMPARE(entriesOf(right.root()),
                 QStringList({"alt.txt", "b.txt", "c.txt", "d.txt", "neu"}));
        QCOMPARE(entriesOf(right.path("neu")), QStringList{"a.txt"});
    }

    // The empty file that holds a name is the copy's own until the rename: one that cannot be
    // dated goes again, and a file that took the name meanwhile stays.
    void heldNameIsOursOrLeftAlone_data() {
        QTest::addColumn<bool>("takenOver");
        QTest::newRow("cannot be dated") << false;
        QTest::newRow("taken over before the rename") << true;
    }
    void heldNameIsOursOrLeftAlone() {
        QFETCH(bool, takenOver);
        TempTree left, right;
        left.addFile("a.txt", "neu");
        const PlayedFileSystem played(kExfatFuse);
        PlayedFileSystem::beforeEpochDating = [&] {
            if (!takenOver) return EPERM;
            QFile::remove(right.path("a.txt"));
            right.addFile("a.txt", "kam dazu");
            return 0;
        };
        SeamedFiles files;
        const FileResult copied = files.copyFile(
            seenPath(left, "a.txt"), {right.nativeRoot() + '/', "a.txt"}, ExistingTarget::Refuse);
        QCOMPARE(copied.code, takenOver ? EEXIST : EPERM);
        QCOMPARE(entriesOf(right.root()), takenOver ? QStringList{"a.txt"} : QStringList());
        if (takenOver) QCOMPARE(right.contents("a.txt"), QByteArray("kam dazu"));
    }

    // A flush of the whole file system reaches nothing behind a share or a FUSE mount: there
    // each copy is flushed on its own before it takes its name, and a flush that fails fails
    // that copy alone. On a local disk the group still takes one syncfs. Flushed copies stay
    // locked until they are named (on a share their writing descriptor is closed by then): a
    // cleaner of another run takes none of them.
    void eachCopyIsFlushedOnAShare_data() {
        QTest::addColumn<long>("type");
        QTest::addColumn<bool>("share");
        QTest::newRow("ext4") << 0xEF53L << false;
        QTest::newRow("FUSE, fuseblk: sshfs, ntfs-3g, gvfs") << 0x65735546L << true;
        QTest::newRow("CIFS") << long(0xFF534D42) << true;
        QTest::newRow("NFS") << 0x6969L << true;
    }
    void eachCopyIsFlushedOnAShare() {
        QFETCH(long, type);
        QFETCH(bool, share);
        TempTree left, right;
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        for (const QString& name : names) left.addFile(name, name.toUtf8());
        const SeenAsFileSystem seen(type, 2);  // the second copy's own flush fails
        SeamedFiles files;
        std::vector<std::unique_ptr<PreparedCopy>> prepared(names.size());
        std::vector<PreparedCopy*> group;
        for (qsizetype i = 0; i < names.size(); ++i) {
            QVERIFY(files
                        .prepareCopy(seenPath(left, names[i]),
                                     {right.nativeRoot() + '/', QFile::encodeName(names[i])},
                                     ExistingTarget::Refuse, {}, nullptr, prepared[i])
                        .ok());
            group.push_back(prepared[i].get());
        }
        files.flushPrepared(group);
        QCOMPARE(files.count(FileCall::SyncFileSystem), share ? 0 : 1);
        QCOMPARE(SeenAsFileSystem::flushes, share ? 3 : 0);
        kestrama::posix_steps::startNewRun();
        const kestrama::UniqueFd folder(
            ::open(right.nativeRoot().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        QCOMPARE(kestrama::posix_steps::removeLeftoverTemporaries(folder.get()), 0);

        QVERIFY(prepared[0]->publish().ok());
        const FileResult second = prepared[1]->publish();
        QCOMPARE(second.code, share ? EIO : 0);
        QVERIFY(prepared[2]->publish().ok());
        prepared.clear();
        QCOMPARE(entriesOf(right.root()),
                 share ? QStringList({"a.txt", "c.txt"}) : QStringList(names));
        QCOMPARE(right.contents("c.txt"), QByteArray("c.txt"));
        QCOMPARE(hiddenFiles(right.root()), QStringList());
    }
};

KESTRAMA_REGISTER_TEST(PlatformFileSystemsTest);

#include "test_platform_filesystems.moc"
