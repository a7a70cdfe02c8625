#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QTest>
#include <memory>

#include "run/pacer.h"
#include "support/file_probes.h"
#include "support/seamed_files.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::ListColumn;
using kestrama::Pace;
using kestrama::testing::FileCall;
using kestrama::testing::hiddenFiles;
using kestrama::testing::modificationTime;

namespace {

constexpr int kKilled = 77;

bool older(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

// A copy that is cut off, by a kill or by the user ending the program, leaves nothing that
// passes for newer and never half a file under a real name; a large one keeps the window
// answering.
class SyncCutOffTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestrama::testing::SyncFixture> w_;

    QString L(const QString& relative) const { return w_->left.path(relative); }
    QString R(const QString& relative) const { return w_->right.path(relative); }

    // big.bin on the left (newer), on the right only when the target is named; dropped and
    // marked to be copied to the right.
    void prepareCopy(qint64 size, bool targetNamed) {
        w_->left.addFile("big.bin", QByteArray(size, 'n'),
                         QDateTime(QDate(2020, 5, 1), QTime(10, 0)));
        w_->right.addDir("root");
        if (targetNamed)
            w_->right.addFile("root/big.bin", "the old target",
                              QDateTime(QDate(2010, 5, 1), QTime(9, 0)));
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(w_->right.nativeRoot() + "/root");
        w_->mark("big.bin", "-->");
        w_->yield.count = 0;
    }
    void setSpeedCheck(bool checked) { w_->speed.checkValue = checked ? 1 : 0; }

private Q_SLOTS:
    void init() { w_ = std::make_unique<kestrama::testing::SyncFixture>(); }
    void cleanup() { w_.reset(); }

    void killedCopyLeavesNothingNewer_data() {
        QTest::addColumn<int>("killAt");  // a CopyCheckpoint, or -1: right after EnsureDir
        QTest::addColumn<bool>("targetNamed");
        QTest::newRow("new file, after EnsureDir") << -1 << false;
        QTest::newRow("new file, placeholder hidden")
            << int(CopyCheckpoint::PlaceholderHidden) << false;
        QTest::newRow("new file, after the first chunk")
            << int(CopyCheckpoint::ChunkWritten) << false;
        QTest::newRow("new file, before the time is set")
            << int(CopyCheckpoint::BeforeTimeSet) << false;
        QTest::newRow("new file, before it takes the name")
            << int(CopyCheckpoint::BeforePublish) << false;
        QTest::newRow("replacing, after the first chunk")
            << int(CopyCheckpoint::ChunkWritten) << true;
        QTest::newRow("replacing, before the time is set")
            << int(CopyCheckpoint::BeforeTimeSet) << true;
    }
    // Cut off for real: a child process runs the copy and ends at once at the checkpoint.
    void killedCopyLeavesNothingNewer() {
        QFETCH(int, killAt);
        QFETCH(bool, targetNamed);
        prepareCopy(4 * 256 * 1024 + 10, targetNamed);
        setSpeedCheck(true);  // the child never runs the event loop it shares with this one
        if (killAt < 0)
            w_->seamedFiles.after(FileCall::CreateEmptyFile, [] { ::_exit(kKilled); });
        else
            w_->seamedFiles.onCheckpoint([killAt](CopyCheckpoint reached) {
                if (int(reached) == killAt) ::_exit(kKilled);
            });

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            w_->synchronise();
            ::_exit(1);  // the checkpoint was never reached
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), kKilled);

        // Whatever carries the name is older than the source: the next age comparison
        // proposes the copy again instead of copying it over the original.
        const QString target = R("root/big.bin");
        if (QFileInfo::exists(target))
            QVERIFY(older(modificationTime(target), modificationTime(L("big.bin"))));
        if (targetNamed)
            QCOMPARE(w_->right.contents("root/big.bin"), "the old target");
        else if (QFileInfo::exists(target))
            QCOMPARE(QFileInfo(target).size(), 0);

        // The next run removes what the killed one left under a hidden name, its writer gone.
        w_->seamedFiles.after(FileCall::CreateEmptyFile, nullptr);
        w_->seamedFiles.onCheckpoint(nullptr);
        w_->boxPrompter.answers.script({kestrama::MessageAnswer::Ignore});
        w_->synchronise();
        QCOMPARE(hiddenFiles(R("root")), QStringList());
    }

    void largeCopyYieldsInside_data() {
        QTest::addColumn<bool>("targetNamed");
        QTest::addColumn<bool>("speedCheck");
        QTest::newRow("into a new file") << false << false;
        QTest::newRow("replacing a file") << true << false;
        QTest::newRow("SpeedCheck set: no turn") << false << true;
    }
    // The interface gets a turn at least every 16 MiB of one file (and every 25 ms), while
    // the copy is still hidden under its temporary name.
    void largeCopyYieldsInside() {
        QFETCH(bool, targetNamed);
        QFETCH(bool, speedCheck);
        prepareCopy(3 * Pace::kBytes + 1, targetNamed);
        setSpeedCheck(speedCheck);
        int turnsInsideTheCopy = 0;
        w_->yield.onYield = [&](int) {
            if (!hiddenFiles(R("root")).isEmpty()) ++turnsInsideTheCopy;
        };
        w_->synchronise();
        QVERIFY(w_->boxes().isEmpty());
        QCOMPARE(QFileInfo(R("root/big.bin")).size(), 3 * Pace::kBytes + 1);
        if (speedCheck) {
            QCOMPARE(w_->yield.count, 0);
        } else {
            QVERIFY2(turnsInsideTheCopy >= 4, qPrintable(QString::number(turnsInsideTheCopy)));
            // The turn after the row too: the copy takes its name only after its flush.
            QCOMPARE(w_->yield.count, turnsInsideTheCopy);
        }
    }

    void stopDuringALargeCopy_data() {
        QTest::addColumn<bool>("targetNamed");
        QTest::newRow("replacing a file") << true;
        QTest::newRow("into a new file") << false;
    }
    // Stopped at a turn inside the copy: the copy is given up cleanly, the old target stays
    // byte for byte, nothing hidden is left, and the run ends like any stopped run.
    void stopDuringALargeCopy() {
        QFETCH(bool, targetNamed);
        prepareCopy(3 * Pace::kBytes, targetNamed);
        const struct timespec oldTime = modificationTime(R("root/big.bin"));
        w_->yield.onYield = [&](int) { w_->guard.requestStop(); };
        w_->synchronise();

        QCOMPARE(w_->yield.count, 1);
        QVERIFY(w_->boxes().isEmpty());
        QCOMPARE(hiddenFiles(R("root")), QStringList());
        if (targetNamed) {
            QCOMPARE(w_->right.contents("root/big.bin"), QByteArray("the old target"));
            const struct timespec time = modificationTime(R("root/big.bin"));
            QVERIFY(time.tv_sec == oldTime.tv_sec && time.tv_nsec == oldTime.tv_nsec);
        } else {
            QVERIFY(!QFileInfo::exists(R("root/big.bin")));
        }
        QCOMPARE(w_->list.size(), 1);
        QCOMPARE(w_->list.text(0, ListColumn::Marker), QStringLiteral("-->"));
        QCOMPARE(w_->view.panels[2], QStringLiteral("Status: Datenabgleich beendet."));
        QVERIFY(w_->view.compareButtonEnabled);
        QCOMPARE(w_->view.progressBarValue(), 0);
    }
};

KESTRAMA_REGISTER_TEST(SyncCutOffTest);
#include "test_sync_cutoff.moc"
