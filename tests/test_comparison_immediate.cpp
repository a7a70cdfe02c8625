/*
 * Drives a hidden main window through its compare button and through drops on the list. Each
 * comparison report is counted as a yes/no box recorded by the scripted prompter. Every test
 * starts with two temporary trees: one file equal on both sides, and one that only the right tree
 * has, in a subfolder.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "support/controls.h"
#include "support/drop_events.h"
#include "support/list_rows.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::testing::TempTree;

// How the window starts a comparison: the compare button in the selected mode, and by
// itself at the end of a drop when SofortStartCheck is set: after a right drop and after
// data without files, never after a left drop.
class ImmediateComparisonTest : public QObject {
    Q_OBJECT

private:
    kestrama::testing::WindowFixture w_;
    TempTree left_;
    TempTree right_;

    QWidget* listViewport() { return w_.form->findChild<QTableView*>("Liste")->viewport(); }
    // Only boxes with yes/no buttons are counted, so other messages the window raises do not count
    // as reports.
    int reports() const {
        int count = 0;
        for (const auto& box : w_.prompter.asked)
            count += box.buttons == kestrama::MessageButtons::YesNo ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void init() {
        w_.init(kestrama::testing::WindowFixture::Hidden);
        w_.prompter.script({});  // every report is answered with its default
        left_.addFile("same.txt", "abc");
        right_.addFile("same.txt", "abc");
        right_.addFile("new/only.txt", "x");
    }
    void cleanup() { w_.cleanup(); }

    void compareButtonRunsTheSelectedMode_data() {
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("marker");
        QTest::newRow("binary") << true << "?";
        QTest::newRow("age") << false << "? -->";
    }
    void compareButtonRunsTheSelectedMode() {
        QFETCH(bool, binary);
        QFETCH(QString, marker);
        // The roots are assigned directly, with trailing slashes, because no drop fills them in
        // this test.
        w_.form->roots() = {left_.nativeRoot() + '/', right_.nativeRoot() + '/'};
        // No file named "only left" exists in either tree, so each mode writes its own marker: "?"
        // for binary and "? -->" for age, as the data rows expect.
        kestrama::testing::addRow(w_.form->list(), "only left", "", "XX");
        kestrama::testing::modeOption(
            w_.form.get(), binary ? Form1::CompModeOptIndex::Binary : Form1::CompModeOptIndex::Age)
            ->setChecked(true);
        kestrama::testing::compareButton(w_.form.get())->click();
        QCOMPARE(w_.form->list().text(0, ListColumn::Marker), marker);
        // One click gives exactly one report, whichever mode is selected.
        QCOMPARE(reports(), 1);
    }

    void startsAfterRightDropsAndWebLinks_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("binary");
        QTest::newRow("checked, binary") << true << true;
        QTest::newRow("checked, age") << true << false;
        QTest::newRow("unchecked") << false << true;
    }
    void startsAfterRightDropsAndWebLinks() {
        QFETCH(bool, checked);
        QFETCH(bool, binary);
        kestrama::testing::modeOption(
            w_.form.get(), binary ? Form1::CompModeOptIndex::Binary : Form1::CompModeOptIndex::Age)
            ->setChecked(true);
        w_.form->findChild<QCheckBox*>("SofortStartCheck")->setChecked(checked);

        // The two drops differ only in the last argument, 10 against 300. Per the check below,
        // only the second counts as a right drop.
        kestrama::testing::dropOn(listViewport(), *kestrama::testing::urlData({left_.nativeRoot()}),
                                  10);
        QCOMPARE(reports(), 0);  // never after a left drop
        // An empty marker in row 0 shows that the left drop compared nothing.
        QCOMPARE(w_.form->list().text(0, ListColumn::Marker), QString());

        kestrama::testing::dropOn(listViewport(),
                                  *kestrama::testing::urlData({right_.nativeRoot()}), 300);
        // With the box clear, the right drop starts nothing in either mode.
        QCOMPARE(reports(), checked ? 1 : 0);
        if (checked) {
            // The mode picks the title the report text must begin with.
            const QString title =
                binary ? "Ergebnis des Binärvergleichs" : "Ergebnis des Versionsvergleichs";
            QVERIFY(w_.prompter.asked.last().text.startsWith(title));
            // The button is enabled again and the guard is released, so the run has ended by the
            // time the drop returns.
            QVERIFY(kestrama::testing::compareButton(w_.form.get())->isEnabled());
            QVERIFY(!w_.form->runGuard().isBusy());
        }

        // A web link: a URL, so the drag is taken, but no folder.
        QMimeData link;
        link.setUrls({QUrl("https://example.org/kein-ordner/")});
        kestrama::testing::dropOn(listViewport(), link, 10);
        // The count rises from 1 to 2 only when the box is set, as for a right drop.
        QCOMPARE(reports(), checked ? 2 : 0);
    }
};

// Makes the test class known to the shared test runner.
KESTRAMA_REGISTER_TEST(ImmediateComparisonTest);

#include "test_comparison_immediate.moc"
