#include <QTest>

#include "main_window/markers.h"
#include "support/run_fixture.h"
#include "support/test_registry.h"
#include "sync/abgleichen.h"

using kestrama::Marker;
using kestrama::markerText;
using kestrama::MessageAnswer;
using kestrama::testing::RunFixture;

namespace {

// The real file layer, counting the run's final flushes and the file systems they reach.
class CountedFlush final : public kestrama::PosixFileOperations {
public:
    kestrama::FileResult syncChangedFileSystems() override {
        ++flushes;
        return PosixFileOperations::syncChangedFileSystems();
    }
    int flushes = 0;
    int fileSystemsFlushed = 0;

protected:
    int syncFileSystem(int fd) override {
        ++fileSystemsFlushed;
        return PosixFileOperations::syncFileSystem(fd);
    }
};

}  // namespace

class SyncFlushTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // However a synchronisation ends, it flushes once, at its end, and only the file systems
    // it changed: not once per file, which would take a second each on a slow disk.
    void oneFlushPerRun_data() {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("every row carried out") << false;
        QTest::newRow("aborted at a failure") << true;
    }
    void oneFlushPerRun() {
        QFETCH(bool, aborted);
        RunFixture run;
        CountedFlush files;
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

        QCOMPARE(files.flushes, 1);
        // Both trees lie in one temporary folder: one file system.
        QCOMPARE(files.fileSystemsFlushed, 1);
        QCOMPARE(run.right.exists("a.txt"), !aborted);
        QCOMPARE(run.prompter.asked.size(), aborted ? 1 : 0);

        // The next run flushes again, once.
        if (aborted) run.prompter.script({MessageAnswer::Abort});
        kestrama::runSynchronisation(ctx);
        QCOMPARE(files.flushes, 2);
    }
};

KESTRAMA_REGISTER_TEST(SyncFlushTest);

#include "test_sync_flush.moc"
