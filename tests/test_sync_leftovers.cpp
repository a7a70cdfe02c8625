#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <functional>

#include "list/markers.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"
#include "sync/abgleichen.h"

using kestrama::Marker;
using kestrama::MessageAnswer;
using kestrama::testing::FileCall;
using kestrama::testing::SyncFixture;

namespace {

// Every file below a folder that is not the whole copy of its left file: an empty
// placeholder, a cut-off copy, a hidden file.
QStringList faultsBelow(SyncFixture& f) {
    QStringList faults;
    const QString root = f.right.root();
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        const QString original = relative.section(QLatin1Char('/'), 1);  // below "a-weg/" too
        const bool whole =
            f.left.exists(relative) && f.right.contents(relative) == f.left.contents(relative);
        const bool movedWhole = f.left.exists(QStringLiteral("a/") + original) &&
                                f.right.contents(relative) == f.left.contents("a/" + original);
        if (!whole && !movedWhole) faults << relative;
    }
    return faults;
}

}  // namespace

// What killed runs and refused copies leave behind, and what the next run cleans.
class SyncLeftoversTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Hidden files that killed runs left lie where no later run writes: the drop sees them
    // and the next synchronisation removes them, on both sides, even with nothing to do.
    // A name the program never makes stays.
    void leftoversOfKilledRunsGoWhereverTheyLie() {
        SyncFixture f;
        const QString leftover = QStringLiteral("alt/tief/.kestrama-00000000deadbeef.tmp");
        const QString newer = QStringLiteral(".kestrama-1a2b3c4d0123456789abcdef.tmp");
        const QString users = QStringLiteral("alt/.kestrama-notizen.tmp");
        f.left.addFile(leftover, "halb");
        f.right.addFile(QStringLiteral("x/") + newer, "halb");
        f.right.addFile(users, "meins");
        f.left.addFile(QStringLiteral("alt/tief/bleibt"), "b");
        f.right.addFile(QStringLiteral("alt/tief/bleibt"), "b");
        f.dropBoth();
        for (int row = 0; row < f.list.size(); ++row) f.list.setMarker(row, Marker::Skip);
        f.synchronise();

        QVERIFY(f.boxes().isEmpty());
        QVERIFY(!f.left.exists(leftover));
        QVERIFY(!f.right.exists(QStringLiteral("x/") + newer));
        QCOMPARE(f.right.contents(users), QByteArray("meins"));
        QCOMPARE(f.right.contents(QStringLiteral("alt/tief/bleibt")), QByteArray("b"));
    }

    void refusedCopiesLeaveNoPlaceholder_data() {
        QTest::addColumn<int>("moment");
        QTest::addColumn<int>("inFlight");
        QTest::newRow("between the placeholder and the copy") << 0 << 1;
        QTest::newRow("between the copy and its name") << 1 << 1;
        QTest::newRow("share, at a turn") << 1 << 4;
    }
    // Another program moves the target folder away during the run and makes an empty one in
    // its place. Copies into the folder moved are refused; no empty file under a user's
    // name is left in either folder (on a share, a placeholder made just before the move
    // used to stay in the folder moved, dated 1970).
    void refusedCopiesLeaveNoPlaceholder() {
        QFETCH(int, moment);
        QFETCH(int, inFlight);
        SyncFixture f;
        for (int i = 0; i < 200; ++i)
            f.left.addFile(QStringLiteral("a/f%1").arg(i, 3, 10, QLatin1Char('0')),
                           QByteArray::number(i));
        f.right.addDir(QStringLiteral("a"));
        f.dropBoth();
        for (int row = 0; row < f.list.size(); ++row) f.list.setMarker(row, Marker::CopyToRight);
        const QString folder = f.right.path(QStringLiteral("a"));
        bool moved = false;
        const auto moveFolder = [&] {
            if (moved) return;
            moved = true;
            QVERIFY(QDir().rename(folder, folder + QStringLiteral("-weg")));
            QVERIFY(QDir().mkdir(folder));
        };
        if (moment == 0) {
            f.seamedFiles.after(FileCall::CreateEmptyFile, [&] {
                if (f.seamedFiles.count(FileCall::CreateEmptyFile) == 5) moveFolder();
            });
        } else {
            const int dropTurns = f.yield.count;
            f.yield.onYield = [&, dropTurns](int count) {
                if (count == dropTurns + 5) moveFolder();
            };
        }
        for (int box = 0; box < 20; ++box) f.boxPrompter.answers.script({MessageAnswer::Ignore});
        kestrama::RunContext ctx = f.context();
        ctx.requestsInFlight = inFlight;
        kestrama::runSynchronisation(ctx);

        QVERIFY(moved);
        QCOMPARE(faultsBelow(f), QStringList());
    }
};

KESTRAMA_REGISTER_TEST(SyncLeftoversTest);

#include "test_sync_leftovers.moc"
