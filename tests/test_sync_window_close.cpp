/*
 * Builds two temporary trees with one marked row, then clicks Synchronise while the fixture's
 * yield hook closes the form, and checks what stays afterwards. The fixture is set up and torn
 * down around each test.
 */
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "run/pacer.h"
#include "support/controls.h"
#include "support/list_rows.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;

// Closing the window during a large copy ends the program as "&Ende" does: the copy is given
// up cleanly and the old target stays as it was.
class SyncWindowCloseTest : public QObject {
    Q_OBJECT

private:
    kestrama::testing::WindowFixture w_;

private Q_SLOTS:
    void init() { w_.init(); }
    void cleanup() { w_.cleanup(); }

    void closingTheWindowStopsALargeCopy() {
        kestrama::testing::TempTree left, right;
        // Three times Pace::kBytes, so the copy cannot end before it reaches a yield.
        left.addFile("big.bin", QByteArray(3 * kestrama::Pace::kBytes, 'n'),
                     QDateTime(QDate(2020, 5, 1), QTime(10, 0)));
        right.addFile("big.bin", "the old target", QDateTime(QDate(2010, 5, 1), QTime(9, 0)));
        w_.form->roots() = {left.nativeRoot() + '/', right.nativeRoot() + '/'};
        kestrama::testing::addRow(w_.form->list(), "big.bin", "big.bin", "-->");
        // The first yield during the copy closes the form, in the middle of the run.
        w_.yield.onYield = [this](int) { w_.form->close(); };
        kestrama::testing::modeOption(w_.form.get(), Form1::CompModeOptIndex::Age)->click();
        kestrama::testing::button(w_.form.get(), Form1::BtnIndex::Synchronise)->click();

        // One yield only: the close ended the copy at its first pause, and no box asked the user
        // anything.
        QCOMPARE(w_.yield.count, 1);
        QVERIFY(w_.prompter.asked.isEmpty());
        QCOMPARE(right.contents("big.bin"), QByteArray("the old target"));
        // No hidden partial copy is left next to the old target.
        QCOMPARE(QDir(right.root()).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());
        QCOMPARE(w_.form->list().size(), 1);
        QCOMPARE(w_.form->list().text(0, ListColumn::Marker), QStringLiteral("-->"));
        // The run guard is released once the window has closed.
        QVERIFY(!w_.form->runGuard().isBusy());
    }
};

KESTRAMA_REGISTER_TEST(SyncWindowCloseTest);
#include "test_sync_window_close.moc"
