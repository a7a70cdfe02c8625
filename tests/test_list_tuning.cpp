/*
 * Tests ComparisonList under its tuning settings: removals published in the middle of a batch, a
 * name store rebuilt by repeated right drops, and a large sort. ViewMirror keeps the row texts a
 * view would know, changed only through the model's signals, so a change the list leaves
 * unreported makes it differ from the list, while QAbstractItemModelTester checks the signals
 * themselves. randomName and stableSorted supply the names and the reference order the sort must
 * match, and dropFolder feeds a real folder to a run through takeDroppedFolder.
 */
#include <QAbstractItemModelTester>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "intake/folder_drop.h"
#include "list/comparison_list.h"
#include "support/run_fixture.h"
#include "support/test_registry.h"

using kestrama::ComparisonList;
using kestrama::ListColumn;
using kestrama::ListTuning;
using kestrama::Side;
using kestrama::testing::RunFixture;

namespace {

// What a view holds of the list: its rows' texts, updated only by the signals it hears. A
// change the list fails to report leaves it behind.
class ViewMirror : public QObject {
public:
    explicit ViewMirror(ComparisonList& list) : list_(list) {
        connect(&list, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // Inserted rows are read in ascending order, so each lands at its final
                    // position and later rows shift down.
                    for (int row = first; row <= last; ++row)
                        rows.insert(rows.begin() + row, read(row));
                });
        connect(&list, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    // The signal's range is inclusive, hence last + 1.
                    rows.erase(rows.begin() + first, rows.begin() + last + 1);
                });
        connect(&list, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    // Rereads every column of the changed rows, whatever columns the signal names.
                    for (int row = from.row(); row <= to.row(); ++row)
                        rows[std::size_t(row)] = read(row);
                });
        // A reset or layout change may reorder everything, so the whole mirror is read again.
        connect(&list, &QAbstractItemModel::modelReset, this, [this] { rereadAll(); });
        connect(&list, &QAbstractItemModel::layoutChanged, this, [this] { rereadAll(); });
        rereadAll();
    }

    QStringList read(int viewRow) const {
        QStringList cells;
        for (int column = 0; column < kestrama::kListColumnCount; ++column)
            cells << list_.data(list_.index(viewRow, column), Qt::DisplayRole).toString();
        return cells;
    }

    std::vector<QStringList> rows;

private:
    void rereadAll() {
        rows.clear();
        for (int row = 0; row < list_.rowCount(); ++row) rows.push_back(read(row));
    }
    ComparisonList& list_;
};

// Six texts (left name, marker, right name and three empty columns), so it equals what read()
// returns for such a row.
QStringList rowTexts(const QString& left, const QString& marker, const QString& right) {
    return {left, marker, right, QString(), QString(), QString()};
}

// Names for the sort: mixed letter case, shared prefixes longer than the sort's chunks,
// umlauts and letters outside the Basic Multilingual Plane, duplicates in other spellings.
QByteArray randomName(QRandomGenerator& random) {
    static const char* const stems[] = {
        "bild",  "Bild",  "BILD",  "Ärger", "ärger",
        "zebra", "Zebra", "𝔄lpha", "alpha", "ober/unter/sehr-langer-ordner"};
    static const char* const tails[] = {"", ".txt", ".TXT", "-ß", "-SS", "_1", "_01", "ü"};
    // About one name in 50 is empty.
    if (random.bounded(50) == 0) return {};
    QByteArray name = stems[random.bounded(int(std::size(stems)))];
    // For example the stem "zebra", the number 17 and the tail ".txt" give "zebra17.txt".
    name += QByteArray::number(random.bounded(200));
    name += tails[random.bounded(int(std::size(tails)))];
    return name;
}

