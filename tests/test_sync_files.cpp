/*
 * Tests the POSIX file layer that synchronisation uses to copy, delete and create files, folders
 * and placeholders. Two fresh TempTree roots are made before every test. Each test works on them
 * through SidePath values: a native root with a trailing slash, plus a relative name. Calls go
 * through the real PosixFileOperations (files_) or through SeamedFiles, which can make a call
 * fail, fill the disk or watch copy checkpoints. Results are judged by the errno-style code in
 * FileResult, by contents, modes, nanosecond times, inodes and block counts, and by the absence of
 * any dot-named leftover.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include "platform/posix/posix_file_operations.h"
#include "support/refused_system_calls.h"
#include "support/seamed_files.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "sync/ensure_dir.h"

using kestrama::ExistingTarget;
using kestrama::FileIdentity;
using kestrama::FileResult;
using kestrama::SidePath;
using kestrama::testing::FileCall;
using kestrama::testing::SeamedFiles;
using kestrama::testing::TempTree;

namespace {

// With followLinks false this is lstat, so a symbolic link is examined itself rather than its
// target.
struct stat statOf(const QString& path, bool followLinks = true) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    const int rc =
        followLinks ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    // A failed stat is marked by inode 0; tests compare st_ino against 0 to show that an entry is
    // gone.
    if (rc != 0) info.st_ino = 0;
    return info;
}

// Names beginning with "." in a folder: a temporary copy left behind would show here.
QStringList dotFiles(const QString& folder) {
    // ".*" also matches "." and "..", which NoDotAndDotDot drops; System makes FIFOs, sockets and
    // dangling links with dot names count as well.
    return QDir(folder).entryList({".*"},
                                  QDir::Hidden | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
}

// Every entry below a folder, by relative path, links not followed.
QStringList entriesBelow(const QString& folder) {
    QStringList entries;
    // QDirIterator does not descend through symbolic links without FollowSymlinks. Sorting makes a
    // before/after comparison independent of directory order.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

void makeLink(const QString& target, const QString& link) {
    // The link is made whether or not the target exists, so it can point to a file that is
    // missing.
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
            0);
}

}  // namespace

class SyncFilesTest : public QObject {
    Q_OBJECT

private:
    // Replaced in init before every test, so each test starts from two empty trees.
    std::unique_ptr<TempTree> left_;
    std::unique_ptr<TempTree> right_;
    kestrama::PosixFileOperations files_;

    // The root ends in '/' so that root plus relative name gives the full path; tests that pass an
    // empty root build SidePath directly.
    SidePath left(const char* relative) const { return {left_->nativeRoot() + '/', relative}; }
    SidePath right(const char* relative) const { return {right_->nativeRoot() + '/', relative}; }

private Q_SLOTS:
    void init() {
        left_ = std::make_unique<TempTree>();
        right_ = std::make_unique<TempTree>();
    }

    void copyKeepsTimeAndPermissions() {
        // The milliseconds (789) make the copy keep sub-second time, checked below down to
        // tv_nsec.
        left_->addFile("a.txt", "new contents", QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)));
        QVERIFY(::chmod(QFile::encodeName(left_->path("a.txt")).constData(), 0640) == 0);
        right_->addFile("a.txt", "old");

        // Replace overwrites an existing target; the next line uses Refuse for a name that does
        // not yet exist.
        QVERIFY(files_.copyFile(left("a.txt"), right("a.txt"), ExistingTarget::Replace).ok());
        QVERIFY(files_.copyFile(left("a.txt"), right("fresh.txt"), ExistingTarget::Refuse).ok());
        QVERIFY(files_.syncChangedFileSystems().ok());

        const struct stat source = statOf(left_->path("a.txt"));
        for (const char* name : {"a.txt", "fresh.txt"}) {
            QCOMPARE(right_->contents(name), QByteArray("new contents"));
            const struct stat copy = statOf(right_->path(name));
            // Masking with 07777 drops the file-type bits of st_mode and keeps permission, setuid,
            // setgid and sticky bits.
            QCOMPARE(copy.st_mode & 07777, mode_t(0640));
            QCOMPARE(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
            QCOMPARE(copy.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
        }
        // A copy written under a temporary dot name and then renamed must leave no such name
        // behind.
        QCOMPARE(dotFiles(right_->root()), QStringList());
    }

    // Data at given offsets of a file of a given length; the rest are holes. The copy keeps
    // every byte and takes no more disk than the source, within one file system and across
    // two (where the kernel cannot copy by itself), in several pieces.
    void copyKeepsHolesAndEveryByte_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QList<qint64>>("dataAt");
        QTest::addColumn<bool>("fromOtherFileSystem");
        // Pieces are 1 MiB long. In "hole at the end", data covers 0–1 MiB and 5–6 MiB, so 6–12
        // MiB is a hole; {-1} means the whole length is data.
        constexpr qint64 kMiB = 1 << 20;
        QTest::newRow("hole at the end") << 12 * kMiB << QList<qint64>{0, 5 * kMiB} << false;
        QTest::newRow("hole at the start") << 9 * kMiB << QList<qint64>{8 * kMiB} << false;
        // 9 MiB + 3 makes ten writes, the last of only 3 bytes, so the copy must handle a short
        // final piece.
        QTest::newRow("all data, many pieces") << 9 * kMiB + 3 << QList<qint64>{-1} << false;
        QTest::newRow("all data, from another file system")
            << 9 * kMiB + 3 << QList<qint64>{-1} << true;
        QTest::newRow("sparse, from another file system")
            << 12 * kMiB << QList<qint64>{kMiB} << true;
    }
    void copyKeepsHolesAndEveryByte() {
        QFETCH(qint64, length);
        QFETCH(QList<qint64>, dataAt);
        QFETCH(bool, fromOtherFileSystem);
        std::unique_ptr<TempTree> elsewhere;
        if (fromOtherFileSystem) {
            // Skips unless /dev/shm is writable and sits on a different device from the right
            // tree, since only then is this a copy across two file systems.
            if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable() ||
                statOf(QStringLiteral("/dev/shm")).st_dev == statOf(right_->root()).st_dev)
                QSKIP("no second file system at /dev/shm");
            elsewhere = std::make_unique<TempTree>(QStringLiteral("/dev/shm"));
        }
        TempTree& sourceTree = elsewhere ? *elsewhere : *left_;
        QFile source(sourceTree.path("sparse.bin"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        QByteArray piece(1 << 20, '\0');
        // A repeating letter pattern that is never zero, so data cannot be mistaken for a hole.
        for (qsizetype i = 0; i < piece.size(); ++i) piece[i] = char('a' + i % 23);
        if (dataAt == QList<qint64>{-1}) {
            for (qint64 at = 0; at < length; at += piece.size())
                QVERIFY(source.write(piece.constData(),
                                     std::min<qint64>(piece.size(), length - at)) > 0);
        } else {
            for (qint64 at : dataAt)
                QVERIFY(source.seek(at) && source.write(piece) == piece.size());
            QVERIFY(source.resize(length));
        }
        source.close();

        const SidePath from{sourceTree.nativeRoot() + '/', "sparse.bin"};
        QVERIFY(files_.copyFile(from, right("sparse.bin"), ExistingTarget::Refuse).ok());
        QVERIFY(files_.syncChangedFileSystems().ok());
        QCOMPARE(right_->contents("sparse.bin"), sourceTree.contents("sparse.bin"));
        // Block counts are compared only within one file system, since two file systems need not
        // allocate alike.
        if (!fromOtherFileSystem)
            QVERIFY(statOf(right_->path("sparse.bin")).st_blocks <=
                    statOf(sourceTree.path("sparse.bin")).st_blocks);
        QCOMPARE(dotFiles(right_->root()), QStringList());
    }

    void failedCopyLeavesTargetUntouched_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<int>("code");
        QTest::newRow("source gone") << "gone.txt"
                                     << "a.txt" << false << ENOENT;
        QTest::newRow("source is a folder") << "folder"
                                            << "a.txt" << false << EISDIR;
        // A FIFO source is refused with EINVAL rather than read.
        QTest::newRow("source is a FIFO") << "fifo"
                                          << "a.txt" << false << EINVAL;
        QTest::newRow("disk full halfway") << "big.bin"
                                           << "a.txt" << true << ENOSPC;
        QTest::newRow("target folder missing") << "big.bin"
                                               << "missing/a.txt" << false << ENOENT;
        // "a.txt" is a file, so using it as a folder fails with ENOTDIR.
        QTest::newRow("target folder blocked by a file") << "big.bin"
                                                         << "a.txt/b.txt" << false << ENOTDIR;
        QTest::newRow("target is a folder") << "big.bin"
                                            << "dir" << false << EISDIR;
    }
    void failedCopyLeavesTargetUntouched() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, diskFull);
        QFETCH(int, code);
        // 600 KiB, so fillDiskAfter(300 KiB) below runs out of space halfway through.
        left_->addFile("big.bin", QByteArray(600 * 1024, 'n'));
        left_->addDir("folder");
        QVERIFY(::mkfifo(QFile::encodeName(left_->path("fifo")).constData(), 0644) == 0);
        const QDateTime old(QDate(2010, 1, 1), QTime(12, 0));
        right_->addFile("a.txt", "the old target", old);
        right_->addDir("dir");

        // The disk runs full halfway through the copy.
        SeamedFiles files;
        if (diskFull) files.fillDiskAfter(600 * 1024 / 2);
        const FileResult result = files.copyFile(
            {left_->nativeRoot() + '/', QFile::encodeName(source)},
            {right_->nativeRoot() + '/', QFile::encodeName(target)}, ExistingTarget::Replace);
        QCOMPARE(result.code, code);
        QVERIFY(!result.path.isEmpty());
        QVERIFY(!result.message.isEmpty());
        // Every row must leave the old target's contents and time intact, make no temporary, and
        // create no missing folder.
        QCOMPARE(right_->contents("a.txt"), QByteArray("the old target"));
        QCOMPARE(QFileInfo(right_->path("a.txt")).lastModified(), old);
        QCOMPARE(dotFiles(right_->root()), QStringList());
        QVERIFY(!right_->exists("missing"));
    }

    // Into a side the user saw empty, only the placeholder made for the copy is replaced.
    void existingTargetRules() {
        left_->addFile("a.txt", "source");
        right_->addFile("a.txt", "appeared meanwhile");
        right_->addFile("p.txt");
        // Filled by createEmptyFile with the device and inode of the placeholder created at
        // fresh.txt.
        FileIdentity placeholder;
        QCOMPARE(files_.createEmptyFile(right("fresh.txt"), placeholder).code, 0);
        QVERIFY(placeholder.isValid());

        QCOMPARE(files_.copyFile(left("a.txt"), right("a.txt"), ExistingTarget::Refuse).code,
                 EEXIST);
        // The placeholder's identity belongs to fresh.txt, not a.txt, so a.txt is not treated as
        // replaceable and the copy fails with EEXIST.
        QCOMPARE(files_
                     .copyFile(left("a.txt"), right("a.txt"), ExistingTarget::ReplacePlaceholder,
                               placeholder)
                     .code,
                 EEXIST);
        QCOMPARE(right_->contents("a.txt"), QByteArray("appeared meanwhile"));
        // Taking back the placeholder at a name holding a different file is refused, and that file
        // stays.
        QCOMPARE(files_.takeBackPlaceholder(right("a.txt"), placeholder).code, EEXIST);
        QVERIFY(right_->exists("a.txt"));

        // Here name and identity match, so the placeholder is replaced.
        QVERIFY(files_
                    .copyFile(left("a.txt"), right("fresh.txt"), ExistingTarget::ReplacePlaceholder,
                              placeholder)
                    .ok());
        QCOMPARE(right_->contents("fresh.txt"), QByteArray("source"));
        QCOMPARE(dotFiles(right_->root()), QStringList());
    }

    // The placeholder made for a copy is dated to the epoch, then filled under a hidden name
    // and given its name back: the same file (no inode is freed per copy), and partial data
    // never carries the real name. After a copy that failed halfway it is gone.
    void placeholderFilledUnderAHiddenName_data() {
        QTest::addColumn<bool>("withoutProc");
        QTest::newRow("made without a name, then linked") << false;
        QTest::newRow("made under a hidden name, then renamed") << true;
    }
    void placeholderFilledUnderAHiddenName() {
        QFETCH(bool, withoutProc);
        // Without /proc a file made without a name cannot be given one.
        SeamedFiles maker;
        // Making LinkOpenFile fail with ENOENT forces the second path, in which the placeholder is
        // made under a hidden name and renamed.
        if (withoutProc) maker.fail(FileCall::LinkOpenFile, ENOENT);
        const QDateTime old(QDate(2010, 1, 1), QTime(12, 0));
        left_->addFile("big.bin", QByteArray(600 * 1024, 'n'), old);
        right_->addFile("taken.bin", "stays");
        FileIdentity placeholder;
        // An existing name is refused with EEXIST and its contents are left alone.
        QCOMPARE(maker.createEmptyFile(right("taken.bin"), placeholder).code, EEXIST);
        QCOMPARE(right_->contents("taken.bin"), QByteArray("stays"));
        QCOMPARE(maker.createEmptyFile(right("new.bin"), placeholder).code, 0);
        // Dated to the epoch, so a placeholder left by an interrupted copy never looks newer than
        // its source.
        QCOMPARE(statOf(right_->path("new.bin")).st_mtim.tv_sec, time_t(0));
        QCOMPARE(dotFiles(right_->root()), QStringList());

        SeamedFiles watched;
        bool sawTheName = false;
        // Runs at every copy checkpoint; if new.bin were visible at any of them, partial data
        // would be carrying the real name.
        watched.onCheckpoint([&](kestrama::CopyCheckpoint) {
            if (right_->exists("new.bin")) sawTheName = true;
        });
        QVERIFY(watched
                    .copyFile(left("big.bin"), right("new.bin"), ExistingTarget::ReplacePlaceholder,
                              placeholder)
                    .ok());
        QVERIFY(!sawTheName);
        const struct stat filled = statOf(right_->path("new.bin"));
        // Same device and inode as the placeholder: the copy filled that file rather than making a
        // new one.
        QCOMPARE((FileIdentity{quint64(filled.st_dev), quint64(filled.st_ino)}), placeholder);
        QCOMPARE(right_->contents("new.bin"), QByteArray(600 * 1024, 'n'));
        QCOMPARE(QFileInfo(right_->path("new.bin")).lastModified(), old);

        SeamedFiles fullDisk;
        // 600 KiB / 2 = 300 KiB written before the disk reports full.
        fullDisk.fillDiskAfter(600 * 1024 / 2);  // halfway
        QCOMPARE(maker.createEmptyFile(right("full.bin"), placeholder).code, 0);
        QCOMPARE(fullDisk
                     .copyFile(left("big.bin"), right("full.bin"),
                               ExistingTarget::ReplacePlaceholder, placeholder)
                     .code,
                 ENOSPC);
        // After the failed copy the placeholder is gone, so taking it back finds nothing (ENOENT).
        QVERIFY(!right_->exists("full.bin"));
        QCOMPARE(files_.takeBackPlaceholder(right("full.bin"), placeholder).code, ENOENT);
        QCOMPARE(dotFiles(right_->root()), QStringList());
    }

    void copyOntoItselfLosesNothing() {
        left_->addFile("a.txt", "precious");
        // hard.txt is a second name for the same inode, so copying between the two is a copy onto
        // itself.
        QVERIFY(::link(QFile::encodeName(left_->path("a.txt")).constData(),
                       QFile::encodeName(left_->path("hard.txt")).constData()) == 0);
        for (const char* target : {"a.txt", "hard.txt"}) {
            QVERIFY(files_.copyFile(left("a.txt"), left(target), ExistingTarget::Replace).ok());
            QVERIFY(files_.copyFile(left(target), left("a.txt"), ExistingTarget::Replace).ok());
        }
        QCOMPARE(left_->contents("a.txt"), QByteArray("precious"));
        QCOMPARE(left_->contents("hard.txt"), QByteArray("precious"));
        // A link count of 2 shows that neither name was replaced by a new file during the copies.
        QCOMPARE(statOf(left_->path("a.txt")).st_nlink, nlink_t(2));
    }

    // A link inside a tree leading outside it never steers a write or delete there, whether
    // one openat2 call passes the folders or, where it is missing, the walk folder by folder.
    void linksBelowTheRootAreNotFollowed_data() {
        QTest::addColumn<bool>("forcedWalk");
        QTest::newRow("openat2") << false;
        QTest::newRow("forced walk") << true;
    }
    void linksBelowTheRootAreNotFollowed() {
        QFETCH(bool, forcedWalk);
        std::optional<kestrama::testing::RefusedOpenat2> walk;
        // Held for the whole test, so each call below takes the folder-by-folder walk instead of
        // openat2.
        if (forcedWalk) walk.emplace();
        TempTree outside;
        outside.addFile("victim.txt", "outside");
        // sub is a link to a folder outside the right tree; every operation below must fail
        // instead of passing through it.
        makeLink(outside.root(), right_->path("sub"));
        left_->addFile("a.txt", "source");
        FileIdentity created;

        QVERIFY(
            !files_.copyFile(left("a.txt"), right("sub/victim.txt"), ExistingTarget::Replace).ok());
        QVERIFY(!files_.copyFile(left("a.txt"), right("sub/new.txt"), ExistingTarget::Refuse).ok());
        QVERIFY(!files_.removeFile(right("sub/victim.txt")).ok());
        QVERIFY(!files_.createDirectory(right("sub/dir"), 0700, created).ok());
        QVERIFY(!files_.createEmptyFile(right("sub/empty.txt"), created).ok());
        // A path that climbs above the root with ".." is refused outright with EINVAL.
        QCOMPARE(
            files_.copyFile(left("a.txt"), right("../escape.txt"), ExistingTarget::Refuse).code,
            EINVAL);
        QCOMPARE(files_.removeFile(right("x/../../victim.txt")).code, EINVAL);

        QCOMPARE(
            QDir(outside.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"victim.txt"});
        QCOMPARE(outside.contents("victim.txt"), QByteArray("outside"));
        // Shows that the walk really ran, rather than the openat2 path.
        if (forcedWalk) QVERIFY(kestrama::testing::RefusedOpenat2::calls > 0);
    }

    void deleteRemovesExactlyOneEntry() {
        right_->addFile("plain.txt");
        right_->addFile("target.txt", "kept");
        makeLink(right_->path("target.txt"), right_->path("link.txt"));
        right_->addDir("folder");

        QVERIFY(files_.removeFile(right("plain.txt")).ok());
        // Removing a link removes only the link; target.txt must survive.
        QVERIFY(files_.removeFile(right("link.txt")).ok());
        QCOMPARE(files_.removeFile(right("folder")).code, EISDIR);
        // A second removal of the same name reports ENOENT.
        QCOMPARE(files_.removeFile(right("plain.txt")).code, ENOENT);

        QVERIFY(!right_->exists("plain.txt"));
        // lstat, not stat: the link itself must be gone, whatever its target.
        QCOMPARE(statOf(right_->path("link.txt"), false).st_ino, ino_t(0));
        QCOMPARE(right_->contents("target.txt"), QByteArray("kept"));
        QVERIFY(QFileInfo(right_->path("folder")).isDir());
    }

    // Without a root a name would be relative to the working directory: refused.
    void unsetRootNeverUsesTheWorkingDirectory() {
        TempTree cwd;
        cwd.addFile("a.txt", "in the working directory");
        left_->addFile("x");
        const QString previous = QDir::currentPath();
        // With an empty root, a name resolved against the current directory would reach cwd's
        // a.txt.
        QVERIFY(QDir::setCurrent(cwd.root()));
        FileIdentity created;
        // Every call runs before the working directory is restored; an empty root, including a
        // wholly empty SidePath, must give EINVAL.
        const FileResult results[] = {
            files_.removeFile({{}, "a.txt"}),
            files_.copyFile({{}, "a.txt"}, {{}, "b.txt"}, ExistingTarget::Replace),
            files_.copyFile(left("x"), {{}, "a.txt"}, ExistingTarget::Replace),
            files_.createDirectory({{}, "dir"}, 0700, created),
            files_.createEmptyFile({{}, "c.txt"}, created),
            files_.removeFile({}),
        };
        // Restored before any QCOMPARE, because a failed comparison returns from the test and
        // would leave the working directory changed.
        QVERIFY(QDir::setCurrent(previous));
        for (const FileResult& result : results) QCOMPARE(result.code, EINVAL);
        QCOMPARE(QDir(cwd.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"a.txt"});
        QCOMPARE(cwd.contents("a.txt"), QByteArray("in the working directory"));
    }

    // EnsureDir makes what is missing and nothing else; what it made, and only that, is taken
    // back by its undo.
    void ensureDirAndItsUndo_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("creates");
        QTest::addColumn<QStringList>("folders");
        // Each row gives the error code expected, whether a placeholder is made, and the folders
        // reported as made, in order.
        QTest::newRow("new nested folders") << "a/b/c.txt" << 0 << true << QStringList{"a", "a/b"};
        QTest::newRow("one new folder in an existing one")
            << "dir/b/c.txt" << 0 << true << QStringList{"dir/b"};
        QTest::newRow("existing file kept") << "old.txt" << 0 << false << QStringList();
        QTest::newRow("FIFO not opened") << "fifo" << 0 << false << QStringList();
        QTest::newRow("folder blocked by a file")
            << "old.txt/c.txt" << ENOTDIR << false << QStringList();
        // 300 characters exceeds the usual 255-byte name limit, so "n" is made and reported before
        // the file name fails.
        QTest::newRow("name too long below a new folder")
            << "n/" + QString(300, 'x') << ENAMETOOLONG << false << QStringList{"n"};
        // "out" is a link to a folder outside the tree, which is refused with ENOTDIR.
        QTest::newRow("link to a folder outside")
            << "out/c.txt" << ENOTDIR << false << QStringList();
        // "link.txt" is a dangling link into the outside folder; it counts as existing, so nothing
        // is made and nothing appears outside.
        QTest::newRow("link at the target") << "link.txt" << 0 << false << QStringList();
    }
    void ensureDirAndItsUndo() {
        QFETCH(QString, target);
        QFETCH(int, code);
        QFETCH(bool, creates);
        QFETCH(QStringList, folders);
        TempTree outside;
        right_->addFile("old.txt", "keep me");
        right_->addDir("dir");
        QVERIFY(::mkfifo(QFile::encodeName(right_->path("fifo")).constData(), 0644) == 0);
        makeLink(outside.root(), right_->path("out"));
        makeLink(outside.path("made.txt"), right_->path("link.txt"));
        const QStringList before = entriesBelow(right_->root());
        // The mask is fixed for the test and restored by the scope guard on any exit, including a
        // failed check.
        const mode_t previousMask = ::umask(022);
        const auto restoreMask = qScopeGuard([&] { ::umask(previousMask); });

        const SidePath path{right_->nativeRoot() + '/', QFile::encodeName(target)};
        // The source path does not exist in the left tree, so no folder mode can be taken from it.
        const kestrama::EnsuredTarget made = AAF::EnsureDir(files_, left("a/b/c.txt"), path);
        QCOMPARE(made.result.code, code);
        QCOMPARE(made.placeholder.isValid(), creates);
        QStringList madeFolders;
        for (const kestrama::MadeFolder& folder : made.folders) {
            QVERIFY(folder.identity.isValid());
            madeFolders << QString::fromUtf8(folder.relative);
            // The source has no such folder to take the bits from: private.
            QCOMPARE(statOf(right_->path(madeFolders.last())).st_mode & 07777, mode_t(0700));
        }
        QCOMPARE(madeFolders, folders);
        if (creates) {
            QCOMPARE(QFileInfo(right_->path(target)).size(), 0);
            // Cut off before its copy, it must never pass for newer than the source.
            QCOMPARE(statOf(right_->path(target)).st_mtim.tv_sec, time_t(0));
        }
        QCOMPARE(dotFiles(right_->root()), QStringList());
        QCOMPARE(right_->contents("old.txt"), QByteArray("keep me"));
        QVERIFY(
            QDir(outside.root()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        // A copy failure is supplied so that the undo takes back the placeholder and the made
        // folders.
        const FileResult copyFailed = FileResult::failure(ENOSPC, path.full());
        QVERIFY(kestrama::undoEnsureDir(files_, path, made, copyFailed).ok());
        // After the undo the tree must list exactly what it held before EnsureDir.
        QCOMPARE(entriesBelow(right_->root()), before);
    }

    void ensureDirWithoutRootFails() {
        // An empty root gives EINVAL before anything is created: no placeholder and no folders.
        const kestrama::EnsuredTarget made = AAF::EnsureDir(files_, {}, {{}, "a/b.txt"});
        QCOMPARE(made.result.code, EINVAL);
        QVERIFY(!made.placeholder.isValid());
        QVERIFY(made.folders.isEmpty());
    }
};

// Adds SyncFilesTest to the test registry.
KESTRAMA_REGISTER_TEST(SyncFilesTest);
#include "test_sync_files.moc"
