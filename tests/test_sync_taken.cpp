#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <map>

#include "list/markers.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"
#include "sync/abgleichen.h"

using kestrama::Marker;
using kestrama::MessageAnswer;
using kestrama::Side;
using kestrama::testing::SyncFixture;

namespace {

void synchronise(SyncFixture& f, int inFlight) {
    kestrama::RunContext ctx = f.context();
    ctx.requestsInFlight = inFlight;
    kestrama::runSynchronisation(ctx);
}

// Every entry below a folder, hidden ones included.
QStringList entriesBelow(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next().mid(root.size());
    found.sort();
    return found;
}

QString nameOf(const kestrama::ComparisonList& list, int row) {
    return QString::fromUtf8(list.name(row, Side::Left).isEmpty() ? list.name(row, Side::Right)
                                                                  : list.name(row, Side::Left));
}

}  // namespace

// What the user sees is what is done: a row is open until the run takes it, and is carried
// out with the marker it shows then; a taken row's marker no longer changes.
class SyncTakenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachRowIsCarriedOutAsItShowsWhenTaken_data() {
        QTest::addColumn<int>("inFlight");
        QTest::newRow("local disk, copies waiting for their flush") << 1;
        QTest::newRow("share, rows carried out on lanes ahead") << 2;
    }
    // Both sides hold each file with other contents; every row says "-->". At every turn the
    // user turns each row the menu still lets change into "<--". Each pair must end as
    // the marker its row showed when it was taken: both "L", or both "R".
    void eachRowIsCarriedOutAsItShowsWhenTaken() {
        QFETCH(int, inFlight);
        SyncFixture f;
        for (int i = 0; i < 100; ++i) {
            f.left.addFile(QStringLiteral("d%1/f%2").arg(i % 4).arg(i), "L");
            f.right.addFile(QStringLiteral("d%1/f%2").arg(i % 4).arg(i), "R");
        }
        f.dropBoth();
        std::map<QString, QString> expected;  // what each row shows, as far as the menu allows
        for (int row = 0; row < f.list.size(); ++row) {
            f.list.setMarker(row, Marker::CopyToRight);
            expected[nameOf(f.list, row)] = QStringLiteral("L");
        }
        const auto turnOpenRows = [&f, &expected](int) {
            for (int row = 0; row < f.list.size(); ++row) {
                if (f.list.isTaken(row)) continue;
                f.list.setMarker(row, Marker::CopyToLeft);
                expected[nameOf(f.list, row)] = QStringLiteral("R");
            }
        };
        f.yield.onYield = turnOpenRows;
        f.yield.onWait = turnOpenRows;
        synchronise(f, inFlight);

        QVERIFY(f.boxes().isEmpty());
        QCOMPARE(f.list.size(), 0);
        int turned = 0;
        for (const auto& [name, contents] : expected) {
            QCOMPARE(f.left.contents(name), contents.toLatin1());
            QCOMPARE(f.right.contents(name), contents.toLatin1());
            turned += contents == QLatin1String("R");
        }
        QVERIFY(turned > 0);  // the user did get to change rows still open
    }

    void abortDestroysNothingAfterTheFailedRow_data() {
        QTest::addColumn<int>("inFlight");
        QTest::newRow("local disk: the copy fails as it is named") << 1;
        QTest::newRow("share: the copy fails on its lane") << 8;
    }
    // The row dealt with first copies onto a file, and fails; every row after it deletes a
    // right file. Abort at the box: none of them was deleted.
    void abortDestroysNothingAfterTheFailedRow() {
        QFETCH(int, inFlight);
        SyncFixture f;
        for (int i = 0; i < 30; ++i) {
            f.left.addFile(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), "L");
            f.right.addFile(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), "R");
        }
        f.dropBoth();
        const int last = f.list.size() - 1;
        const QString copied = nameOf(f.list, last);
        for (int row = 0; row < last; ++row) f.list.setMarker(row, Marker::DeleteRight);
        f.list.setMarker(last, Marker::CopyToRight);
        if (inFlight == 1) {
            // Another program writes the target after the copy's data, before its name.
            f.seamedFiles.onCheckpoint([&f, copied](kestrama::CopyCheckpoint checkpoint) {
                if (checkpoint == kestrama::CopyCheckpoint::BeforeTimeSet)
                    f.right.addFile(copied, "changed meanwhile");
            });
        } else {
            QVERIFY(QFile::remove(f.left.path(copied)));
        }
        f.boxPrompter.answers.script({MessageAnswer::Abort});
        synchronise(f, inFlight);

        QCOMPARE(f.boxes().size(), 1);
        QVERIFY(f.boxes().first().text.contains(copied));
        for (int row = 0; row < last; ++row) {
            const QString name = nameOf(f.list, row);
            QVERIFY2(f.right.exists(name), qPrintable(name));
        }
        QCOMPARE(f.list.size(), last + 1);
    }

    // The program ends while copies wait for their flush: they take no name, and the folders
    // made for them go as after a failed copy.
    void copiesDroppedAtTheEndLeaveNoFolders() {
        SyncFixture f;
        for (int i = 0; i < 12; ++i)
            f.left.addFile(QStringLiteral("neu/a%1/b/f%2").arg(i % 3).arg(i), "x");
        f.dropBoth();
        for (int row = 0; row < f.list.size(); ++row) f.list.setMarker(row, Marker::CopyToRight);
        const int dropTurns = f.yield.count;
        f.yield.onYield = [&f, dropTurns](int count) {
            if (count == dropTurns + 6) f.guard.requestStop();
        };
        synchronise(f, 1);

        QCOMPARE(entriesBelow(f.right.root()), QStringList());
        QCOMPARE(f.list.size(), 12);
    }
};

KESTRAMA_REGISTER_TEST(SyncTakenTest);

#include "test_sync_taken.moc"
