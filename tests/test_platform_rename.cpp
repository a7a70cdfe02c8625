#include <sys/stat.h>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <functional>

#include "platform/posix/leftover_temporaries.h"
#include "platform/posix/posix_file_operations.h"
#include "support/refused_system_calls.h"
#include "support/seamed_files.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::ExistingTarget;
using kestrama::FailureCause;
using kestrama::FileIdentity;
using kestrama::FileResult;
using kestrama::SidePath;
using kestrama::testing::RefusedRenames;
using kestrama::testing::SeamedFiles;
using kestrama::testing::TempTree;

namespace {

// How a copy ends that takes its name on a file system without RENAME_NOREPLACE.
enum class Outcome { Named, Refused, Failed, HiddenNameStayed };

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Which operation moves a file aside and must put back one found in its stead.
enum class PutBack { Delete, Replacement, Placeholder };

// Runs before each rename with its number (from 1); a nonzero result fails it with that error.
std::function<int(int)> beforeRename;
int renameCount = 0;
int scriptedRename(int fromDirFd, const char* from, int toDirFd, const char* to,
                   unsigned int flags) {
    if (const int error = beforeRename(++renameCount); error != 0) {
        errno = error;
        return -1;
    }
    return ::renameat2(fromDirFd, from, toDirFd, to, flags);
}

}  // namespace

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(PutBack)

class PlatformRenameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where a file system refuses renameat2's RENAME_NOREPLACE, a finished copy takes its
    // name by a hard link and the removal of its hidden name. Where it can neither link nor
    // rename at all, the copy is refused. Nothing that appeared is ever replaced, and a hidden
    // name that could not go is named.
    void finalRenameFallsBackWithoutReplacing_data() {
        QTest::addColumn<int>("renameError");
        QTest::addColumn<int>("linkError");  // 0: hard links work
        QTest::addColumn<int>("unlinkError");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("EINVAL: hard link instead") << EINVAL << 0 << 0 << Outcome::Named;
        QTest::newRow("ENOSYS: hard link instead") << ENOSYS << 0 << 0 << Outcome::Named;
        QTest::newRow("no renames, no hard links: EPERM")
            << EINVAL << EPERM << 0 << Outcome::Refused;
        QTest::newRow("no renames, no hard links: EOPNOTSUPP")
            << EINVAL << EOPNOTSUPP << 0 << Outcome::Refused;
        QTest::newRow("no renames, no hard links: ENOSYS")
            << ENOSYS << ENOSYS << 0 << Outcome::Refused;
        QTest::newRow("no renames, no hard links: EXDEV")
            << EINVAL << EXDEV << 0 << Outcome::Refused;
        QTest::newRow("the link fails for real: ENOSPC")
            << EINVAL << ENOSPC << 0 << Outcome::Failed;
        QTest::newRow("linked, the hidden name cannot go")
            << EINVAL << 0 << EIO << Outcome::HiddenNameStayed;
    }
    void finalRenameFallsBackWithoutReplacing() {
        QFETCH(int, renameError);
        QFETCH(int, linkError);
        QFETCH(int, unlinkError);
        QFETCH(Outcome, outcome);
        TempTree left, right;
        left.addFile("a.txt", "new");
        const SidePath source{left.nativeRoot() + '/', "a.txt"};
        const QByteArray rightRoot = right.nativeRoot() + '/';
        const RefusedRenames refused(renameError, linkError, unlinkError);
        SeamedFiles files;

        const FileResult fresh =
            files.copyFile(source, {rightRoot, "fresh.txt"}, ExistingTarget::Refuse);
        QStringList entries{"raced.txt"};
        switch (outcome) {
            case Outcome::Named:
                QVERIFY(fresh.ok());
                entries << "fresh.txt";
                break;
            case Outcome::Refused:
                QCOMPARE(fresh.cause, FailureCause::NoSafeRename);
                QCOMPARE(fresh.path, rightRoot + "fresh.txt");
                break;
            case Outcome::Failed:
                QCOMPARE(fresh.code, linkError);
                QCOMPARE(fresh.cause, FailureCause::System);
                break;
            case Outcome::HiddenNameStayed: {
                QCOMPARE(fresh.cause, FailureCause::OldNameStayed);
                const QStringList hidden =
                    entriesOf(right.root()).filter(QRegularExpression("^\\."));
                QCOMPARE(hidden.size(), 1);
                QCOMPARE(fresh.path, rightRoot + QFile::encodeName(hidden.first()));
                QCOMPARE(right.contents(hidden.first()), QByteArray("new"));
                entries << "fresh.txt" << hidden.first();
                break;
            }
        }
        if (entries.contains("fresh.txt")) QCOMPARE(right.contents("fresh.txt"), QByteArray("new"));

        // Just before the finished copy takes its name.
        files.onCheckpoint([&](CopyCheckpoint checkpoint) {
            if (checkpoint == CopyCheckpoint::BeforePublish)
                right.addFile("raced.txt", "appeared meanwhile");
        });
        const FileResult raced =
            files.copyFile(source, {rightRoot, "raced.txt"}, ExistingTarget::Refuse);
        QVERIFY(!raced.ok());
        QCOMPARE(right.contents("raced.txt"), QByteArray("appeared meanwhile"));

        entries.sort();
        QCOMPARE(entriesOf(right.root()), entries);
        QVERIFY(RefusedRenames::renameCalls >= 2);
        QCOMPARE(RefusedRenames::linkCalls > 0, linkError != 0);
    }

    // Someone's file, swapped in as a delete, a replacement or a copy into its placeholder
    // moved the file at the name aside, cannot go back when yet another took the name. It
    // is parked under a name no later run's cleaner takes, and the result names that place;
    // where it cannot be moved either, the result names where it lies.
    void fileThatCannotGoBackIsParked_data() {
        QTest::addColumn<PutBack>("putBack");
        QTest::addColumn<bool>("parked");
        QTest::newRow("a delete") << PutBack::Delete << true;
        QTest::newRow("a replacement") << PutBack::Replacement << true;
        QTest::newRow("a copy into its placeholder") << PutBack::Placeholder << true;
        QTest::newRow("a delete, the parking fails") << PutBack::Delete << false;
    }
    void fileThatCannotGoBackIsParked() {
        QFETCH(PutBack, putBack);
        QFETCH(bool, parked);
        TempTree left, right;
        left.addFile("a.txt", "neu");
        right.addFile("a.txt", "alt");
        const QByteArray rightRoot = right.nativeRoot() + '/';
        struct stat read {};
        QVERIFY(::stat(QFile::encodeName(right.path("a.txt")).constData(), &read) == 0);
        const SidePath seen{rightRoot, "a.txt", {}, kestrama::fingerprintOf(read)};
        SeamedFiles files;
        FileIdentity placeholder;
        if (putBack == PutBack::Placeholder) {
            QVERIFY(QFile::remove(right.path("a.txt")));
            QVERIFY(files.createEmptyFile({rightRoot, "a.txt"}, placeholder).ok());
        }

        // The file is swapped as it is moved aside (or traded); then another takes the name
        // before it can go back (a trade back fails); then it is parked, or cannot be.
        const kestrama::Renameat2Call realRename = kestrama::renameat2Call;
        const auto restore = qScopeGuard([&] { kestrama::renameat2Call = realRename; });
        renameCount = 0;
        beforeRename = [&](int rename) {
            if (rename == 1) {
                QFile::remove(right.path("a.txt"));
                right.addFile("a.txt", "fremd");
            }
            if (rename == 2 && putBack == PutBack::Replacement) return EBUSY;
            if (rename == 2) right.addFile("a.txt", "noch einer");
            return rename == 3 && !parked ? EIO : 0;
        };
        kestrama::renameat2Call = scriptedRename;
        FileResult result;
        if (putBack == PutBack::Delete) result = files.removeFile(seen);
        if (putBack == PutBack::Replacement)
            result =
                files.copyFile({left.nativeRoot() + '/', "a.txt"}, seen, ExistingTarget::Replace);
        if (putBack == PutBack::Placeholder)
            result = files.copyFile({left.nativeRoot() + '/', "a.txt"}, {rightRoot, "a.txt"},
                                    ExistingTarget::ReplacePlaceholder, placeholder);
        kestrama::renameat2Call = realRename;

        QCOMPARE(result.cause, FailureCause::MovedAside);
        QVERIFY(result.path.startsWith(rightRoot + '.'));
        const QString lies = QFile::decodeName(result.path.mid(rightRoot.size()));
        QCOMPARE(right.contents(lies), QByteArray("fremd"));
        QCOMPARE(right.contents("a.txt"),
                 QByteArray(putBack == PutBack::Replacement ? "neu" : "noch einer"));
        QCOMPARE(entriesOf(right.root()), QStringList({lies, "a.txt"}));
        QCOMPARE(kestrama::posix_steps::isTemporaryName(QFile::encodeName(lies)), !parked);
        if (!parked) return;

        // The next run writes into that folder and cleans it: a leftover goes, the parked
        // file stays.
        QVERIFY(files.syncChangedFileSystems().ok());
        right.addFile(".kestrama-9f03c2.tmp", "übrig");
        FileIdentity next;
        QVERIFY(files.createEmptyFile({rightRoot, "next.txt"}, next).ok());
        QCOMPARE(entriesOf(right.root()), QStringList({lies, "a.txt", "next.txt"}));
        QCOMPARE(right.contents(lies), QByteArray("fremd"));
    }
};

KESTRAMA_REGISTER_TEST(PlatformRenameTest);

#include "test_platform_rename.moc"
