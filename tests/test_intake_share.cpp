#include <QTest>
#include <atomic>

#include "list/comparison_list.h"
#include "platform/posix/posix_directory_lister.h"
#include "support/run_fixture.h"
#include "support/test_registry.h"

using kestrama::testing::RunFixture;

namespace {

// Every cell of every row, as a view shows them.
QStringList cells(const kestrama::ComparisonList& list) {
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        for (int column = 0; column < list.columnCount(); ++column)
            texts << list.data(list.index(row, column), Qt::DisplayRole).toString();
    return texts;
}

// A tree of several levels, a hidden folder, and one folder larger than a folder read ahead
// may hold.
void makeTree(kestrama::testing::TempTree& tree) {
    for (const char* folder : {"a", "a/b", "a/b/c", "a/d", "e", "e/f", "g", ".versteckt"}) {
        tree.addDir(QString::fromUtf8(folder));
        for (int i = 0; i < 3; ++i)
            tree.addFile(QStringLiteral("%1/datei%2.txt").arg(QString::fromUtf8(folder)).arg(i),
                         QByteArray(i + 1, 'x'));
    }
    tree.addFile(QStringLiteral("oben.txt"), "x");
    for (int i = 0; i < 8200; ++i) tree.addFile(QStringLiteral("g/viele%1").arg(i));
}

// Counts the folders read, and those read after the walk was over.
class CountingLister final : public kestrama::PosixDirectoryLister {
public:
    std::atomic<int> read{0};
    std::atomic<int> readAfterTheEnd{0};
    std::atomic<bool> ended{false};

protected:
    bool identify(int folderFd, const QByteArray& path, FolderIdentity& identity) override {
        ++read;
        if (ended) ++readAfterTheEnd;
        return PosixDirectoryLister::identify(folderFd, path, identity);
    }
};

}  // namespace

class IntakeShareTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Folders read many at once, ahead of the walk, give the rows a walk folder by folder
    // gives, in the same order.
    void foldersReadAheadGiveTheSameRows() {
        RunFixture alone;
        makeTree(alone.left);
        makeTree(alone.right);
        alone.right.addFile(QStringLiteral("a/b/nur-rechts.txt"), "y");
        alone.dropBoth();

        RunFixture ahead;
        ahead.posixDirectories.setRequestsInFlight(4);
        ahead.dropLeft(alone.left.nativeRoot());
        ahead.dropRight(alone.right.nativeRoot());

        QCOMPARE(ahead.list.rowCount(), alone.list.rowCount());
        QCOMPARE(cells(ahead.list), cells(alone.list));
        QVERIFY(alone.list.rowCount() > 8200);
    }

    // The program ends during the walk: the folders under way are read to their end, no
    // further one is started, and none is read after the drop has returned.
    void theEndStopsTheFoldersReadAhead() {
        RunFixture f;
        for (int i = 0; i < 30; ++i) f.left.addFile(QStringLiteral("o%1/datei").arg(i), "x");
        CountingLister lister;
        lister.setRequestsInFlight(4);
        f.directories = &lister;
        f.yield.onYield = [&f](int) { f.guard.requestStop(); };

        f.dropLeft(f.left.nativeRoot());
        lister.ended = true;

        QCOMPARE(f.list.rowCount(), 0);
        QVERIFY(lister.read <= 1 + 4);  // the root, and the folders asked for with it
        QCOMPARE(lister.readAfterTheEnd.load(), 0);
    }
};

KESTRAMA_REGISTER_TEST(IntakeShareTest);

#include "test_intake_share.moc"
