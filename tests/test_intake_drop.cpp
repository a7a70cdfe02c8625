/*
 * Checks what happens when folders are dropped on the main window's comparison list: which side a
 * drop fills (x measured against the first header column), how a right drop merges rows by
 * relative path, the busy state and progress while the list fills, filtering, pairing of names
 * that differ in letter case, names that are not UTF-8, refusals, and stopping when the program
 * ends. Each test slot builds a fresh window fixture whose directory lister is an intercepting
 * lister. That lister can mark folders unreadable, script a folder's listing order and answer as a
 * file system that folds case. The fixture's yield hook counts turns and can run a callback at
 * each one, to watch or interrupt a drop halfway. Its prompter records message boxes instead of
 * showing them, and Snapshot captures everything a refused or ignored drop must leave unchanged.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <set>

#include "intake/scan_dir.h"
#include "support/controls.h"
#include "support/drop_events.h"
#include "support/intercepting_lister.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::Side;
using kestrama::testing::TempTree;
using kestrama::testing::urlData;

namespace {

// kLeftX lies inside the first column, which is 252 pixels wide in the fixture, and kRightX lies
// beyond it, so the two land on the left and the right side.
constexpr int kLeftX = 10;
constexpr int kRightX = 300;

// One row as (left name, right name) in native bytes.
using RowPair = std::pair<QByteArray, QByteArray>;

}  // namespace

class FolderDropTest : public QObject {
    Q_OBJECT

private:
    kestrama::testing::WindowFixture w_;
    // Lives as long as the test object, which QtTest reuses for every slot, so init must reset its
    // state each time.
    kestrama::testing::InterceptingLister lister_;

    template <typename T>
    T* child(const char* name) {
        return kestrama::testing::control<T>(w_.form.get(), name);
    }
    QTableView* view() { return child<QTableView>("Liste"); }
    QPushButton* compareButton() { return kestrama::testing::compareButton(w_.form.get()); }
    QString panel(int n) { return kestrama::testing::panelText(w_.form.get(), n); }
    int progress() { return child<QProgressBar>("Pbar")->value(); }
    kestrama::ComparisonList& list() { return w_.form->list(); }

    // Returns the action the list accepted; a drag proposes a copy unless told otherwise.
    Qt::DropAction drop(const QMimeData& data, int x, Qt::DropAction proposed = Qt::CopyAction) {
        return kestrama::testing::dropOn(view()->viewport(), data, x, proposed);
    }
    // The accepted action is ignored here; tests that care about it call drop directly.
    void dropFolder(const QByteArray& path, int x) { drop(*urlData({path}), x); }

    // A set makes the comparison independent of row order, but equal pairs collapse, so several
    // fully empty rows count as one.
    std::set<RowPair> rowPairs() {
        std::set<RowPair> rows;
        for (int r = 0; r < list().size(); ++r)
            rows.insert({list().name(r, Side::Left), list().name(r, Side::Right)});
        return rows;
    }
    // Returns the first matching row, or -1; callers pass the result on to list() without checking
    // it.
    int rowOfLeft(const QByteArray& name) {
        for (int r = 0; r < list().size(); ++r)
            if (list().name(r, Side::Left) == name) return r;
        return -1;
    }
    int rowOfRight(const QByteArray& name) {
        for (int r = 0; r < list().size(); ++r)
            if (list().name(r, Side::Right) == name) return r;
        return -1;
    }
    // Local time in the form the list's stamp columns show, for example "2001.03.05 21:07:04".
    static QString stamp(const QDateTime& time) {
        return time.toLocalTime().toString("yyyy.MM.dd HH:mm:ss");
    }

    // What a refused or ignored drop must leave as it was.
    struct Snapshot {
        std::set<RowPair> rows;
        QStringList headers;
        QByteArray left, right;
        QString panel1, panel2;
        int progress;
        bool compareEnabled;
        // Memberwise comparison of every field, so a drop that changes any one of them breaks
        // equality.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        QStringList headers;
        // One header text for each column in kListColumns, in that order.
        for (ListColumn c : kestrama::kListColumns) headers << list().headerText(c);
        return {rowPairs(),
                headers,
                w_.form->roots().root(Side::Left),
                w_.form->roots().root(Side::Right),
                panel(1),
                panel(2),
                progress(),
                compareButton()->isEnabled()};
    }

    // A busy drop shows all of this; an ended one none of it.
    void verifyIdle() {
        // Each check is the reverse of what busyStateAndProgressDuringADrop sees at every yield
        // turn.
        QVERIFY(w_.form->cursor().shape() != Qt::WaitCursor);
        QVERIFY(list().autoSort());
        QCOMPARE(progress(), 0);
        QVERIFY(compareButton()->isEnabled());
        QVERIFY(!w_.form->runGuard().isBusy());
    }

private Q_SLOTS:
    void init() {
        // Folders marked unreadable, scripted listings and case folding from a previous slot would
        // otherwise leak into this one.
        lister_.unreadable.clear();
        lister_.scripted.clear();
        lister_.foldsCase = false;
        // Has to be set before w_.init(), which builds the form that uses this lister.
        w_.directories = &lister_;
        w_.init();
    }
    void cleanup() { w_.cleanup(); }

    void leftDropFillsTheList() {
        TempTree tree;
        const QDateTime time(QDate(2001, 3, 5), QTime(21, 7, 4));
        tree.addFile("b.txt", "x", time);
        tree.addFile("Sub/a.txt", "x", time.addSecs(61));
        tree.addFile(".hidden");
        // The stale row must be gone afterwards: a left drop replaces every existing row rather
        // than adding to them.
        list().appendRow("stale");
        dropFolder(tree.nativeRoot(), kLeftX);

        // The root is stored and shown with a trailing '/'.
        const QByteArray root = tree.nativeRoot() + '/';
        QCOMPARE(w_.form->roots().root(Side::Left), root);
        QCOMPARE(list().headerText(ListColumn::LeftName), QString::fromUtf8(root));
        // The right header keeps its placeholder text while no right folder has been dropped.
        QCOMPARE(list().headerText(ListColumn::RightName), QStringLiteral("Zweiter Ordner"));
        // The file whose name starts with '.' gets no row, and a file in a subfolder is listed by
        // its path relative to the root.
        QCOMPARE(rowPairs(), (std::set<RowPair>{{"b.txt", ""}, {"Sub/a.txt", ""}}));
        const int b = rowOfLeft("b.txt");
        QCOMPARE(list().text(b, ListColumn::LeftStamp), stamp(time));
        QCOMPARE(list().text(rowOfLeft("Sub/a.txt"), ListColumn::LeftStamp),
                 stamp(time.addSecs(61)));
        for (ListColumn empty :
             {ListColumn::Marker, ListColumn::RightName, ListColumn::Spare, ListColumn::RightStamp})
            QCOMPARE(list().text(b, empty), QString());
        // The first panel shows the number of rows, in singular only for exactly one.
        QCOMPARE(panel(1), QStringLiteral("2 Dateien"));
        QCOMPARE(panel(2), QStringLiteral("Status: Eintragung der Dateien abgeschlossen."));
        // The view's model must report the new rows as well, not just the list behind it.
        QCOMPARE(view()->model()->rowCount(), 2);  // the view has heard of the rows
        QVERIFY(w_.prompter.asked.isEmpty());
        verifyIdle();
    }

    void busyStateAndProgressDuringADrop() {
        TempTree tree;
        for (int i = 0; i < 130; ++i) tree.addFile(QStringLiteral("f%1").arg(i));
        QSignalSpy progressValues(child<QProgressBar>("Pbar"), &QProgressBar::valueChanged);
        QStringList seen;
        // Runs at every yield turn while the drop is still in progress, with the turn number
        // counted from 1.
        w_.yield.onYield = [&](int turn) {
            QCOMPARE(w_.form->cursor().shape(), Qt::WaitCursor);
            QVERIFY(!compareButton()->isEnabled());
            QVERIFY(!list().autoSort());
            QVERIFY(w_.form->runGuard().isBusy());
            seen << QStringLiteral("%1 %2 [%3]").arg(turn).arg(progress()).arg(panel(2));
        };
        // With 130 files the entry turns come after the 64th and 128th entries, so three turns in
        // all; the progress values 25, 74 and 99 are the ones recorded at those turns.
        dropFolder(tree.nativeRoot(), kLeftX);
        // One turn for the folder during the scan, then one after every 64th entry.
        QCOMPARE(seen,
                 QStringList(
                     {"1 25 [Status: Aufstellung der Dateien im betr. Verzeichnis läuft ...]",
                      "2 74 [Status: Eintragung der Dateien in die Vergleichsliste läuft ...]",
                      "3 99 [Status: Eintragung der Dateien in die Vergleichsliste läuft ...]"}));
        // The last change resets the bar to 0 once the fill has ended.
        QCOMPARE(progressValues.last().first().toInt(), 0);
        QCOMPARE(panel(1), QStringLiteral("130 Dateien"));
        verifyIdle();
    }

    void oneFileFolderProgressAndCount() {
        TempTree tree;
        tree.addFile("only");
        QSignalSpy progressValues(child<QProgressBar>("Pbar"), &QProgressBar::valueChanged);
        dropFolder(tree.nativeRoot(), kLeftX);
        QList<int> values;
        for (const QList<QVariant>& v : progressValues) values << v.first().toInt();
        // For a single file the bar steps through 25, 50 and 100 before it is reset to 0.
        QCOMPARE(values, QList<int>({25, 50, 100, 0}));
        QCOMPARE(panel(1), QStringLiteral("1 Datei"));

        TempTree empty;
        // A drop of an empty folder still succeeds: no rows, and the plural text for zero.
        dropFolder(empty.nativeRoot(), kLeftX);
        QCOMPARE(list().size(), 0);
        QCOMPARE(panel(1), QStringLiteral("0 Dateien"));
        verifyIdle();
    }

    void sideChosenByTheFirstHeaderWidth_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("left");
        // At 251 the point is on the last pixel of the 252-wide first column; at 252 it is the
        // first pixel past it, so a point counts as left only when x is less than the section
        // width.
        QTest::newRow("width - 1") << 251 << true;
        QTest::newRow("width") << 252 << false;
        QTest::newRow("on column 2") << 260 << false;
    }

    void sideChosenByTheFirstHeaderWidth() {
        QFETCH(int, x);
        QFETCH(bool, left);
        // Every row above relies on this fixture width.
        QCOMPARE(view()->horizontalHeader()->sectionSize(0), 252);
        TempTree tree;
        tree.addFile("f");
        dropFolder(tree.nativeRoot(), x);
        const QByteArray root = tree.nativeRoot() + '/';
        // Only the chosen side gets a root; the other stays empty.
        QCOMPARE(w_.form->roots().root(Side::Left), left ? root : QByteArray());
        QCOMPARE(w_.form->roots().root(Side::Right), left ? QByteArray() : root);
    }

    // The whole control takes a drop, wherever the platform delivers it: the header, both
    // scroll bars and the corner between them. The side follows x in the rows' coordinates.
    void dropAnywhereOnTheControl_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("x");  // in the rows' coordinates; -1: at the control's right edge
        QTest::addColumn<bool>("left");
        QTest::newRow("header 1") << "header" << 100 << true;
        QTest::newRow("header 1, last pixel") << "header" << 251 << true;
        QTest::newRow("header 2, first pixel") << "header" << 252 << false;
        QTest::newRow("header 3") << "header" << 400 << false;
        QTest::newRow("horizontal scroll bar, left") << "bottom" << 30 << true;
        QTest::newRow("horizontal scroll bar, right") << "bottom" << 400 << false;
        QTest::newRow("vertical scroll bar") << "middle" << -1 << false;
        QTest::newRow("corner") << "bottom" << -1 << false;
    }

    void dropAnywhereOnTheControl() {
        QFETCH(QString, place);
        QFETCH(int, x);
        QFETCH(bool, left);
        // Enough rows for the vertical scroll bar, and with it the corner.
        for (int i = 0; i < 100; ++i) list().appendRow("row");
        QTableView* liste = view();
        QTRY_VERIFY(liste->verticalScrollBar()->isVisible());
        QVERIFY(liste->horizontalScrollBar()->isVisible());
        const QRect rows = liste->viewport()->geometry();
        // Two pixels inside the right frame hit the vertical scroll bar, or the corner when y is
        // near the bottom as well.
        const int edge = liste->width() - liste->frameWidth() - 2;
        // The y coordinate is the middle of the header, the middle of the rows, or two pixels
        // above the bottom frame, where the horizontal scroll bar or the corner sits.
        const QPoint at(x < 0 ? edge : rows.x() + x,
                        place == "header"   ? liste->horizontalHeader()->geometry().center().y()
                        : place == "middle" ? rows.center().y()
                                            : liste->height() - liste->frameWidth() - 2);
        // Delivered as the platform does: to the innermost widget under the point.
        QWidget* receiver = liste->childAt(at);
        if (!receiver) receiver = liste;
        QVERIFY(receiver != liste->viewport());  // the rows' own area is tested elsewhere

        TempTree tree;
        tree.addFile("f");
        // The point is mapped into the receiver's own coordinates, and the drop must still be
        // taken as a copy.
        QCOMPARE(kestrama::testing::dropAt(receiver, *urlData({tree.nativeRoot()}),
                                           receiver->mapFrom(liste, at)),
                 Qt::CopyAction);
        const QByteArray root = tree.nativeRoot() + '/';
        QCOMPARE(w_.form->roots().root(Side::Left), left ? root : QByteArray());
        QCOMPARE(w_.form->roots().root(Side::Right), left ? QByteArray() : root);
        QCOMPARE(list().headerText(left ? ListColumn::LeftName : ListColumn::RightName),
                 QString::fromUtf8(root));
    }

    void rightDropMergesByRelativePath() {
        TempTree leftTree, rightTree;
        const QDateTime time(QDate(2020, 1, 2), QTime(3, 4, 5));
        leftTree.addFile("both");
        leftTree.addFile("Docs/Readme.TXT");
        leftTree.addFile("left only");
        rightTree.addFile("both", "", time);
        rightTree.addFile("docs/README.txt");
        rightTree.addFile("right only");
        dropFolder(leftTree.nativeRoot(), kLeftX);
        QVERIFY(rowOfLeft("both") >= 0);
        // The marker "=" and the right name "earlier" are set so that the right drop can be seen
        // to clear both: the marker goes and the earlier right name is replaced.
        list().setText(rowOfLeft("both"), ListColumn::Marker, "=");
        list().setName(rowOfLeft("left only"), Side::Right, "earlier");
        // With folding on, "Docs/Readme.TXT" and "docs/README.txt" end up in one row.
        lister_.foldsCase = true;  // as on a FAT stick: the two spellings are one file
        dropFolder(rightTree.nativeRoot(), kRightX);

        QCOMPARE(w_.form->roots().root(Side::Right), rightTree.nativeRoot() + '/');
        QCOMPARE(w_.form->roots().root(Side::Left), leftTree.nativeRoot() + '/');
        QCOMPARE(list().headerText(ListColumn::RightName),
                 QString::fromUtf8(rightTree.nativeRoot() + '/'));
        // Four rows in all: two pairs, one left-only and one right-only; the row that held
        // "earlier" now has an empty right name.
        QCOMPARE(rowPairs(), (std::set<RowPair>{{"both", "both"},
                                                {"Docs/Readme.TXT", "docs/README.txt"},
                                                {"left only", ""},
                                                {"", "right only"}}));
        const int both = rowOfLeft("both");
        QCOMPARE(list().text(both, ListColumn::Marker), QString());
        // The right stamp comes from the right file; the left stamp stays as the left drop set it.
        QCOMPARE(list().text(both, ListColumn::RightStamp), stamp(time));
        QVERIFY(!list().stamp(both, Side::Left).isEmpty());
        // Four rows, so "4 Dateien", even though each side has three files.
        QCOMPARE(panel(1), QStringLiteral("4 Dateien"));
        verifyIdle();
    }

    // Names that differ only in letter case share a row only where a file system takes both
    // spellings for one file (folds: the probe answers as a FAT stick would); on a disk that
    // tells case apart they are two files. Either way no file hides another.
    void letterCaseNeverHidesAFile_data() {
        QTest::addColumn<bool>("folds");
        QTest::addColumn<QByteArrayList>("left");
        QTest::addColumn<QByteArrayList>("right");
        QTest::addColumn<QList<RowPair>>("rows");
        // Without folding, names that differ only in case never pair, even when nothing else
        // matches.
        QTest::newRow("two photos on a disk that tells case apart")
            << false << QByteArrayList{"Fotos/IMG_0001.JPG"} << QByteArrayList{"Fotos/img_0001.jpg"}
            << QList<RowPair>{{"Fotos/IMG_0001.JPG", ""}, {"", "Fotos/img_0001.jpg"}};
        QTest::newRow("one photo where case is folded")
            << true << QByteArrayList{"Fotos/IMG_0001.JPG"} << QByteArrayList{"Fotos/img_0001.jpg"}
            << QList<RowPair>{{"Fotos/IMG_0001.JPG", "Fotos/img_0001.jpg"}};
        QTest::newRow("exact names pair on a disk that tells case apart")
            << false << QByteArrayList{"x", "X"} << QByteArrayList{"X", "x"}
            << QList<RowPair>{{"x", "x"}, {"X", "X"}};
        // With folding, the exact name "a" takes the left "a"; "A" then finds no free left name
        // and becomes a row of its own.
        QTest::newRow("exact name wins over a case variant")
            << true << QByteArrayList{"a"} << QByteArrayList{"A", "a"}
            << QList<RowPair>{{"a", "a"}, {"", "A"}};
        QTest::newRow("each left variant keeps its own file")
            << true << QByteArrayList{"x", "X"} << QByteArrayList{"X", "x"}
            << QList<RowPair>{{"x", "x"}, {"X", "X"}};
        // Here "DOC", not "Doc", takes the right "doc", and "Doc" stays left-only.
        QTest::newRow("first untaken variant in display order")
            << true << QByteArrayList{"Doc", "DOC"} << QByteArrayList{"doc"}
            << QList<RowPair>{{"DOC", "doc"}, {"Doc", ""}};
        // The exact "Note" pairs first, which leaves no free left name for the two variants.
        QTest::newRow("exact names first, variants new")
            << true << QByteArrayList{"Note"} << QByteArrayList{"NOTE", "note", "Note"}
            << QList<RowPair>{{"Note", "Note"}, {"", "NOTE"}, {"", "note"}};
        // With no exact match, "NOTE", the first of the two in scan order, takes the left "Note".
        QTest::newRow("first variant in scan order wins")
            << true << QByteArrayList{"Note"} << QByteArrayList{"NOTE", "note"}
            << QList<RowPair>{{"Note", "NOTE"}, {"", "note"}};
    }

    void letterCaseNeverHidesAFile() {
        QFETCH(bool, folds);
        QFETCH(QByteArrayList, left);
        QFETCH(QByteArrayList, right);
        QFETCH(QList<RowPair>, rows);
        TempTree leftTree, rightTree;
        for (const QByteArray& name : left) leftTree.addNativeFile(name);
        // The right folder lists its files in the order of the table.
        auto& listing = lister_.scripted[rightTree.nativeRoot()];
        for (const QByteArray& name : right) {
            rightTree.addNativeFile(name);
            listing.push_back({name, kestrama::DirectoryEntry::Kind::File, 0});
        }
        dropFolder(leftTree.nativeRoot(), kLeftX);
        // Folding is switched on only for the right drop, after the left list already stands.
        lister_.foldsCase = folds;
        dropFolder(rightTree.nativeRoot(), kRightX);
        QCOMPARE(rowPairs(), std::set<RowPair>(rows.begin(), rows.end()));
    }

    void repeatedDrops() {
        TempTree leftTree, first, second;
        leftTree.addFile("common");
        first.addFile("common");
        first.addFile("first only");
        second.addFile("second only");
        dropFolder(leftTree.nativeRoot(), kLeftX);
        dropFolder(first.nativeRoot(), kRightX);
        dropFolder(second.nativeRoot(), kRightX);
        // The row the first right drop made stays, emptied; the second one adds its own.
        QCOMPARE(rowPairs(), (std::set<RowPair>{{"common", ""}, {"", ""}, {"", "second only"}}));
        // The marker of the common row is cleared as well.
        QCOMPARE(list().text(rowOfLeft("common"), ListColumn::Marker), QString());
        QCOMPARE(panel(1), QStringLiteral("3 Dateien"));

        // A new left drop replaces every row and resets the right header to its placeholder, but
        // the right root still holds the second folder.
        dropFolder(leftTree.nativeRoot(), kLeftX);
        QCOMPARE(rowPairs(), (std::set<RowPair>{{"common", ""}}));
        QCOMPARE(list().headerText(ListColumn::RightName), QStringLiteral("Zweiter Ordner"));
        QCOMPARE(w_.form->roots().root(Side::Right), second.nativeRoot() + '/');
    }

    // The filter is compared without regard to letter case, against both the relative name and the
    // root path, and case folding also covers non-ASCII letters, as the umlaut row shows.
    void filterOnNameOrRoot_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArrayList>("rows");
        QTest::newRow("letter case ignored")
            << "TXT" << QByteArrayList{"readme.txt", "sub/notes.Txt"};
        QTest::newRow("in a folder name")
            << "SUB/" << QByteArrayList{"sub/image.png", "sub/notes.Txt"};
        QTest::newRow("in the root") << "ROOTMARK"
                                     << QByteArrayList{"image.png", "readme.txt", "sub/image.png",
                                                       "sub/notes.Txt", "\xc3\xa4rger"};
        QTest::newRow("umlaut") << "ÄRGER" << QByteArrayList{"\xc3\xa4rger"};
        QTest::newRow("nothing") << "zzz" << QByteArrayList{};
    }

    void filterOnNameOrRoot() {
        QFETCH(QString, filter);
        QFETCH(QByteArrayList, rows);
        TempTree tree;
        // The root's own path contains "rootmark", so the ROOTMARK filter matches every file
        // through the root alone.
        const QByteArray root = tree.nativeRoot() + "/rootmark";
        for (const char* name : {"readme.txt", "image.png", "sub/notes.Txt", "sub/image.png"})
            tree.addFile(QStringLiteral("rootmark/") + name);
        tree.addFile(QStringLiteral("rootmark/ärger"));
        child<QLineEdit>("FilterTB")->setText(filter);
        dropFolder(root, kLeftX);
        QByteArrayList shown;
        for (int r = 0; r < list().size(); ++r) shown << list().name(r, Side::Left);
        // Sorted because the list's order is not what is being checked here; the expected lists
        // are already in byte order.
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, rows);
    }

    void filteredEntriesStillCountForTheYields() {
        TempTree tree;
        // 128 entries give the scan turn plus turns after the 64th and 128th entries, so three
        // turns, even though the filter drops every one of them.
        for (int i = 0; i < 128; ++i) tree.addFile(QStringLiteral("f%1").arg(i));
        child<QLineEdit>("FilterTB")->setText("no such name");
        dropFolder(tree.nativeRoot(), kLeftX);
        QCOMPARE(w_.yield.count, 3);
        QCOMPARE(list().size(), 0);
    }

    void namesThatAreNotUtf8KeepTheirBytes() {
        TempTree tree;
        // These byte sequences are used as they stand, never turned into text.
        const QByteArray leftRoot = tree.nativeRoot() + "/links\xe4";
        const QByteArray rightRoot = tree.nativeRoot() + "/rechts\xfc";
        const QByteArray name = "caf\xe9.txt";
        // Folders made from the bytes themselves: their names cannot pass through a QString.
        QVERIFY(::mkdir(leftRoot.constData(), 0755) == 0);
        QVERIFY(::mkdir(rightRoot.constData(), 0755) == 0);
        tree.addNativeFile("links\xe4/" + name);
        tree.addNativeFile("rechts\xfc/" + name);
        tree.addNativeFile("rechts\xfc/caf\xe8.txt");
        // Both roots must be stored exactly as the bytes were given, each with a trailing '/'.
        dropFolder(leftRoot, kLeftX);
        dropFolder(rightRoot, kRightX);
        QCOMPARE(w_.form->roots().root(Side::Left), leftRoot + '/');
        QCOMPARE(w_.form->roots().root(Side::Right), rightRoot + '/');
        QCOMPARE(rowPairs(), (std::set<RowPair>{{name, name}, {"", "caf\xe8.txt"}}));
        // Converted only for display in the name column; the name itself keeps its bytes, as the
        // pairs above show.
        QCOMPARE(list().text(rowOfLeft(name), ListColumn::LeftName), QString::fromUtf8(name));
        // QTemporaryDir cannot remove what it cannot name: these go by their bytes.
        for (const QByteArray& file :
             {leftRoot + '/' + name, rightRoot + '/' + name, rightRoot + "/caf\xe8.txt"})
            QCOMPARE(::unlink(file.constData()), 0);
        for (const QByteArray& folder : {leftRoot, rightRoot})
            QCOMPARE(::rmdir(folder.constData()), 0);
    }

    void linkedRootIsFollowed() {
        TempTree tree;
        tree.addFile("real/inside");
        const QByteArray link = tree.nativeRoot() + "/link";
        // The link target "real" is relative, so it resolves inside the tree's root.
        QVERIFY(::symlink("real", link.constData()) == 0);
        dropFolder(link, kLeftX);
        QCOMPARE(rowPairs(), (std::set<RowPair>{{"inside", ""}}));
        // The root kept is the link's own path, not the folder it resolves to.
        QCOMPARE(w_.form->roots().root(Side::Left), link + '/');
    }

    void refusalsChangeNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("two folders")
            << 0 << "Bitte jeweils nur ein einzelnes Verzeichnis in die Liste ziehen!";
        QTest::newRow("a file")
            << 1 << "Bitte nur Verzeichnisse (keine Einzeldateien) in die Liste ziehen!";
        QTest::newRow("missing")
            << 2 << "Bitte nur Verzeichnisse (keine Einzeldateien) in die Liste ziehen!";
        QTest::newRow("question mark")
            << 3 << "Dieser Verzeichnisname enthält ungültige Zeichen - bitte korrigieren!";
    }

    void refusalsChangeNothing() {
        QFETCH(int, kind);
        TempTree tree;
        tree.addFile("left/l");
        tree.addFile("other/o");
        tree.addFile("why?/w");
        dropFolder(tree.nativeRoot() + "/left", kLeftX);
        // Sets values a successful drop would overwrite, so the snapshot comparison notices any
        // change a refusal makes.
        prepareVisibleState();
        const Snapshot before = snapshot();

        const QByteArray root = tree.nativeRoot();
        // Indexed by kind: 0 drops two folders, 1 a plain file, 2 a path that does not exist, 3 a
        // folder whose name contains '?'. A missing path gets the same message as a file.
        const QList<QList<QByteArray>> dropped = {{root + "/left", root + "/other"},
                                                  {root + "/other/o"},
                                                  {root + "/gone"},
                                                  {root + "/why?"}};
        // Dropped once on each side, so two message boxes are expected.
        for (int x : {kLeftX, kRightX}) drop(*urlData(dropped[kind]), x);

        QCOMPARE(w_.prompter.asked.size(), 2);
        for (const kestrama::MessageRequest& box : w_.prompter.asked) {
            // QTEST compares against the "text" column of the current data row.
            QTEST(box.text, "text");
            QCOMPARE(box.buttons, kestrama::MessageButtons::Ok);
            QCOMPARE(box.icon, kestrama::MessageIcon::None);
            QCOMPARE(box.title, QStringLiteral("Kestrama"));
        }
        // The compare button stays disabled as well; a refused drop does not enable it.
        QVERIFY(snapshot() == before);
        QVERIFY(!w_.form->runGuard().isBusy());
    }

    // A web link names no folder; a drag without any URL is refused before (see
    // test_intake_places).
    void dataWithoutAFileUrlOnlyEnablesTheCompareButton() {
        prepareVisibleState();
        // Only the compare button changes: it ends up enabled while everything else stays as
        // prepared.
        Snapshot expected = snapshot();
        expected.compareEnabled = true;
        QMimeData web;
        web.setUrls({QUrl("https://example.org/folder/"), QUrl("mailto:anna@example.org")});
        QCOMPARE(drop(web, kRightX), Qt::CopyAction);
        QVERIFY(snapshot() == expected);
        QVERIFY(w_.prompter.asked.isEmpty());
        // No yield turn at all, so no scan was started.
        QCOMPARE(w_.yield.count, 0);
    }

    void everyDragIsACopy() {
        TempTree tree;
        tree.addFile("f");
        // A proposed move is answered with a copy, and the dropped file stays where it was.
        QCOMPARE(drop(*urlData({tree.nativeRoot()}), kLeftX, Qt::MoveAction), Qt::CopyAction);
        QCOMPARE(list().size(), 1);
        QVERIFY(tree.exists("f"));
    }

    void dropRefusedWhileARunIsBusy() {
        TempTree tree;
        tree.addFile("f");
        const auto data = urlData({tree.nativeRoot()});
        const Snapshot before = snapshot();
        {
            // Keeps the guard busy until the end of this block.
            kestrama::RunGuard::Scope otherRun(w_.form->runGuard());
            QCOMPARE(drop(*data, kLeftX), Qt::IgnoreAction);
            // Even a drop that reaches the handler does nothing while the other run is busy.
            w_.form->Liste_OLEDragDrop(*data, kLeftX);
            QVERIFY(snapshot() == before);
        }
        QVERIFY(w_.prompter.asked.isEmpty());
        QCOMPARE(w_.yield.count, 0);
    }

    void unreadableFoldersReportedAfterTheFill() {
        TempTree tree;
        tree.addFile("readable/kept");
        QByteArrayList shownDirs;
        // Six unreadable folders, one more than the message lists.
        for (int i = 1; i <= 6; ++i) {
            tree.addFile(QStringLiteral("locked%1/lost").arg(i));
            lister_.unreadable << tree.nativeRoot() + "/locked" + QByteArray::number(i);
        }
        dropFolder(tree.nativeRoot(), kLeftX);
        QCOMPARE(rowPairs(), (std::set<RowPair>{{"readable/kept", ""}}));
        QCOMPARE(w_.prompter.asked.size(), 1);
        const kestrama::MessageRequest box = w_.prompter.asked.first();
        const QStringList lines = box.text.split('\r');
        QCOMPARE(lines.first(), QStringLiteral("Einige Verzeichnisse konnten nicht gelesen werden; "
                                               "ihre Dateien fehlen in der Liste:"));
        // Each of the first five folders, with the cause on a line of its own.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.last(), QStringLiteral("..."));
        for (int k = 0; k < 5; ++k) {
            // Paths are compared with the QString root, as shown in the message text.
            QVERIFY(lines[1 + 2 * k].startsWith(tree.root() + "/locked"));
            QCOMPARE(
                lines[2 + 2 * k],
                QStringLiteral("Grund: Keine Berechtigung für diese Datei oder diesen Ordner."));
        }
        QCOMPARE(box.icon, kestrama::MessageIcon::Warning);
        QCOMPARE(box.buttons, kestrama::MessageButtons::Ok);
        QCOMPARE(box.title, QStringLiteral("Kestrama"));
        QCOMPARE(panel(1), QStringLiteral("1 Datei"));
        verifyIdle();
    }

    void endingTheProgramStopsADrop_data() {
        QTest::addColumn<bool>("byEndButton");
        QTest::newRow("&Ende") << true;
        QTest::newRow("window closed") << false;
    }

    void endingTheProgramStopsADrop() {
        QFETCH(bool, byEndButton);
        TempTree tree;
        // Two hundred files spread over four subfolders d0 to d3, enough entries for more than two
        // turns.
        for (int i = 0; i < 200; ++i)
            tree.addFile(QStringLiteral("d%1/f").arg(i % 4) + QString::number(i));
        w_.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.form.get()));
        w_.yield.onYield = [&](int turn) {
            // The program is ended at turn 2, either by the end button or by closing the window.
            if (turn != 2) return;
            if (byEndButton)
                kestrama::testing::button(w_.form.get(), Form1::BtnIndex::End)->click();
            else
                w_.form->close();
        };
        // d3 cannot be read, yet no message box follows, because the stop comes before the report.
        lister_.unreadable << tree.nativeRoot() + "/d3";
        dropFolder(tree.nativeRoot(), kLeftX);
        QCOMPARE(w_.yield.count, 2);  // no turn after the stop
        // The window is hidden either way, and the busy state is fully undone below.
        QVERIFY(!w_.form->isVisible());
        QVERIFY(w_.prompter.asked.isEmpty());
        QVERIFY(w_.form->cursor().shape() != Qt::WaitCursor);
        QVERIFY(list().autoSort());
        QCOMPARE(progress(), 0);
        QVERIFY(!w_.form->runGuard().isBusy());
    }

private:
    // A state worth keeping: status texts, progress and a disabled compare button.
    void prepareVisibleState() {
        // Panels 1 and 2, the progress bar and the compare button are set to values no drop would
        // produce.
        kestrama::testing::statusPanel(w_.form.get(), 1)->setText("7 Dateien");
        kestrama::testing::statusPanel(w_.form.get(), 2)->setText("Status: vorher");
        child<QProgressBar>("Pbar")->setValue(33);
        compareButton()->setEnabled(false);
    }
};

KESTRAMA_REGISTER_TEST(FolderDropTest);

#include "test_intake_drop.moc"
