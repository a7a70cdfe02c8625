#include <QTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "support/comparison_fixture.h"
#include "support/test_registry.h"

using kestrama::ContentReader;
using kestrama::PosixContentReader;
using kestrama::testing::ComparisonFixture;

namespace {

// What the readers of all threads share: which files were opened, and a gate that holds
// the opening of one file until others have been read to their end.
struct Share {
    std::mutex mutex;
    QList<QByteArray> opened;
    std::atomic<int> closed{0};
    QByteArray heldPath;      // its opening waits ...
    int heldUntilClosed = 0;  // ... until this many files were closed
    std::atomic<bool> stopped{false};
};

// A reader as a share answers: several at once, and one file late, so that the pairs after
// it are done first.
class ShareReader final : public PosixContentReader {
public:
    explicit ShareReader(Share& share) : share_(share) {}
    Handle openForReading(const QByteArray& path) override {
        if (path == share_.heldPath)
            while (share_.closed.load() < share_.heldUntilClosed && !share_.stopped)
                std::this_thread::yield();
        {
            const std::lock_guard lock(share_.mutex);
            share_.opened << path;
        }
        return PosixContentReader::openForReading(path);
    }
    void close(Handle file) override {
        PosixContentReader::close(file);
        ++share_.closed;
    }
    std::unique_ptr<ContentReader> readerForAnotherThread() override {
        return std::make_unique<ShareReader>(share_);
    }

private:
    Share& share_;
};

// Twenty rows of every kind, each pair's contents told by its name.
struct Rows {
    QByteArray name;
    const char* left;  // null: no file on that side
    const char* right;
    bool leftRow;
    bool rightRow;
    const char* marker;
};

const Rows kRows[] = {
    {"a00", "same", "same", true, true, "="},  {"a01", "abcd", "abce", true, true, "<>"},
    {"a02", "ab", "abc", true, true, "<"},     {"a03", "x", nullptr, true, false, "?"},
    {"a04", "same", "same", true, true, "="},  {"a05", "abc", "ab", true, true, ">"},
    {"a06", "x", nullptr, true, true, "!"},    {"a07", "same", "same", true, true, "="},
    {"a08", nullptr, "x", false, true, "?"},   {"a09", "abcd", "abcf", true, true, "<>"},
    {"a10", "same", "same", true, true, "="},  {"a11", "same", "same", true, true, "="},
    {"a12", "abcd", "abce", true, true, "<>"}, {"a13", "same", "same", true, true, "="},
    {"a14", "", "", true, true, "="},          {"a15", "same", "same", true, true, "="},
    {"a16", "abcd", "abce", true, true, "<>"}, {"a17", "same", "same", true, true, "="},
    {"a18", "same", "same", true, true, "="},  {"a19", "same", "same", true, true, "="},
};

void addRows(ComparisonFixture& f) {
    for (const Rows& row : kRows) {
        if (row.left) f.left.addFile(QString::fromUtf8(row.name), QByteArray(row.left));
        if (row.right) f.right.addFile(QString::fromUtf8(row.name), QByteArray(row.right));
        f.addRow(row.leftRow ? row.name : QByteArray(), row.rightRow ? row.name : QByteArray());
    }
}

// The rows above, compared with four pairs in flight and the first file held until
// `heldUntilClosed` files were closed.
void compareOnShare(ComparisonFixture& f, Share& share, int heldUntilClosed) {
    ShareReader reader(share);
    f.contents = &reader;
    addRows(f);
    share.heldPath = f.left.path("a00").toUtf8();
    share.heldUntilClosed = heldUntilClosed;
    kestrama::RunContext ctx = f.context();
    ctx.requestsInFlight = 4;
    common::Vergleichen(ctx, kestrama::CompareMode::Binary);
}

}  // namespace

class ComparisonShareTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With many pairs read at once and the first one answered last, every row gets the
    // marker it gets pair by pair, and the markers and the progress go in row order.
    void pairsReadAtOnceAreMarkedInRowOrder() {
        ComparisonFixture f;
        Share share;
        compareOnShare(f, share, 6);  // three later pairs, both sides

        for (int row = 0; row < int(std::size(kRows)); ++row)
            QCOMPARE(f.marker(row), QString::fromUtf8(kRows[row].marker));
        QList<double> progress;
        for (int row = 1; row <= int(std::size(kRows)); ++row)
            progress << row * 100.0 / double(std::size(kRows));
        QCOMPARE(f.view.progress.mid(0, progress.size()), progress);
        // The held file was opened after those of later pairs.
        QVERIFY(share.opened.indexOf(share.heldPath) > 2);
        QVERIFY(f.reportText().contains(QStringLiteral("unterschiedlich")));
    }

    // "&Ende" while pairs are in flight: the run stops at once, no row gets a marker and no
    // pair starts that was not asked for before.
    void theEndStopsThePairsInFlight() {
        ComparisonFixture f;
        Share share;
        // The first pair never comes on its own: the run waits, and the end comes then.
        f.yield.onWait = [&](int) {
            f.guard.requestStop();
            share.stopped = true;
        };
        compareOnShare(f, share, 1 << 30);

        for (int row = 0; row < int(std::size(kRows)); ++row) QCOMPARE(f.marker(row), "XX");
        // Only pairs asked for before the stop were read: at most twice as many as in flight.
        QVERIFY(share.opened.size() <= 2 * 8);
        QVERIFY(f.prompter.asked.isEmpty());  // no report
    }
};

KESTRAMA_REGISTER_TEST(ComparisonShareTest);

#include "test_comparison_share.moc"
