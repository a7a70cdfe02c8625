/*
 * Checks a copy from a slow medium through a seam on each copy piece. The hook before each piece
 * marks it as running and, unless SpeedCheck is set, holds it through awaitTurns with
 * kTurnsWaitedFor. The window's wait hook counts only the turns given while a piece runs, and may
 * request a stop there. After one run the test checks the right file, hidden files, the list and
 * any box. The copy may finish only with error 0 and no stop.
 */
#include <QDir>
#include <QTest>
#include <atomic>
#include <cerrno>

#include "list/markers.h"
#include "support/awaited_turns.h"
#include "support/file_probes.h"
#include "support/run_fixture.h"
#include "support/seamed_files.h"
#include "support/sync_box_text.h"
#include "support/test_registry.h"
#include "sync/abgleichen.h"

using kestrama::Marker;
using kestrama::markerText;
using kestrama::MessageAnswer;
using kestrama::testing::copyDetail;
using kestrama::testing::FileCall;
using kestrama::testing::hiddenFiles;
using kestrama::testing::RunFixture;
using kestrama::testing::SeamedFiles;
using kestrama::testing::syncBoxText;

namespace {

// The number of turns each piece waits for; the test later requires the first piece to have seen
// at least this many.
constexpr int kTurnsWaitedFor = 3;

}  // namespace

// From a slow medium one piece of a copy lasts long: the window keeps its turns meanwhile,
// and the copy ends as it would in place.
class SyncSlowMediumTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pieceGivesTheWindowTurns_data() {
        QTest::addColumn<bool>("speedCheck");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("endDuringPiece");
        QTest::newRow("copied") << false << 0 << false;
        QTest::newRow("SpeedCheck set: in place, no turn") << true << 0 << false;
        QTest::newRow("disk full inside the piece") << false << ENOSPC << false;
        QTest::newRow("program ending during the piece") << false << 0 << true;
    }
    void pieceGivesTheWindowTurns() {
        QFETCH(bool, speedCheck);
        QFETCH(int, error);
        QFETCH(bool, endDuringPiece);
        RunFixture run;
        // A slow medium: each piece lasts until the window has had a few turns while it ran,
        // then is copied for real or fails with `error`.
        SeamedFiles files;
        // Shared by the piece hook and the wait hook, so that only waits during a piece count as
        // turns.
        std::atomic<bool> inPiece{false};
        std::atomic<int> turns{0};  // given while a piece runs
        // -1 means no piece has ended yet, so only the count from the first piece is kept.
        int turnsDuringPiece = -1;  // by the end of the first piece
        files.before(FileCall::CopyChunk, [&] {
            inPiece.store(true);
            if (!speedCheck) kestrama::testing::awaitTurns(turns, kTurnsWaitedFor);
            if (turnsDuringPiece < 0) turnsDuringPiece = turns.load();
            inPiece.store(false);
        });
        files.fail(FileCall::CopyChunk, error);
        run.files = &files;
        run.speed.checkValue = speedCheck ? 1 : 0;
        // 3 << 20 is 3,145,728 bytes of 'n'.
        const QByteArray data(3 << 20, 'n');
        run.left.addFile("big.bin", data, QDateTime(QDate(2020, 5, 1), QTime(10, 0)));
        run.right.addFile("big.bin", "the old target", QDateTime(QDate(2010, 5, 1), QTime(9, 0)));
        run.addRow("big.bin", "big.bin", markerText(Marker::CopyToRight));
        // Each turn given while a piece runs counts once; with endDuringPiece the same turn asks
        // the run to stop, so the copy cannot finish.
        run.yield.onWait = [&](int) {
            if (!inPiece.load()) return;
            ++turns;
            if (endDuringPiece) run.guard.requestStop();
        };
        run.prompter.script({MessageAnswer::Ignore});

        kestrama::RunContext ctx = run.context();
        kestrama::runSynchronisation(ctx);

        // With SpeedCheck the piece awaits no turns, and the run must give none at all, neither
        // yields nor waits.
        if (speedCheck)
            QCOMPARE(run.yield.count + run.yield.waits, 0);
        else
            QVERIFY(turnsDuringPiece >= kTurnsWaitedFor);
        // Only a copy that neither failed nor was stopped replaces the old target and takes its
        // row off the list; in every case no hidden file may remain.
        const bool copied = error == 0 && !endDuringPiece;
        QCOMPARE(run.right.contents("big.bin"), copied ? data : QByteArray("the old target"));
        QCOMPARE(hiddenFiles(run.right.root()), QStringList());
        QCOMPARE(run.list.size(), copied ? 0 : 1);
        // A stop alone raises no box; only the ENOSPC row asks once, with the disk-full text.
        if (error == 0) {
            QCOMPARE(run.prompter.asked.size(), 0);
        } else {
            QCOMPARE(run.prompter.asked.size(), 1);
            QCOMPARE(run.prompter.asked[0].text,
                     syncBoxText(copyDetail(run.left.path("big.bin"), run.right.path("big.bin")),
                                 "Der Datenträger ist voll."));
        }
    }
};

KESTRAMA_REGISTER_TEST(SyncSlowMediumTest);
#include "test_sync_slow_medium.moc"
