#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "support/comparison_fixture.h"
#include "support/test_registry.h"

using kestrama::CompareMode;
using kestrama::testing::ComparisonFixture;

namespace {

constexpr qint64 kChunk = 262144;

QByteArray filled(qint64 size, char last = 'a') {
    QByteArray bytes(size, 'a');
    if (size > 0) bytes[size - 1] = last;
    return bytes;
}

// A sparse file of the given length whose first byte is first: no disk space, nothing to read.
void makeSparse(const QString& path, qint64 length, char first) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, off_t(length)), 0);
    QCOMPARE(::pwrite(fd, &first, 1, 0), ssize_t(1));
    ::close(fd);
}

QString joinLines(const QStringList& lines) {
    return lines.join(u'\r');
}

}  // namespace

class ComparisonRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every binary marker on real files, the way each pair was read, and the report of the run.
    void binaryMarkers() {
        ComparisonFixture f;
        const QByteArray big(600000, 'q');
        QByteArray bigOther = big;
        bigOther[0] = 'r';
        const struct {
            const char* name;
            QByteArray left;  // contents; a null array means "no file"
            QByteArray right;
            bool leftRow;  // the row names a left file
            bool rightRow;
            const char* marker;
            QList<qint64> reads;  // read sizes on each side; empty: never opened
        } cases[] = {
            {"both empty", "", "", true, true, "=", {}},
            {"one chunk", filled(kChunk), filled(kChunk), true, true, "=", {kChunk}},
            {"chunk and one", filled(kChunk + 1), filled(kChunk + 1), true, true, "=", {kChunk, 1}},
            {"last byte of chunk", filled(kChunk), filled(kChunk, 'b'), true, true, "<>", {kChunk}},
            {"last byte after chunk",
             filled(kChunk + 1),
             filled(kChunk + 1, 'b'),
             true,
             true,
             "<>",
             {kChunk, 1}},
            {"first chunk differs", big, bigOther, true, true, "<>", {kChunk}},
            {"shorter", "abc", "abcd", true, true, "<", {}},
            {"longer", "abcd", "abc", true, true, ">", {}},
            {"left only", "x", QByteArray(), true, false, "?", {}},
            {"right only", QByteArray(), "x", false, true, "?", {}},
            {"left gone", QByteArray(), "x", true, true, "!", {}},
            {"right gone", "x", QByteArray(), true, true, "!", {}},
        };
        for (const auto& c : cases) {
            if (!c.left.isNull()) f.left.addFile(c.name, c.left);
            if (!c.right.isNull()) f.right.addFile(c.name, c.right);
            f.addRow(c.leftRow ? c.name : "", c.rightRow ? c.name : "");
        }
        f.addRow("fifo", "fifo");
        f.left.addFile("fifo", "x");
        QCOMPARE(::mkfifo(QFile::encodeName(f.right.path("fifo")).constData(), 0644), 0);
        f.addRow("dir", "dir");
        f.left.addFile("dir", "x");
        f.right.addDir("dir");

        f.run(CompareMode::Binary);

        for (int row = 0; row < int(std::size(cases)); ++row) {
            const auto& c = cases[row];
            QVERIFY2(f.marker(row) == QLatin1String(c.marker), c.name);
            QVERIFY2(f.reader.reads.value(f.left.nativeRoot() + '/' + c.name) == c.reads, c.name);
            QVERIFY2(f.reader.reads.value(f.right.nativeRoot() + '/' + c.name) == c.reads, c.name);
        }
        QCOMPARE(f.marker(12), QStringLiteral("!"));  // FIFO: refused without blocking
        QCOMPARE(f.marker(13), QStringLiteral("!"));  // directory
        QVERIFY(f.reader.openPaths.isEmpty());
        QCOMPARE(
            f.reportText(),
            joinLines({"Ergebnis des Binärvergleichs von 14 Dateien:", QString(60, '_'), "",
                       "2 Dateien sind verwaist.", "4 Dateien konnten nicht gelesen werden.",
                       "2 Dateien haben eine unterschiedliche Länge.",
                       "3 Dateien sind zwar gleich groß, aber nicht identisch.",
                       "3 Dateien sind absolut identisch.", QString(60, '_'), "",
                       "Möchten Sie die Vergleichsliste jetzt in die Zwischenablage kopieren?"}));
    }

    // Every age marker, from the recorded texts alone: the rows name files that do not exist.
    void ageMarkers() {
        ComparisonFixture f;
        const struct {
            const char* left;
            const char* right;
            const char* leftStamp;
            const char* rightStamp;
            const char* marker;
        } cases[] = {
            {"a", "a", "2001.06.15 14:03:05", "2001.06.15 14:03:59", "="},
            {"b", "b", "2001.06.15 14:03:59", "2001.06.15 14:04:00", "<--"},
            {"c", "c", "2001.06.15 14:04:00", "2001.06.15 14:03:59", "-->"},
            {"d", "d", "2001.06.15 14:03:59", "2002.01.01 00:00:00", "<--"},
            // The hour repeated when daylight saving time ends is judged by its text alone.
            {"e", "e", "2023.10.29 02:30:00", "2023.10.29 02:10:00", "-->"},
            {"f", "f", "2023.10.29 02:30:10", "2023.10.29 02:30:50", "="},
            {"g", "", "2001.06.15 14:03:05", "", "? -->"},
            {"", "h", "", "2001.06.15 14:03:05", "? <--"},
        };
        for (const auto& c : cases) f.addRow(c.left, c.right, c.leftStamp, c.rightStamp);
        f.roots = {};

        f.run(CompareMode::Age);

        for (int row = 0; row < int(std::size(cases)); ++row)
            QVERIFY2(f.marker(row) == QLatin1String(cases[row].marker), cases[row].left);
        QCOMPARE(f.reader.calls, 0);
        QCOMPARE(
            f.reportText(),
            joinLines({"Ergebnis des Versionsvergleichs von 8 Dateien:", QString(60, '_'), "",
                       "2 Dateien sind verwaist.", "4 Dateien haben ein unterschiedliches Alter.",
                       "2 Dateien haben ein gleiches Alter.", QString(60, '_'), "",
                       "Möchten Sie die Vergleichsliste jetzt in die Zwischenablage kopieren?"}));
    }

    // A pair that changes or fails while it is compared is never called equal or different,
    // and both files are closed again.
    void pairThatCannotBeReadCompletely_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("replaced after measuring") << "replaced";
        QTest::newRow("replaced by a FIFO") << "fifo";
        QTest::newRow("grows while read") << "grows";
        QTest::newRow("shrinks while read") << "shrinks";
        QTest::newRow("read error") << "error";
    }
    void pairThatCannotBeReadCompletely() {
        QFETCH(QString, fault);
        ComparisonFixture f;
        f.left.addFile("f", filled(kChunk + 10));
        f.right.addFile("f", filled(kChunk + 10));
        f.addRow("f", "f");
        const QByteArray rightPath = f.right.nativeRoot() + "/f";
        const auto rewrite = [&](const QByteArray& contents) { f.right.addFile("f", contents); };
        if (fault == "replaced")
            f.reader.beforeOpen = [&](const QByteArray& path) {
                if (path == rightPath) rewrite(filled(kChunk + 11));
            };
        if (fault == "fifo")
            f.reader.beforeOpen = [&](const QByteArray& path) {
                if (path != rightPath) return;
                QCOMPARE(::unlink(rightPath.constData()), 0);
                QCOMPARE(::mkfifo(rightPath.constData(), 0644), 0);
            };
        if (fault == "grows" || fault == "shrinks")
            f.reader.afterRead = [&](const QByteArray& path) {
                if (path != rightPath || f.reader.reads[path].size() != 1) return;
                if (fault == "grows")
                    QVERIFY(QFile(f.right.path("f")).resize(kChunk + 20));
                else
                    QVERIFY(QFile(f.right.path("f")).resize(kChunk + 5));
            };
        if (fault == "error") f.reader.failingPath = rightPath;

        f.run(CompareMode::Binary);

        QCOMPARE(f.marker(0), QStringLiteral("!"));
        QVERIFY(f.reader.openPaths.isEmpty());
        QVERIFY(f.reportText().contains("\r1 Dateien konnten nicht gelesen werden.\r"));
        QVERIFY(!f.reportText().contains("identisch"));
    }

    // The last chunk of a file is read with one byte more, instead of asking for its length
    // afterwards: a file that grew after it was measured, before its only chunk was read,
    // still shows it; one that ends where it was measured gives its verdict.
    void fileThatGrewBeforeItsOnlyChunkWasRead_data() {
        QTest::addColumn<bool>("grows");
        QTest::addColumn<QString>("marker");
        QTest::newRow("grown") << true << "!";
        QTest::newRow("unchanged") << false << "=";
    }
    void fileThatGrewBeforeItsOnlyChunkWasRead() {
        QFETCH(bool, grows);
        ComparisonFixture f;
        f.left.addFile("f", filled(100));
        f.right.addFile("f", filled(100));
        f.addRow("f", "f");
        const QByteArray leftPath = f.left.nativeRoot() + "/f";
        // The left file is read first; the right one is open by then.
        f.reader.afterRead = [&](const QByteArray& path) {
            if (grows && path == leftPath) QVERIFY(QFile(f.right.path("f")).resize(101));
        };
        f.run(CompareMode::Binary);
        QTEST(f.marker(0), "marker");
        QCOMPARE(f.reader.reads[leftPath], QList<qint64>{100});
        QVERIFY(f.reader.openPaths.isEmpty());
    }

    // What is not a regular file is neither measured nor opened, and opening never blocks.
    // The reader keeps the folders of a run open; a folder replaced before the next run is
    // read anew there.
    void nextRunSeesAReplacedFolder() {
        ComparisonFixture f;
        f.left.addFile("sub/a.txt", "same");
        f.right.addFile("sub/a.txt", "same");
        f.addRow("sub/a.txt", "sub/a.txt");
        f.run(CompareMode::Binary);
        QCOMPARE(f.marker(0), QStringLiteral("="));

        QVERIFY(QDir(f.right.root()).rename("sub", "old"));
        f.right.addFile("sub/a.txt", "diff");
        f.run(CompareMode::Binary);
        QCOMPARE(f.marker(0), QStringLiteral("<>"));
    }

    void readerRefusesWhatIsNoRegularFile() {
        kestrama::testing::TempTree tree;
        tree.addDir("dir");
        const QByteArray fifo = tree.nativeRoot() + "/fifo";
        QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
        kestrama::PosixContentReader reader;
        for (const QByteArray& path :
             {fifo, tree.nativeRoot() + "/dir", tree.nativeRoot() + "/missing"}) {
            QCOMPARE(reader.fileLength(path), qint64(-1));
            QCOMPARE(reader.openForReading(path), kestrama::ContentReader::kNoFile);
        }
    }

    // Lengths beyond 32 bits, on sparse files: nothing reads gigabytes.
    void lengthsBeyondTwoGiB() {
        ComparisonFixture f;
        const qint64 big = 3LL << 30;
        const struct {
            const char* name;
            qint64 leftLength;
            qint64 rightLength;
            char rightFirst;
            const char* marker;
        } cases[] = {
            {"one byte shorter", big, big + 1, 'a', "<"},
            {"one byte longer", big + 1, big, 'a', ">"},
            {"four GiB plus five against five", (4LL << 30) + 5, 5, 'a', ">"},
            {"first chunk differs", big, big, 'b', "<>"},
        };
        for (const auto& c : cases) {
            makeSparse(f.left.path(c.name), c.leftLength, 'a');
            makeSparse(f.right.path(c.name), c.rightLength, c.rightFirst);
            f.addRow(c.name, c.name);
        }

        f.run(CompareMode::Binary);

        for (int row = 0; row < int(std::size(cases)); ++row)
            QVERIFY2(f.marker(row) == QLatin1String(cases[row].marker), cases[row].name);
        QCOMPARE(f.reader.opened.size(), 2);
        for (const QList<qint64>& sizes : f.reader.reads) QCOMPARE(sizes, QList<qint64>{kChunk});
    }

    // The run yields after every 8th row unless SpeedCheck is set, read anew for every row;
    // meanwhile the compare button is disabled and the progress shows i * 100 / N.
    void yieldsAfterEveryEighthRow_data() {
        QTest::addColumn<bool>("speedAtStart");
        QTest::addColumn<bool>("speedSetAtFirstYield");
        QTest::addColumn<int>("yields");
        QTest::newRow("yielding") << false << false << 3;
        QTest::newRow("SpeedCheck set") << true << false << 0;
        QTest::newRow("SpeedCheck set during a yield") << false << true << 1;
    }
    void yieldsAfterEveryEighthRow() {
        QFETCH(bool, speedAtStart);
        QFETCH(bool, speedSetAtFirstYield);
        QFETCH(int, yields);
        ComparisonFixture f;
        for (int i = 0; i < 25; ++i)
            f.addRow("n", "n", "2001.06.15 14:03:05", "2001.06.15 14:03:05");
        f.speed.checkValue = speedAtStart ? 1 : 0;
        f.yield.onYield = [&](int turn) {
            const int rowsDone = 8 * turn;
            QVERIFY(rowsDone < 25);
            QCOMPARE(f.marker(rowsDone - 1), QStringLiteral("="));
            QCOMPARE(f.marker(rowsDone), QStringLiteral("XX"));
            QCOMPARE(f.view.progressBarValue(), rowsDone * 100 / 25);
            QVERIFY(!f.view.compareButtonEnabled);
            QCOMPARE(f.view.panels[2], QStringLiteral("Status: Altersvergleich läuft ..."));
            if (speedSetAtFirstYield) f.speed.checkValue = true ? 1 : 0;
        };

        f.run(CompareMode::Age);

        QCOMPARE(f.yield.count, yields);
        QCOMPARE(f.marker(24), QStringLiteral("="));
        QVERIFY(f.view.compareButtonEnabled);
    }

    // When the program ends during a yield the run stops there and leaves the window idle.
    void stopsWhenTheProgramEnds() {
        ComparisonFixture f;
        for (int i = 0; i < 30; ++i)
            f.addRow("n", "n", "2001.06.15 14:03:05", "2001.06.15 14:03:05");
        f.yield.onYield = [&](int turn) {
            if (turn == 2) f.guard.requestStop();
        };

        f.run(CompareMode::Age);

        QCOMPARE(f.yield.count, 2);
        QCOMPARE(f.marker(15), QStringLiteral("="));
        QCOMPARE(f.marker(16), QStringLiteral("XX"));
        QVERIFY(f.prompter.asked.isEmpty());
        QVERIFY(f.view.compareButtonEnabled);
        QCOMPARE(f.view.progressBarValue(), 0);
        QVERIFY(!f.guard.isBusy());
    }

    // The views hear of the markers a range at a time, not row by row, and of every one of
    // them by the run's end, also when the program ends during the run.
    void viewsHearOfTheMarkersInRanges_data() {
        QTest::addColumn<int>("stopAtYield");  // 0: none
        QTest::addColumn<int>("rowsMarked");
        QTest::newRow("whole run") << 0 << 200;
        QTest::newRow("program ends") << 3 << 24;
    }
    void viewsHearOfTheMarkersInRanges() {
        QFETCH(int, stopAtYield);
        QFETCH(int, rowsMarked);
        ComparisonFixture f;
        for (int i = 0; i < 200; ++i)
            f.addRow("n", "n", "2001.06.15 14:03:05", "2001.06.15 14:03:05");
        QSignalSpy notices(&f.list, &QAbstractItemModel::dataChanged);
        f.yield.onYield = [&](int turn) {
            if (turn == stopAtYield) f.guard.requestStop();
        };

        f.run(CompareMode::Age);

        QVERIFY(notices.size() <= 4);  // far fewer than the yields, let alone the rows
        QList<bool> told(rowsMarked, false);
        for (const QList<QVariant>& notice : notices)
            for (int row = notice[0].toModelIndex().row(); row <= notice[1].toModelIndex().row();
                 ++row)
                if (row < rowsMarked) told[row] = true;
        QVERIFY(!told.contains(false));
        QCOMPARE(f.marker(rowsMarked - 1), QStringLiteral("="));
    }

    void refusedWhileAnotherRunIsBusy() {
        ComparisonFixture f;
        f.addRow("n", "");
        kestrama::RunGuard::Scope other(f.guard);

        f.run(CompareMode::Binary);

        QCOMPARE(f.marker(0), QStringLiteral("XX"));
        QVERIFY(f.prompter.asked.isEmpty());
        QCOMPARE(f.view.panels[2], QString());
        QVERIFY(f.guard.isBusy());
    }

    // The immediate start runs the mode that is selected, and only when SofortStartCheck is
    // not unchecked (the compare button: see the window's comparison tests).
    void startsInTheSelectedMode_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("marker");
        QTest::newRow("immediate, binary") << "immediate" << true << "?";
        QTest::newRow("immediate, age") << "immediate" << false << "? -->";
        QTest::newRow("immediate, unchecked") << "unchecked" << true << "XX";
    }
    void startsInTheSelectedMode() {
        QFETCH(QString, start);
        QFETCH(bool, binary);
        QFETCH(QString, marker);
        ComparisonFixture f;
        f.addRow("only left", "");
        f.settings.mode = binary ? CompareMode::Binary : CompareMode::Age;
        f.settings.immediateStart = start == "immediate" ? 1 : 0;

        kestrama::RunContext ctx = f.context();
        kestrama::startImmediateComparison(ctx);

        QCOMPARE(f.marker(0), marker);
        QCOMPARE(f.prompter.asked.size(), start == "unchecked" ? 0 : 1);
    }
};

KESTRAMA_REGISTER_TEST(ComparisonRunTest);
#include "test_comparison_run.moc"
