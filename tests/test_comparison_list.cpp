/*
 * Tests the comparison list model: cells and stamps that read back as written, read-only cells,
 * and a stable, case-folded sort in both directions. It also covers the rules of header clicks and
 * batched updates that reach attached views as grouped signals. Many rows carry their number in
 * the marker column, so that the marker column shows the order a sort leaves behind. A reference
 * order from std::stable_sort over the same keys checks the model's own sort on three thousand
 * generated rows.
 */
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <numeric>
#include <optional>
#include <random>

#include "list/column_click.h"
#include "list/comparison_list.h"
#include "platform/native_path.h"
#include "support/test_registry.h"

using kestrama::ComparisonList;
using kestrama::ListColumn;
using kestrama::Side;

namespace {

// What a view sees of column 1.
QStringList viewColumn(const ComparisonList& list) {
    // Reads through the Qt model interface, rowCount and data, which during a batch can still show
    // rows the list itself has already removed.
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts << list.data(list.index(row, 0), Qt::DisplayRole).toString();
    return texts;
}

// Reads through the list's own size and text, so it sees the rows as they are now, even inside a
// batch.
QStringList column(const ComparisonList& list, ListColumn c) {
    QStringList texts;
    for (int row = 0; row < list.size(); ++row) texts << list.text(row, c);
    return texts;
}

// If there are fewer markers than names, the remaining rows keep an unset marker.
void fill(ComparisonList& list, const QStringList& left, const QStringList& markers = {}) {
    for (int i = 0; i < left.size(); ++i) {
        list.appendRow(left[i].toUtf8());
        if (i < markers.size()) list.setText(i, ListColumn::Marker, markers[i]);
    }
}

// Thousands of names and stamps drawn from pieces that make sorting hard: long shared
// prefixes, lengths around multiples of eight, case variants, letters outside ASCII, bytes
// that are no UTF-8, names that are prefixes of others, repeats and empty texts. Each row's
// marker is its number, so that the order of equal rows shows.
void fillHardRows(ComparisonList& list) {
    // A name joins zero to five of these pieces, so the empty piece and repeated draws also yield
    // equal and empty names.
    const QByteArray pieces[] = {"",         "a",       "A",       "abcdefgh", "ABCDEFGH",
                                 "abcdefg",  "ordner/", "Ordner/", "ordner_",  "\xc3\xa4",
                                 "\xc3\x84", "\xff",    "z",       "_",        "0123456789"};
    const char* stamps[] = {"",
                            "2001.06.15 14:03:05",
                            "2001.06.15 14:03:59",
                            "2001.06.15 14:04:00",
                            "1999.12.31 23:59:59",
                            "2001.06.15",
                            "anders",
                            "2001.06.15 14:03:05 "};
    // The fixed seed makes every run build the same rows, so a failing order can be reproduced.
    std::mt19937 random(7);
    for (int row = 0; row < 3000; ++row) {
        QByteArray name;
        // random() % 6 gives 0 to 5 pieces; with 0 the name is empty.
        for (int n = int(random() % 6); n > 0; --n) name += pieces[random() % std::size(pieces)];
        list.appendRow(name);
        list.setText(row, ListColumn::Marker, QString::number(row));
        // random() % 8 reaches all eight stamps, including the empty one and those not in the
        // usual form.
        list.setText(row, ListColumn::LeftStamp, QString::fromLatin1(stamps[random() % 8]));
    }
}

// The rows' markers in the order a plain stable sort by the column's rule gives.
QStringList referenceOrder(const ComparisonList& list, ListColumn c, bool descending) {
    std::vector<QByteArray> folded, exact;
    for (int row = 0; row < list.size(); ++row) {
        // Names use their stored bytes; other columns use their text converted to Latin-1.
        exact.push_back(c == ListColumn::LeftName ? list.name(row, Side::Left)
                                                  : list.text(row, c).toLatin1());
        // The primary key for names is the display text, case-folded and back in UTF-8; other
        // columns compare by their exact bytes only.
        folded.push_back(c == ListColumn::LeftName
                             ? kestrama::displayName(exact.back()).toCaseFolded().toUtf8()
                             : exact.back());
    }
    std::vector<int> rows(std::size_t(list.size()));
    std::iota(rows.begin(), rows.end(), 0);
    // Sorting the row indices in their present order with a stable sort makes ties keep the order
    // the list has now.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        // Swapping the arguments reverses the order but leaves equal keys unordered both ways, so
        // the stable sort still keeps ties in their present order when descending.
        if (descending) std::swap(a, b);
        // Folded keys decide first and the exact bytes break ties: "B" and "b" fold alike, and
        // 0x42 < 0x62 puts "B" first in ascending order.
        if (folded[a] != folded[b]) return folded[a] < folded[b];
        return exact[a] < exact[b];
    });
    QStringList markers;
    for (int row : rows) markers << list.text(row, ListColumn::Marker);
    return markers;
}

}  // namespace

class ComparisonListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsAndRowOperations() {
        ComparisonList list;
        // Six columns, one of them the spare column that never holds text.
        QCOMPARE(list.columnCount(), 6);
        list.appendRow("a/b.txt");
        // Inserting at 0 moves "a/b.txt" to row 1, where the following writes expect it.
        list.insertRow(0, "first");
        list.setText(0, ListColumn::RightName, QStringLiteral("FIRST"));
        list.setText(0, ListColumn::LeftStamp, QStringLiteral("2001.03.05 21:07:04"));
        list.setText(1, ListColumn::Marker, QStringLiteral("XX"));
        QCOMPARE(column(list, ListColumn::LeftName), (QStringList{"first", "a/b.txt"}));
        QCOMPARE(list.text(0, ListColumn::RightName), QStringLiteral("FIRST"));
        QCOMPARE(list.text(0, ListColumn::LeftStamp), QStringLiteral("2001.03.05 21:07:04"));
        QCOMPARE(list.text(1, ListColumn::Marker), QStringLiteral("XX"));
        // Sub-items never set read as the empty text; the spare column never holds anything.
        QCOMPARE(list.text(1, ListColumn::RightStamp), QString());
        list.setText(1, ListColumn::Spare, QStringLiteral("x"));
        QCOMPARE(list.text(1, ListColumn::Spare), QString());

        // The lookup ignores case and gives the row index, or -1 when no row matches.
        QCOMPARE(list.findRowCaseInsensitive(QStringLiteral("A/B.TXT")), 1);
        QCOMPARE(list.findRowCaseInsensitive(QStringLiteral("missing")), -1);

