#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>

#include "platform/posix_file_operations.h"
#include "support/refused_system_calls.h"
#include "support/seamed_files.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::ExistingTarget;
using kestrama::FailureCause;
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

}  // namespace

Q_DECLARE_METATYPE(Outcome)

class PlatformRenameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where a file system refuses renameat2's RENAME_NOREPLACE, a finished copy takes its
    // name by a hard link and the removal of its hidden name. Where it cannot link either,
    // the copy is refused: only a plain rename would be left, which replaces a file that
    // appears at the name meanwhile. Nothing that appeared is ever replaced, and a hidden
    // name that could not go is named.
    void finalRenameFallsBackWithoutReplacing_data() {
        QTest::addColumn<int>("renameError");
        QTest::addColumn<int>("linkError");  // 0: hard links work
        QTest::addColumn<int>("unlinkError");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("EINVAL: hard link instead") << EINVAL << 0 << 0 << Outcome::Named;
        QTest::newRow("ENOSYS: hard link instead") << ENOSYS << 0 << 0 << Outcome::Named;
        QTest::newRow("no hard links: EPERM") << EINVAL << EPERM << 0 << Outcome::Refused;
        QTest::newRow("no hard links: EOPNOTSUPP") << EINVAL << EOPNOTSUPP << 0 << Outcome::Refused;
        QTest::newRow("no hard links: ENOSYS") << ENOSYS << ENOSYS << 0 << Outcome::Refused;
        QTest::newRow("no hard links: EXDEV") << EINVAL << EXDEV << 0 << Outcome::Refused;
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
};

KESTRAMA_REGISTER_TEST(PlatformRenameTest);

#include "test_platform_rename.moc"
