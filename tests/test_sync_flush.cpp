#include <QTest>
#include <atomic>

#include "list/markers.h"
#include "support/awaited_turns.h"
#include "support/run_fixture.h"
#include "support/seamed_files.h"
#include "support/test_registry.h"
#include "sync/abgleichen.h"

using kestrama::Marker;
using kestrama::markerText;
using kestrama::MessageAnswer;
using kestrama::testing::FileCall;
using kestrama::testing::RunFixture;
using kestrama::testing::SeamedFiles;

namespace {

constexpr int kTurnsWaitedFor = 3;

}  // namespace

class SyncFlushTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // However a synchronisation ends, it flushes once, at its end, and only the file systems
    // it changed; the copies' data goes to disk in groups: not once per file, which would
    // take a second each on a slow disk.
    void oneFlushPerRun_data() {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("every row carried out") << false;
        QTest::newRow("aborted at a failure") << true;
    }
    void oneFlushPerRun() {
        QFETCH(bool, aborted);
        RunFixture run;
        SeamedFiles files;
        run.files = &files;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            run.left.addFile(name, name);
            run.addRow(name, {}, markerText(Marker::CopyToRight));
        }
        run.right.addFile("gone-left.txt", "right");
        run.addRow("gone-left.txt", "gone-left.txt", markerText(Marker::DeleteRight));
        // Last row first: the copy of a missing file fails before anything else is done.
        if (aborted) {
            run.addRow("missing.txt", {}, markerText(Marker::CopyToRight));
            run.prompter.script({MessageAnswer::Abort});
        }

        kestrama::RunContext ctx = run.context();
        kestrama::runSynchronisation(ctx);

        QCOMPARE(files.count(FileCall::FinalFlush), 1);
        // Both trees lie in one temporary folder: one file system. The copies' data is
        // flushed together before they take their names, then the run's end flushes once.
        QCOMPARE(files.count(FileCall::SyncFileSystem), aborted ? 1 : 2);
        QCOMPARE(run.right.exists("a.txt"), !aborted);
        QCOMPARE(run.prompter.asked.size(), aborted ? 1 : 0);

        // The next run flushes again, once.
        if (aborted) run.prompter.script({MessageAnswer::Abort});
        kestrama::runSynchronisation(ctx);
        QCOMPARE(files.count(FileCall::FinalFlush), 2);
    }

    // A flush that waits for the disk does not freeze the window; with SpeedCheck set the
    // run gives no turns, the flush included.
    void windowGetsTurnsDuringTheFlush_data() {
        QTest::addColumn<bool>("speedCheck");
        QTest::newRow("SpeedCheck unset") << false;
        QTest::newRow("SpeedCheck set") << true;
    }
    void windowGetsTurnsDuringTheFlush() {
        QFETCH(bool, speedCheck);
        RunFixture run;
        // A flush that lasts until the window has had a few turns (or gives up after a while,
        // so that a run that does not yield fails instead of hanging).
        SeamedFiles files;
        std::atomic<bool> flushing{false};
        std::atomic<int> turns{0};  // given while the flush runs
        int turnsDuringFlush = 0;
        files.before(FileCall::FinalFlush, [&] {
            flushing.store(true);
            if (!speedCheck) kestrama::testing::awaitTurns(turns, kTurnsWaitedFor);
            turnsDuringFlush = turns.load();
        });
        run.files = &files;
        run.speed.checkValue = speedCheck ? 1 : 0;
        run.left.addFile("a.txt", "a");
        run.addRow("a.txt", {}, markerText(Marker::CopyToRight));
        run.yield.onWait = [&](int) {
            if (flushing.load()) ++turns;
        };

        kestrama::RunContext ctx = run.context();
        kestrama::runSynchronisation(ctx);

        QCOMPARE(run.right.contents("a.txt"), QByteArray("a"));
        if (speedCheck)
            QCOMPARE(run.yield.count + run.yield.waits, 0);
        else
            QVERIFY(turnsDuringFlush >= kTurnsWaitedFor);
    }
};

KESTRAMA_REGISTER_TEST(SyncFlushTest);

#include "test_sync_flush.moc"