        // After the removal, the marker is still with its row, now at index 0.
        list.removeRowAt(0);
        QCOMPARE(column(list, ListColumn::LeftName), QStringList{"a/b.txt"});
        QCOMPARE(list.text(0, ListColumn::Marker), QStringLiteral("XX"));
    }

    // Stamps are kept compactly; every text, usual form or not, reads back as written.
    void stampsReadBackAsWritten() {
        // Texts in the usual form, its extreme values and ones that break it: empty, cut short,
        // with a letter, and with a byte outside ASCII.
        const QStringList texts{"2001.03.05 21:07:04",
                                "0000.01.01 00:00:00",
                                "9999.12.31 23:59:59",
                                "",
                                "2001.06.15 14:0",
                                "2001.06.15 14:03:5x",
                                QString::fromLatin1("2001.06.15 14:0\xe9:00")};
        ComparisonList list;
        for (const QString& text : texts) {
            list.appendRow("r");
            list.setText(list.size() - 1, ListColumn::LeftStamp, text);
            // The left side is written as text and the right side through StampText, so both paths
            // must give the same text back.
            list.setStamp(list.size() - 1, Side::Right, kestrama::StampText::fromString(text));
        }
        QCOMPARE(column(list, ListColumn::LeftStamp), texts);
        QCOMPARE(column(list, ListColumn::RightStamp), texts);
    }

    void invalidUtf8NameKeepsItsBytes() {
        ComparisonList list;
        // The byte after "caf" is not valid UTF-8.
        const QByteArray native("caf\xe9.txt");
        list.appendRow(native);
        QCOMPARE(list.name(0, Side::Left), native);
        // The name keeps its exact bytes, while the displayed text shows a replacement character
        // in their place.
        QVERIFY(list.text(0, ListColumn::LeftName).contains(QChar::ReplacementCharacter));
    }

    void cellsAreReadOnly() {
        ComparisonList list;
        list.appendRow("a");
        QVERIFY(!(list.flags(list.index(0, 0)) & Qt::ItemIsEditable));
        // setData refuses the edit and returns false, even with a value that looks like a path.
        QVERIFY(!list.setData(list.index(0, 0), QStringLiteral("../x"), Qt::EditRole));
    }

    void sortIsCaseInsensitiveStableWithEmptyFirst() {
        ComparisonList list;
        // The markers record the input order: the two "b" rows are 1 and 6.
        fill(list, {"b", "B", "", "a", "C", "b"}, {"1", "2", "3", "4", "5", "6"});
        list.setAutoSort(true);
        // The empty name comes first. "B" precedes "b" by the exact-byte tie-break, and the two
        // "b" rows keep markers 1 then 6.
        QCOMPARE(column(list, ListColumn::LeftName), (QStringList{"", "a", "B", "b", "b", "C"}));
        // Stable: the two "b" rows keep their order.
        QCOMPARE(column(list, ListColumn::Marker), (QStringList{"3", "4", "2", "1", "6", "5"}));
    }

    void sortComparesWholeNamesPastSharedPrefixes() {
        // Names that agree in their first 16 or more bytes, a name that is a prefix of
        // another, case variants and letters outside ASCII (folded, in code point order).
        const QStringList names{"ordner_sehr_lang/unterordner/b.txt",
                                "abcdefghijklmnopq",
                                "Zebra.txt",
                                "äpfel.txt",
                                "ordner_sehr_lang/unterordner/a.txt",
                                "Äpfel.txt",
                                "abcdefghijklmnop",
                                "Ordner_sehr_lang/Unterordner/A.txt",
                                "apfel.txt"};
        // The shorter name comes before the one it is a prefix of. "Ordner" precedes "ordner" by
        // exact bytes. "Zebra" folds to "zebra", which comes before the folded "äpfel", because
        // U+00E4 lies above "z". "Äpfel" precedes "äpfel" because U+00C4 < U+00E4.
        const QStringList ascending{"abcdefghijklmnop",
                                    "abcdefghijklmnopq",
                                    "apfel.txt",
                                    "Ordner_sehr_lang/Unterordner/A.txt",
                                    "ordner_sehr_lang/unterordner/a.txt",
                                    "ordner_sehr_lang/unterordner/b.txt",
                                    "Zebra.txt",
                                    "Äpfel.txt",
                                    "äpfel.txt"};
        ComparisonList list;
        fill(list, names);
        list.setAutoSort(true);
        QCOMPARE(column(list, ListColumn::LeftName), ascending);
        // With auto sort on, a new direction re-sorts at once. The result is the exact reverse,
        // because no two names here are fully equal.
        list.setSortOrder(Qt::DescendingOrder);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(column(list, ListColumn::LeftName), descending);
    }

    void sortAgreesWithAPlainStableSort_data() {
        QTest::addColumn<ListColumn>("sortColumn");
        QTest::addColumn<bool>("descending");
        QTest::newRow("names ascending") << ListColumn::LeftName << false;
        QTest::newRow("names descending") << ListColumn::LeftName << true;
        QTest::newRow("stamps, some in another form, ascending") << ListColumn::LeftStamp << false;
        QTest::newRow("stamps, some in another form, descending") << ListColumn::LeftStamp << true;
    }
    void sortAgreesWithAPlainStableSort() {
        QFETCH(ListColumn, sortColumn);
        QFETCH(bool, descending);
        ComparisonList list;
        fillHardRows(list);
        // Sorted by the other column first, so that the rows no longer lie in the order
        // their names were stored, and equal keys keep that order.
        list.setSortColumn(sortColumn == ListColumn::LeftName ? ListColumn::LeftStamp
                                                              : ListColumn::LeftName);
        list.setAutoSort(true);
        // Switching auto sort off leaves the rows in the stamp or name order just applied. The
        // reference order is then computed from that order.
        list.setAutoSort(false);
        const QStringList expected = referenceOrder(list, sortColumn, descending);
        // The new column and direction take effect only once auto sort is switched on again.
        list.setSortColumn(sortColumn);
        list.setSortOrder(descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        list.setAutoSort(true);
        QCOMPARE(column(list, ListColumn::Marker), expected);
    }

    void stampsInTheUsualFormSortAsTheirTexts() {
        ComparisonList list;
        const QStringList stamps{"2001.06.15 14:03:05", "", "1999.12.31 23:59:59",
                                 "2001.06.15 14:03:05", "2001.06.15 14:03:04"};
        for (int row = 0; row < stamps.size(); ++row) {
            list.appendRow(QByteArray::number(row));
            list.setText(row, ListColumn::Marker, QString::number(row));
            list.setText(row, ListColumn::LeftStamp, stamps[row]);
        }
        list.setSortColumn(ListColumn::LeftStamp);
        list.setAutoSort(true);
        // The empty stamp sorts first, then 1999, then 14:03:04; the two 14:03:05 rows keep their
        // order, 0 then 3.
        QCOMPARE(column(list, ListColumn::Marker), (QStringList{"1", "2", "4", "0", "3"}));
    }

    void descendingSortKeepsEqualRowsInOrder() {
        ComparisonList list;
        fill(list, {"b", "a", "b", "c"}, {"1", "2", "3", "4"});
        const char* stamps[] = {"2001.01.01 10:00:00", "2001.01.01 09:00:00", "2001.01.01 10:00:00",
                                ""};
        for (int row = 0; row < 4; ++row)
            list.setText(row, ListColumn::LeftStamp, QString::fromLatin1(stamps[row]));
        list.setSortOrder(Qt::DescendingOrder);
        list.setAutoSort(true);
        // Descending by name: c(4), then the two "b" rows in their order, 1 and 3, then a(2).
        QCOMPARE(column(list, ListColumn::Marker), (QStringList{"4", "1", "3", "2"}));
        list.setSortColumn(ListColumn::LeftStamp);
        // Changing the column while auto sort is on re-sorts at once, still descending: the 10:00
        // rows 1 and 3 in order, then 09:00, then the empty stamp last.
        QCOMPARE(column(list, ListColumn::Marker), (QStringList{"1", "3", "2", "4"}));
    }

    void writingACellNeverMovesARow() {
        ComparisonList list;
        fill(list, {"a", "b", "c"});
        list.setSortColumn(ListColumn::Marker);
        list.setAutoSort(true);
        // "zz" and "aa" would move rows 0 and 2 under a marker sort, yet the order of the names
        // stays as it was.
        list.setText(0, ListColumn::Marker, QStringLiteral("zz"));
        list.setText(2, ListColumn::Marker, QStringLiteral("aa"));
        QCOMPARE(column(list, ListColumn::LeftName), (QStringList{"a", "b", "c"}));
    }

    void sortByMarkerGroupsRows() {
        ComparisonList list;
        fill(list, {"r1", "r2", "r3", "r4"}, {"=", "<--", "=", "-->"});
        list.setSortColumn(ListColumn::Marker);
        list.setAutoSort(true);
        // Markers compare by bytes: '-' (0x2D) < '<' (0x3C) < '=' (0x3D). The two "=" rows keep
        // their order, r1 before r3.
        QCOMPARE(column(list, ListColumn::Marker), (QStringList{"-->", "<--", "=", "="}));
        QCOMPARE(column(list, ListColumn::LeftName), (QStringList{"r4", "r2", "r1", "r3"}));
    }

    void sortingKeepsTheSelectedRow() {
        ComparisonList list;
        fill(list, {"c", "a", "b"});
        // The persistent index follows row "c" from position 0 to position 2 through the sort.
        QPersistentModelIndex selected = list.index(0, 0);
        list.setAutoSort(true);
        QCOMPARE(selected.row(), 2);
        QCOMPARE(list.text(selected.row(), ListColumn::LeftName), QStringLiteral("c"));
    }

    // Each case: header clicks, then the expected sort column, direction, auto sort and
    // LastSortColumn.
    void headerClicks_data() {
        QTest::addColumn<QList<ListColumn>>("clicks");
        QTest::addColumn<ListColumn>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("autoSort");
        QTest::addColumn<ListColumn>("last");
        constexpr ListColumn name = ListColumn::LeftName;
        constexpr ListColumn marker = ListColumn::Marker;
        constexpr ListColumn right = ListColumn::RightName;
        QTest::newRow("first click sorts ascending")
            << QList<ListColumn>{right} << right << false << true << right;
        QTest::newRow("second click on it descending")
            << QList<ListColumn>{right, right} << right << true << true << right;
        QTest::newRow("third click ascending again")
            << QList<ListColumn>{right, right, right} << right << false << true << right;
        // Two clicks on the name header make the order descending. The click on another header
        // keeps that direction while moving to the new column.
        QTest::newRow("other header keeps direction")
            << QList<ListColumn>{name, name, right} << right << true << true << right;
        QTest::newRow("first click on header 1 after start")
            << QList<ListColumn>{name} << name << false << true << name;
        QTest::newRow("header 2 groups by marker")
            << QList<ListColumn>{marker} << marker << false << true << marker;
    }

    void headerClicks() {
        QFETCH(QList<ListColumn>, clicks);
        ComparisonList list;
        std::optional<ListColumn> last;
        // last carries the previously clicked column from one call to the next, which is how a
        // repeated click is told apart from a new one.
        for (ListColumn n : clicks) kestrama::applyHeaderClick(list, last, n);
        QTEST(list.sortColumn(), "column");
        QTEST(list.sortOrder() == Qt::DescendingOrder, "descending");
        QTEST(list.autoSort(), "autoSort");
        QVERIFY(last.has_value());
        QTEST(*last, "last");
    }

    void reversingWithSortOffDoesNotSwitchItOn() {
        // A repeated click only reverses the direction; it never switches sorting on.
        ComparisonList list;
        fill(list, {"b", "a"});
        // Presetting last makes this click a repeat on an unsorted list.
        std::optional<ListColumn> last = ListColumn::LeftName;
        kestrama::applyHeaderClick(list, last, ListColumn::LeftName);
        QVERIFY(!list.autoSort());
        QCOMPARE(list.sortOrder(), Qt::DescendingOrder);
        // The rows stay in the order they were filled, because only the direction changed.
        QCOMPARE(column(list, ListColumn::LeftName), (QStringList{"b", "a"}));
    }

    void headerClickOnEmptyListIsFollowedByLaterRows() {
        ComparisonList list;
        std::optional<ListColumn> last;
        kestrama::applyHeaderClick(list, last, ListColumn::LeftName);
        // On an empty list, the first click sorts ascending and the second turns that into
        // descending.
        kestrama::applyHeaderClick(list, last, ListColumn::LeftName);
        // A fill switches sorting off, adds rows, and switches it on again.
        list.setAutoSort(false);
        fill(list, {"a", "c", "b"});
        list.setAutoSort(true);
        // The rows added later come out in descending order, as the two clicks set.
        QCOMPARE(column(list, ListColumn::LeftName), (QStringList{"c", "b", "a"}));
    }

    void batchedChangesReachTheViewOnce() {
        ComparisonList list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        list.beginBatch();
        for (int i = 0; i < 100; ++i) list.appendRow(QByteArray::number(i));
        QCOMPARE(list.size(), 100);
        // Inside a batch the list counts its new rows, but the views still see none.
        QCOMPARE(list.rowCount(), 0);
        list.endBatch();
        QCOMPARE(list.rowCount(), 100);
        // All 100 rows arrive in a single rowsInserted signal.
        QCOMPARE(inserted.count(), 1);

        // A later batch tells the views only of the rows that changed.
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.beginBatch();
        list.setText(40, ListColumn::Marker, "=");
        list.setText(42, ListColumn::Marker, "<>");
        list.appendRow("new");
        list.setText(100, ListColumn::Marker, "?");
        // One dataChanged signal spans rows 40 to 42, including the untouched row 41. The new row
        // 100 reaches the views as an insertion, which raises the view count to 101.
        list.publishChanges();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 40);
        QCOMPARE(changed[0][1].toModelIndex().row(), 42);
        QCOMPARE(list.rowCount(), 101);
        list.endBatch();
        // endBatch sends no second dataChanged, because publishChanges already sent everything.
        QCOMPARE(changed.count(), 1);
    }

    void batchedRemovalsReachTheViewWhenPublished() {
        ComparisonList list;
        fill(list, {"a", "b", "c", "d", "e"});
        const QPersistentModelIndex c = list.index(2, 0);
        const QPersistentModelIndex d = list.index(3, 0);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        list.beginBatch();
        // Removing from high to low positions in the list's own numbering leaves rows a and c.
        list.removeRowAt(4);
        list.removeRowAt(3);
        list.removeRowAt(1);
        // The list's own positions count the rows as they are; the views still see five
        // rows, the removed ones empty, each other row in its old place.
        QCOMPARE(column(list, ListColumn::LeftName), (QStringList{"a", "c"}));
        QCOMPARE(viewColumn(list), (QStringList{"a", "", "c", "", ""}));
        QCOMPARE(removed.count(), 0);

        list.publishChanges();
        QCOMPARE(viewColumn(list), (QStringList{"a", "c"}));
        QCOMPARE(removed.count(), 2);  // d and e as one run, then b
        // After publishing, the persistent index of c follows it to row 1, and the one for the
        // removed d is no longer valid.
        QCOMPARE(c.row(), 1);
        QVERIFY(!d.isValid());

        // Still inside the batch, a is removed and f is appended; endBatch publishes both, moving
        // c to row 0.
        list.removeRowAt(0);
        list.appendRow("f");
        list.endBatch();
        QCOMPARE(viewColumn(list), (QStringList{"c", "f"}));
        QCOMPARE(c.row(), 0);
    }
};

// Makes the test class known to the shared test runner.
KESTRAMA_REGISTER_TEST(ComparisonListTest);

#include "test_comparison_list.moc"
