#include <QDir>
#include <QTest>
#include <cerrno>
#include <functional>

#include "platform/posix_file_operations.h"
#include "support/refused_system_calls.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::ExistingTarget;
using kestrama::SidePath;
using kestrama::testing::RefusedRenames;
using kestrama::testing::TempTree;

namespace {

// The real layer, with a chance to act just before a finished copy takes its name.
class RacedCopy final : public kestrama::PosixFileOperations {
public:
    std::function<void()> beforePublish;

protected:
    void reached(CopyCheckpoint checkpoint) override {
        if (checkpoint == CopyCheckpoint::BeforePublish && beforePublish) beforePublish();
    }
};

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

}  // namespace

class PlatformRenameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where a file system refuses renameat2's RENAME_NOREPLACE, a finished copy takes its
    // name by a hard link, or where that is refused too, by a check and a plain rename;
    // either way it never replaces a file that appeared at the name meanwhile.
    void finalRenameFallsBackWithoutReplacing_data() {
        QTest::addColumn<bool>("hardLinks");
        QTest::newRow("hard link instead") << true;
        QTest::newRow("check, then plain rename") << false;
    }
    void finalRenameFallsBackWithoutReplacing() {
        QFETCH(bool, hardLinks);
        TempTree left, right;
        left.addFile("a.txt", "new");
        const SidePath source{left.nativeRoot() + '/', "a.txt"};
        const QByteArray rightRoot = right.nativeRoot() + '/';
        const RefusedRenames refused(hardLinks);
        RacedCopy files;

        QVERIFY(files.copyFile(source, {rightRoot, "fresh.txt"}, ExistingTarget::Refuse).ok());
        QCOMPARE(right.contents("fresh.txt"), QByteArray("new"));

        files.beforePublish = [&] { right.addFile("raced.txt", "appeared meanwhile"); };
        const kestrama::FileResult raced =
            files.copyFile(source, {rightRoot, "raced.txt"}, ExistingTarget::Refuse);
        QCOMPARE(raced.code, EEXIST);
        QCOMPARE(right.contents("raced.txt"), QByteArray("appeared meanwhile"));

        QCOMPARE(entriesOf(right.root()), (QStringList{"fresh.txt", "raced.txt"}));
        QVERIFY(RefusedRenames::renameCalls >= 2);
        QCOMPARE(RefusedRenames::linkCalls > 0, !hardLinks);
    }
};

KESTRAMA_REGISTER_TEST(PlatformRenameTest);

#include "test_platform_rename.moc"
