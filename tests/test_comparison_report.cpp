/*
 * Checks the summary text built from comparison counts in both modes, the minute-level ordering of
 * timestamps held as text or in packed form, and how a binary run ends: the yes/no box, the
 * clipboard, the status panel and the progress bar. Each `_data` function fills a table that its
 * same-named test reads row by row through QFETCH. The helpers in the anonymous namespace build
 * the expected report layout and the outcome values. Every test makes its own fixture, so no state
 * carries over between rows.
 */
#include <QTest>
#include <vector>

#include "comparison/comparison_report.h"
#include "comparison/stamp_comparison.h"
#include "support/comparison_fixture.h"
#include "support/test_registry.h"

using kestrama::CompareMode;
using kestrama::ComparisonOutcome;
using kestrama::MessageAnswer;
using kestrama::testing::ComparisonFixture;

// Registering the type lets QTest::addColumn and QFETCH carry ComparisonOutcome values in the data
// table.
Q_DECLARE_METATYPE(ComparisonOutcome)

namespace {

// Sixty underscores mark off the body above and below.
const QString kUnderline(60, u'_');
const QString kQuestion = "Möchten Sie die Vergleichsliste jetzt in die Zwischenablage kopieren?";

// Expected report layout: title, underline, empty line, body lines, underline, empty line,
// question, joined with '\r'. A one-line body gives seven parts and six separators.
QString report(const QString& title, const QStringList& body) {
    return (QStringList{title, kUnderline, ""} + body + QStringList{kUnderline, "", kQuestion})
        .join(u'\r');
}

// The mode is not set here, so these rows rely on the default mode of ComparisonOutcome.
ComparisonOutcome binaryOutcome(qint32 n, qint32 orphans, qint32 unreadable, qint32 length,
                                qint32 content, qint32 identical) {
    ComparisonOutcome o;
    o.rowCount = n;
    o.orphans = orphans;
    o.unreadable = unreadable;
    o.lengthDiffers = length;
    o.sameSizeDiffers = content;
    o.identical = identical;
    return o;
}

// Sets CompareMode::Age explicitly, which selects the age title and the age count lines.
ComparisonOutcome ageOutcome(qint32 n, qint32 orphans, qint32 differ, qint32 same) {
    ComparisonOutcome o;
    o.mode = CompareMode::Age;
    o.rowCount = n;
    o.orphans = orphans;
    o.ageDiffers = differ;
    o.sameAge = same;
    return o;
}

}  // namespace

class ComparisonReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines for zero counts are left out. The "same" line stands alone when nothing differs, also
    // for an empty list. Shown lines keep a fixed order: orphans, unreadable, length, same size
    // but different, identical. In "binary, mixed", 13 = 2 + 1 + 10 gives three lines.
    void reportText_data() {
        QTest::addColumn<ComparisonOutcome>("outcome");
        QTest::addColumn<QString>("text");
        const QString binaryTitle = "Ergebnis des Binärvergleichs von %1 Dateien:";
        const QString ageTitle = "Ergebnis des Versionsvergleichs von %1 Dateien:";
        const QString same = "Beide Verzeichnisse sind vollkommen identisch!";

        QTest::newRow("binary, empty list")
            << binaryOutcome(0, 0, 0, 0, 0, 0) << report(binaryTitle.arg(0), {same});
        QTest::newRow("binary, all identical")
            << binaryOutcome(5, 0, 0, 0, 0, 5) << report(binaryTitle.arg(5), {same});
        QTest::newRow("binary, one orphan")
            << binaryOutcome(1, 1, 0, 0, 0, 0)
            << report(binaryTitle.arg(1), {"1 Dateien sind verwaist."});
        QTest::newRow("binary, mixed")
            << binaryOutcome(13, 2, 0, 1, 0, 10)
            << report(binaryTitle.arg(13),
                      {"2 Dateien sind verwaist.", "1 Dateien haben eine unterschiedliche Länge.",
                       "10 Dateien sind absolut identisch."});
        QTest::newRow("binary, unreadable after orphans")
            << binaryOutcome(6, 1, 2, 0, 3, 0)
            << report(binaryTitle.arg(6),
                      {"1 Dateien sind verwaist.", "2 Dateien konnten nicht gelesen werden.",
                       "3 Dateien sind zwar gleich groß, aber nicht identisch."});
        QTest::newRow("age, empty list")
            << ageOutcome(0, 0, 0, 0) << report(ageTitle.arg(0), {same});
        QTest::newRow("age, all same age")
            << ageOutcome(4, 0, 0, 4) << report(ageTitle.arg(4), {same});
        QTest::newRow("age, one orphan")
            << ageOutcome(1, 1, 0, 0) << report(ageTitle.arg(1), {"1 Dateien sind verwaist."});
        QTest::newRow("age, mixed")
            << ageOutcome(7, 0, 3, 4)
            << report(ageTitle.arg(7), {"3 Dateien haben ein unterschiedliches Alter.",
                                        "4 Dateien haben ein gleiches Alter."});
    }
    void reportText() {
        QFETCH(ComparisonOutcome, outcome);
        QFETCH(QString, text);
        // Exact comparison, so separators, the underline length and the punctuation all count.
        QCOMPARE(kestrama::reportText(outcome), text);
    }

    // The order of two timestamps is exactly the order of their first 16 characters, also
    // when compared as the list keeps them: packed, or in the pool when of another form.
    void stampOrderIsTextOrder() {
        // Besides well-formed stamps, the list has truncated, empty, wrongly separated, non-digit
        // and non-ASCII entries. These exercise the pool path and the comparison of stamps shorter
        // than 16 characters.
        const QStringList texts = {"2001.06.15 14:03:05",
                                   "2001.06.15 14:03:59",
                                   "2001.06.15 14:04:00",
                                   "2001.06.15 14:0",
                                   "2001.06.15 14:03",
                                   "",
                                   "2023.10.29 02:30:00",
                                   "2023.10.29 02:10:00",
                                   "1999.12.31 23:59:59",
                                   "2000.01.01 00:00:00",
                                   "2001.06.15-14:03:05",
                                   "2001.06.15 14:03:5x",
                                   QString::fromLatin1("2001.06.15 14:0\xe9")};
        std::vector<kestrama::StampText> pool;
        // An empty stamp packs to 0. A stamp numberOf cannot encode (it returns 0) is stored in
        // the pool and packed as kPoolFlag ORed with its index. The first such stamp becomes
        // kPoolFlag | 0.
        const auto pack = [&](const QString& text) {
            const kestrama::StampText stamp = kestrama::StampText::fromString(text);
            kestrama::PackedStamp packed;
            quint64 number = stamp.isEmpty() ? 0 : kestrama::PackedStamp::numberOf(stamp);
            if (!stamp.isEmpty() && number == 0) {
                number = kestrama::PackedStamp::kPoolFlag | pool.size();
                pool.push_back(stamp);
            }
            packed.setValue(number);
            return packed;
        };
        // Reverses pack: 0 gives an empty stamp, a flagged value indexes the pool, and any other
        // value is decoded by PackedStamp.
        const auto textOf = [&](kestrama::PackedStamp packed) {
            const quint64 v = packed.value();
            if (v == 0) return kestrama::StampText();
            if (v & kestrama::PackedStamp::kPoolFlag)
                return pool[std::size_t(v & ~kestrama::PackedStamp::kPoolFlag)];
            return kestrama::PackedStamp::textOf(v);
        };
        // Only the sign of a comparison is specified, not its magnitude.
        const auto sameSign = [](int x, int y) { return (x < 0) == (y < 0) && (x > 0) == (y > 0); };
        for (const QString& a : texts) {
            for (const QString& b : texts) {
                // Sixteen characters reach the minute ("2001.06.15 14:03"), so "14:03:05" and
                // "14:03:59" must compare equal.
                const int expected = QString::compare(a.left(16), b.left(16));
                const int order = kestrama::compareStampsToMinute(
                    kestrama::StampText::fromString(a), kestrama::StampText::fromString(b));
                QVERIFY2(sameSign(order, expected), qPrintable(a + " / " + b));
                const int packedOrder = kestrama::compareStampsToMinute(pack(a), pack(b), textOf);
                QVERIFY2(sameSign(packedOrder, expected), qPrintable("packed " + a + " / " + b));
            }
        }
    }

    // The box, the clipboard text and the end state of the window.
    void boxAndClipboard_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QList<int>>("progress");
        // Yes copies tab-separated rows ending in "\r\n", with "?" for a one-sided row and "=" for
        // equal files. The bar then runs to 100 a second time before resetting to 0.
        QTest::newRow("yes") << MessageAnswer::Yes << true
                             << "links\t?\t\r\n\t?\trechts\r\nbeide\t=\tbeide\r\n"
                             << "Status: Fertig." << QList<int>{33, 66, 100, 33, 66, 100, 0};
        // With No, the clipboard keeps its seeded text and the status names the finished binary
        // comparison.
        QTest::newRow("no") << MessageAnswer::No << true << "unverändert"
                            << "Status: Binärvergleich fertig!" << QList<int>{33, 66, 100, 0};
        // With no rows, Yes leaves an empty clipboard and the bar never moves.
        QTest::newRow("yes, empty list") << MessageAnswer::Yes << false << ""
                                         << "Status: Fertig." << QList<int>{};
    }
    void boxAndClipboard() {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, rows);
        QFETCH(QString, clipboard);
        QFETCH(QString, status);
        QFETCH(QList<int>, progress);
        ComparisonFixture f;
        // Three rows: a file only on the left, one only on the right, and one present on both
        // sides with the same contents.
        if (rows) {
            f.left.addFile("links");
            f.right.addFile("rechts");
            f.left.addFile("beide", "x");
            f.right.addFile("beide", "x");
            f.addRow("links", "");
            f.addRow("", "rechts");
            f.addRow("beide", "beide");
        }
        // Seeding the clipboard shows whether the run overwrote it.
        f.clipboard.texts << "unverändert";
        // The scripted prompter returns this answer to the single box the run is expected to show.
        f.prompter.script({answer});

        f.run(CompareMode::Binary);

        QCOMPARE(f.prompter.asked.size(), 1);
        const kestrama::MessageRequest& box = f.prompter.asked.first();
        QCOMPARE(box.buttons, kestrama::MessageButtons::YesNo);
        QCOMPARE(box.icon, kestrama::MessageIcon::Information);
        // Index 0 makes the first button of the yes/no pair the default.
        QCOMPARE(box.defaultButton, 0);
        QCOMPARE(box.title, QStringLiteral("Kestrama"));
        QCOMPARE(f.clipboard.text(), clipboard);
        QCOMPARE(f.view.panels[2], status);
        // The bar shows a value when its whole-number part changes.
        QList<int> shown;
        // Keeps a value only when its whole-number part differs from the last kept one, starting
        // from 0. So 33.3, 33.3, 66.7, 0.0 gives 33, 66, 0, and an initial 0 is never recorded.
        for (const double percent : f.view.progress)
            if (int(percent) != (shown.isEmpty() ? 0 : shown.last())) shown << int(percent);
        QCOMPARE(shown, progress);
        // The compare button must be enabled again however the box was answered.
        QVERIFY(f.view.compareButtonEnabled);
    }
};

// Adds the class to the registry that runs the test suite.
KESTRAMA_REGISTER_TEST(ComparisonReportTest);
#include "test_comparison_report.moc"
