#include <QTest>

#include "comparison/content_comparison.h"
#include "support/comparison_fixture.h"
#include "support/test_registry.h"

using kestrama::CompareMode;
using kestrama::ContentComparison;
using kestrama::ContentRelation;
using kestrama::Pace;
using kestrama::Pacer;
using kestrama::testing::ComparisonFixture;

namespace {

constexpr qint64 kChunk = ContentComparison::kChunkSize;

// Only the bytes decide, so that the pauses can be counted on a slow machine too.
constexpr std::chrono::hours kNever{24};

}  // namespace

// One large pair never keeps the window waiting from its first byte to its last: the
// comparison pauses between its chunks, and a stop asked for there ends the run.
class ComparisonPaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pausesBetweenTheChunksOfAPair_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("paceBytes");
        QTest::addColumn<qint64>("differsAt");  // -1: identical
        QTest::addColumn<int>("pauses");
        QTest::addColumn<int>("relation");
        QTest::newRow("one chunk: none")
            << kChunk << kChunk << qint64(-1) << 0 << int(ContentRelation::Identical);
        QTest::newRow("after every chunk but the last")
            << 5 * kChunk << kChunk << qint64(-1) << 4 << int(ContentRelation::Identical);
        QTest::newRow("a short last chunk")
            << 4 * kChunk + 1 << kChunk << qint64(-1) << 4 << int(ContentRelation::Identical);
        QTest::newRow("after every second chunk")
            << 5 * kChunk << 2 * kChunk << qint64(-1) << 2 << int(ContentRelation::Identical);
        QTest::newRow("until the chunk that differs")
            << 5 * kChunk << kChunk << 2 * kChunk + 7 << 2 << int(ContentRelation::Different);
    }
    void pausesBetweenTheChunksOfAPair() {
        QFETCH(qint64, length);
        QFETCH(qint64, paceBytes);
        QFETCH(qint64, differsAt);
        QFETCH(int, pauses);
        QFETCH(int, relation);
        ComparisonFixture f;
        QByteArray contents(length, 'p');
        f.left.addFile("big", contents);
        if (differsAt >= 0) contents[differsAt] = 'q';
        f.right.addFile("big", contents);
        int paused = 0;
        Pacer pacer(
            [&] {
                ++paused;
                return true;
            },
            Pace{paceBytes, kNever});
        ContentComparison comparison(f.reader, pacer);

        QCOMPARE(
            int(comparison.compare(f.left.nativeRoot() + "/big", f.right.nativeRoot() + "/big")),
            relation);
        QCOMPARE(paused, pauses);
    }

    void stopAskedForAtAPause() {
        ComparisonFixture f;
        f.left.addFile("big", QByteArray(6 * kChunk, 's'));
        f.right.addFile("big", QByteArray(6 * kChunk, 's'));
        int paused = 0;
        {
            Pacer pacer([&] { return ++paused < 2; }, Pace{kChunk, kNever});
            ContentComparison comparison(f.reader, pacer);
            QCOMPARE(
                comparison.compare(f.left.nativeRoot() + "/big", f.right.nativeRoot() + "/big"),
                ContentRelation::Stopped);
        }
        QCOMPARE(paused, 2);
        QCOMPARE(f.reader.reads.value(f.left.nativeRoot() + "/big").size(), 2);
        QVERIFY(f.reader.openPaths.isEmpty());
    }

    // In a real run the pauses are yields, under the rule of the rows' yields: none while
    // SpeedCheck is set. A pair of 16 MiB and one chunk yields at least once (after 16 MiB;
    // more often on a machine slow enough to need it), though one row alone never would.
    void aRunYieldsInsideALargePair_data() {
        QTest::addColumn<bool>("speedCheck");
        QTest::newRow("SpeedCheck clear") << false;
        QTest::newRow("SpeedCheck set") << true;
    }
    void aRunYieldsInsideALargePair() {
        QFETCH(bool, speedCheck);
        ComparisonFixture f;
        const QByteArray contents((qint64(16) << 20) + kChunk, 'y');
        f.left.addFile("big", contents);
        f.right.addFile("big", contents);
        f.addRow("big", "big");
        f.speed.checkValue = speedCheck ? 1 : 0;
        f.yield.onYield = [&](int) {
            QVERIFY(!f.view.compareButtonEnabled);
            QCOMPARE(f.marker(0), QStringLiteral("XX"));
        };

        f.run(CompareMode::Binary);

        QCOMPARE(f.marker(0), QStringLiteral("="));
        QCOMPARE(f.yield.count > 0, !speedCheck);
        QCOMPARE(f.prompter.asked.size(), 1);
    }

    // "&Ende" during such a yield: the run ends there like any stopped run, without a
    // verdict for the pair and without a report.
    void endingTheProgramInsideALargePair() {
        ComparisonFixture f;
        const QByteArray contents((qint64(16) << 20) + kChunk, 'e');
        f.left.addFile("big", contents);
        f.right.addFile("big", contents);
        f.addRow("big", "big");
        f.addRow("big", "big");
        f.yield.onYield = [&](int) { f.guard.requestStop(); };

        f.run(CompareMode::Binary);

        QCOMPARE(f.yield.count, 1);
        QCOMPARE(f.marker(0), QStringLiteral("XX"));
        QCOMPARE(f.reader.opened.size(), 2);  // the second pair is never opened
        QVERIFY(f.reader.openPaths.isEmpty());
        QVERIFY(f.prompter.asked.isEmpty());
        QVERIFY(f.view.compareButtonEnabled);
        QCOMPARE(f.view.progressBarValue(), 0);
        QVERIFY(!f.guard.isBusy());
    }
};

KESTRAMA_REGISTER_TEST(ComparisonPaceTest);

#include "test_comparison_pace.moc"