// The list's order: case-folded text in code point order (UTF-8 bytes are in that order),
// then the exact text, then the previous order.
std::vector<QString> stableSorted(const std::vector<QByteArray>& names, bool descending) {
    std::vector<QByteArray> folded(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        folded[i] = QString::fromUtf8(names[i]).toCaseFolded().toUtf8();
    std::vector<std::size_t> order(names.size());
    // The order starts as 0 to n-1, so stable_sort keeps the input order of names equal in both
    // keys.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        int c = folded[a].compare(folded[b]);
        // Ties after folding go by raw bytes: "Bild3" precedes "bild3" ascending, since 'B' is
        // 0x42 and 'b' 0x62; descending flips that pair, but exact duplicates keep their input
        // order.
        if (c == 0) c = names[a].compare(names[b]);
        return descending ? c > 0 : c < 0;
    });
    std::vector<QString> shown;
    shown.reserve(order.size());
    for (std::size_t i : order) shown.push_back(QString::fromUtf8(names[i]));
    return shown;
}

void dropFolder(RunFixture& run, const QString& folder, kestrama::Side side) {
    kestrama::RunContext ctx = run.context();
    // encodeName gives the folder's local 8-bit path; each call drops one folder on the given
    // side.
    kestrama::takeDroppedFolder(ctx, {QFile::encodeName(folder)}, side);
}

}  // namespace

class ListTuningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Removals, appends and writes in a batch that publishes itself every few removals: what
    // a view has heard must always match the list, and at the end a plain list of rows.
    void forcedPublicationsKeepTheViewsRight() {
        ComparisonList list;
        ListTuning tuning;
        // At most three removals may stay hidden in a batch before the list publishes them on its
        // own.
        tuning.maxHiddenRemovals = 3;
        list.setTuning(tuning);
        std::vector<QStringList> expected;
        for (int row = 0; row < 40; ++row) {
            const QString name = QStringLiteral("start-%1").arg(row);
            list.appendRow(name.toUtf8());
            expected.push_back(rowTexts(name, QString(), QString()));
        }
        // Created after the 40 starting rows, so the tester and the mirror both begin from them.
        const QAbstractItemModelTester tester(
            &list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ViewMirror view(list);
        int publications = 0;
        connect(&list, &QAbstractItemModel::rowsRemoved, this, [&] {
            if (list.inBatch()) ++publications;
            // Every row the views know outside the hidden ones reads as the list's own.
            QCOMPARE(list.rowCount(), int(view.rows.size()));
        });

        QRandomGenerator random(13);
        list.beginBatch();
        for (int step = 0; step < 2000; ++step) {
            const int size = list.size();
            // Kind 0 removes, kind 1 appends, kind 2 rewrites the marker and right name; an empty
            // list always appends.
            const int kind = int(random.bounded(3));
            if (kind == 0 && size > 0) {
                const int row = int(random.bounded(size));
                list.removeRowAt(row);
                expected.erase(expected.begin() + row);
            } else if (kind == 1 || size == 0) {
                const QString name = QStringLiteral("new-%1").arg(step);
                list.appendRow(name.toUtf8());
                expected.push_back(rowTexts(name, QString(), QString()));
            } else {
                const int row = int(random.bounded(size));
                const QString marker = QString::number(step % 7);
                const QString right = QStringLiteral("right-%1").arg(step);
                list.setText(row, ListColumn::Marker, marker);
                list.setName(row, Side::Right, right.toUtf8());
                expected[std::size_t(row)][1] = marker;
                expected[std::size_t(row)][2] = right;
            }
            // Explicit publications happen only at steps 499, 999, 1499 and 1999.
            if (step % 500 == 499) list.publishChanges();
        }
        list.endBatch();

        // With only four explicit publications, more than 50 removal reports inside the batch show
        // the list published hidden removals on its own; about a third of the 2000 steps remove a
        // row.
        QVERIFY(publications > 50);
        QCOMPARE(list.size(), int(expected.size()));
        for (std::size_t row = 0; row < expected.size(); ++row) {
            QCOMPARE(view.rows[row], expected[row]);
            // view.rows checks what the signals reported; read checks the list directly.
            QCOMPARE(view.read(int(row)), expected[row]);
        }
    }

    // Right drops again and again until the name store is rebuilt: every name stays whole.
    void repeatedRightDropsCompactTheNames() {
        RunFixture run;
        ListTuning tuning;
        // No slack is allowed, so the waste left by repeated right drops can trigger a rebuild
        // within the eight drops.
        tuning.compactionSlack = 0;
        run.list.setTuning(tuning);
        std::set<QString> leftNames, rightNames;
        for (int i = 0; i < 60; ++i) {
            // i % 4 spreads the shared files over four folders, e.g. i = 5 gives
            // "ordner-1/beide-5.txt"; each right drop also brings 60 right-only files.
            const QString both = QStringLiteral("ordner-%1/beide-%2.txt").arg(i % 4).arg(i);
            const QString rightOnly = QStringLiteral("rechts/nur-%1.txt").arg(i);
            run.left.addFile(both);
            run.right.addFile(both);
            run.right.addFile(rightOnly);
            leftNames.insert(both);
            rightNames.insert(both);
            rightNames.insert(rightOnly);
        }
        dropFolder(run, run.left.root(), kestrama::Side::Left);

        int rebuilds = 0;
        for (int drop = 0; drop < 8; ++drop) {
            // Remembers where the last row's left leaf text lies; if it lies elsewhere after the
            // drop, the names were moved by a rebuild.
            const char* before = run.list.nameView(run.list.size() - 1, Side::Left).leaf().data();
            dropFolder(run, run.right.root(), kestrama::Side::Right);
            if (run.list.nameView(run.list.size() - 1, Side::Left).leaf().data() != before)
                ++rebuilds;

            std::set<QString> shownLeft, shownRight;
            for (int row = 0; row < run.list.size(); ++row) {
                const QString left = run.list.text(row, ListColumn::LeftName);
                const QString right = run.list.text(row, ListColumn::RightName);
                // Each name may appear only once per side, and a row holding both shows the same
                // name on each.
                if (!left.isEmpty()) QVERIFY(shownLeft.insert(left).second);
                if (!right.isEmpty()) QVERIFY(shownRight.insert(right).second);
                if (!left.isEmpty() && !right.isEmpty()) QCOMPARE(right, left);
            }
            QCOMPARE(shownLeft, leftNames);
            QCOMPARE(shownRight, rightNames);
        }
        QVERIFY(rebuilds > 0);
        // No question was put to the user during any drop.
        QVERIFY(run.prompter.asked.isEmpty());
    }

    // A shuffled list of 100,000 names (enough for a sort on two threads) sorts as a stable
    // sort of the shown names does.
    void largeShuffledSortMatchesStableSort_data() {
        QTest::addColumn<bool>("descending");
        QTest::newRow("ascending") << false;
        QTest::newRow("descending") << true;
    }
    void largeShuffledSortMatchesStableSort() {
        QFETCH(bool, descending);
        ComparisonList list;
        QRandomGenerator random(2024);
        for (int row = 0; row < 100000; ++row) {
            list.appendRow(randomName(random));
            list.setText(row, ListColumn::Marker, QString::number(random.bounded(5)));
        }
        // A sort by marker shuffles the rows against the order their names are stored in.
        list.setSortOrder(descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        list.setSortColumn(ListColumn::Marker);
        list.setAutoSort(true);
        std::vector<QByteArray> names;
        names.reserve(std::size_t(list.size()));
        // Names in marker-sorted order, the previous order that the reference's last tie rule
        // keeps.
        for (int row = 0; row < list.size(); ++row) names.push_back(list.name(row, Side::Left));

        // With auto-sort on, changing the column sorts the rows again by left name; empty names
        // then come first when ascending.
        list.setSortColumn(ListColumn::LeftName);

        const std::vector<QString> expected = stableSorted(names, descending);
        // Reports the first row that differs, with both texts, and stops there.
        for (int row = 0; row < list.size(); ++row)
            if (list.text(row, ListColumn::LeftName) != expected[std::size_t(row)])
                QFAIL(qPrintable(
                    QStringLiteral("row %1: %2 instead of %3")
                        .arg(row)
                        .arg(list.text(row, ListColumn::LeftName), expected[std::size_t(row)])));
    }
};

KESTRAMA_REGISTER_TEST(ListTuningTest);

#include "test_list_tuning.moc"
