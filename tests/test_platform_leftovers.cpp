/*
 * Tests the cleaner of leftover temporary files. removeLeftoverTemporaries goes through a folder
 * given as an O_PATH descriptor and returns how many entries it removed. startNewRun begins a run,
 * and a name from temporaryName belongs to that run until a later startNewRun. The table rows
 * build one kind of entry under a candidate name, next to a kept file and a link target in a
 * second tree. They check that only an unlocked regular file whose hidden name matches exactly is
 * removed. lockAsWriter refuses a file whose lock another descriptor holds or whose name is gone,
 * so a writer can tell to make a fresh one.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/posix/leftover_temporaries.h"
#include "platform/posix/unique_fd.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::UniqueFd;
using kestrama::testing::TempTree;

namespace {

// What stands under a name in the folder the cleaner goes through.
enum class Entry { File, LockedFile, Folder, Link, Fifo };

// The cleaner is handed a descriptor of the folder, not a path; UniqueFd holds it for the caller.
UniqueFd openFolder(const TempTree& tree) {
    return UniqueFd(::open(tree.nativeRoot().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

// Needed so QTest::addColumn<Entry> can carry the enum in the data table.
Q_DECLARE_METATYPE(Entry)

// The temporary files of a killed run are removed; nothing else ever is.
class PlatformLeftoversTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The run under way moves files aside without a lock, several rows at once in one folder:
    // its own names are never taken; a later run takes them once their writer is gone.
    void cleanerLeavesTheNamesOfTheRunUnderWay() {
        TempTree tree;
        // After this call temporaryName yields a name of this run, so the file added next counts
        // as the current run's own.
        kestrama::posix_steps::startNewRun();
        tree.addFile(QString::fromLatin1(kestrama::posix_steps::temporaryName()), "moved aside");
        const UniqueFd folder = openFolder(tree);
        // The same run cleans, so its own moved-aside file is skipped: 0.
        QCOMPARE(kestrama::posix_steps::removeLeftoverTemporaries(folder.get()), 0);
        kestrama::posix_steps::startNewRun();
        // After another startNewRun the same name belongs to an earlier run, and with no lock on
        // it the file goes: 1.
        QCOMPARE(kestrama::posix_steps::removeLeftoverTemporaries(folder.get()), 1);
    }

    void cleanerTakesOnlyAbandonedTemporaries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("removed");
        // Taken while the data table is built, so under the run current then; the startNewRun at
        // cleaning time makes it an earlier run's.
        const QString temporary = QString::fromLatin1(kestrama::posix_steps::temporaryName());
        QTest::newRow("a fresh name of an earlier run, writer gone")
            << temporary << Entry::File << true;
        QTest::newRow("writer gone") << ".kestrama-9f03c2.tmp" << Entry::File << true;
        QTest::newRow("writer alive: its lock is held")
            << ".kestrama-9f03c2.tmp" << Entry::LockedFile << false;
        QTest::newRow("a folder of that name") << ".kestrama-9f03c2.tmp" << Entry::Folder << false;
        QTest::newRow("a link of that name") << ".kestrama-9f03c2.tmp" << Entry::Link << false;
        QTest::newRow("a FIFO of that name") << ".kestrama-9f03c2.tmp" << Entry::Fifo << false;
        QTest::newRow("another hidden file") << ".hidden" << Entry::File << false;
        QTest::newRow("not hex") << ".kestrama-9g03c2.tmp" << Entry::File << false;
        QTest::newRow("capital hex") << ".kestrama-9F03C2.tmp" << Entry::File << false;
        QTest::newRow("no digits") << ".kestrama-.tmp" << Entry::File << false;
        // Seventeen hex digits, one more than the sixteen a 64-bit number can have.
        QTest::newRow("more than 64 bits")
            << ".kestrama-12345678901234567.tmp" << Entry::File << false;
        QTest::newRow("something after") << ".kestrama-9f03c2.tmp~" << Entry::File << false;
        QTest::newRow("not hidden") << "kestrama-9f03c2.tmp" << Entry::File << false;
    }
    void cleanerTakesOnlyAbandonedTemporaries() {
        QFETCH(QString, name);
        QFETCH(Entry, entry);
        QFETCH(bool, removed);
        TempTree tree, outside;
        outside.addFile("target.txt", "outside");
        const QByteArray path = QFile::encodeName(tree.path(name));
        // Declared outside the switch so the writer's descriptor, and its lock, last through the
        // cleaning below.
        UniqueFd writer;
        switch (entry) {
            case Entry::File:
                tree.addFile(name, "partial");
                break;
            case Entry::LockedFile:
                tree.addFile(name, "partial");
                writer.reset(::open(path.constData(), O_WRONLY | O_CLOEXEC));
                // An exclusive flock on a separate descriptor stands for a live writer that the
                // cleaner must not disturb.
                QVERIFY(writer.isOpen() && ::flock(writer.get(), LOCK_EX) == 0);
                break;
            case Entry::Folder:
                tree.addDir(name);
                break;
            case Entry::Link:
                // The link points into the other tree; the check on target.txt afterwards shows
                // the cleaner never follows it.
                QVERIFY(::symlink(QFile::encodeName(outside.path("target.txt")).constData(),
                                  path.constData()) == 0);
                break;
            case Entry::Fifo:
                QVERIFY(::mkfifo(path.constData(), 0600) == 0);
                break;
        }
        // A neighbour under an ordinary name, to show that nothing but the candidate is touched.
        tree.addFile("kept.txt", "kept");

        const UniqueFd folder = openFolder(tree);
        kestrama::posix_steps::startNewRun();  // the cleaning run is a later one
        QCOMPARE(kestrama::posix_steps::removeLeftoverTemporaries(folder.get()), removed ? 1 : 0);
        struct stat info {};
        // lstat looks at the entry itself, so a link or FIFO that stayed is seen even where it
        // points nowhere.
        QCOMPARE(::lstat(path.constData(), &info) == 0, !removed);
        QCOMPARE(tree.contents("kept.txt"), QByteArray("kept"));
        QCOMPARE(outside.contents("target.txt"), QByteArray("outside"));
    }

    // A writer that finds its fresh file in a cleaner's hands (locked, or removed already)
    // makes another instead of writing into a file that is, or soon is, gone.
    void writerNoticesACleaner() {
        TempTree tree;
        const QByteArray path = tree.nativeRoot() + "/.kestrama-1.tmp";
        tree.addFile(".kestrama-1.tmp");
        const UniqueFd mine(::open(path.constData(), O_WRONLY | O_CLOEXEC));
        const UniqueFd cleaner(::open(path.constData(), O_RDONLY | O_CLOEXEC));
        QVERIFY(mine.isOpen() && cleaner.isOpen());
        // Two open() calls give two open file descriptions, so their flocks conflict even within
        // this one process.
        QVERIFY(::flock(cleaner.get(), LOCK_EX | LOCK_NB) == 0);
        // The cleaner's lock is held, so the writer must give this file up.
        QVERIFY(!kestrama::posix_steps::lockAsWriter(mine.get()));

        QVERIFY(::unlink(path.constData()) == 0);
        QVERIFY(::flock(cleaner.get(), LOCK_UN) == 0);
        // Unlocked but unlinked: the file has no name any more, so writing into it would be lost.
        QVERIFY(!kestrama::posix_steps::lockAsWriter(mine.get()));

        tree.addFile(".kestrama-2.tmp");
        const UniqueFd fresh(
            ::open((tree.nativeRoot() + "/.kestrama-2.tmp").constData(), O_WRONLY | O_CLOEXEC));
        // A named file with no other lock: the writer's lock is taken and held.
        QVERIFY(kestrama::posix_steps::lockAsWriter(fresh.get()));
        const UniqueFd folder = openFolder(tree);
        // With the fresh file's writer lock held, the cleaner takes nothing.
        QCOMPARE(kestrama::posix_steps::removeLeftoverTemporaries(folder.get()), 0);
    }
};

KESTRAMA_REGISTER_TEST(PlatformLeftoversTest);

#include "test_platform_leftovers.moc"
