#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "support/controls.h"
#include "support/list_rows.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

// What the list shows and how it answers the keyboard, where a table differs from the
// report list it replaces.
class ListeViewTest : public QObject {
    Q_OBJECT

private:
    kestrama::testing::WindowFixture w_;

    QTableView* view() { return kestrama::testing::control<QTableView>(w_.form.get(), "Liste"); }
    kestrama::ComparisonList& list() { return w_.form->list(); }
    void addRows(int count) {
        for (int i = 0; i < count; ++i)
            kestrama::testing::addRow(list(), QByteArray("row") + QByteArray::number(i), "", "=",
                                      "2020.01.02 03:04:05", "");
    }
    void focusList() {
        w_.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.form.get()));
        view()->setFocus();
        QTRY_VERIFY(view()->hasFocus());
    }
    QImage shownRows() { return view()->viewport()->grab().toImage(); }

private Q_SLOTS:
    void init() { w_.init(); }
    void cleanup() { w_.cleanup(); }

    // Rows start at the frame (no row numbers), are as high as a report list's rows in the
    // same font, and the wide empty column scrolls by pixels, not in one jump.
    void rowsLookLikeAReportList() {
        addRows(3);
        QTableView* liste = view();
        QCOMPARE(liste->viewport()->x(), liste->frameWidth());
        QCOMPARE(liste->visualRect(list().index(0, 0)).topLeft(), QPoint(0, 0));

        QTreeView reportList;
        reportList.setUniformRowHeights(true);
        reportList.setFont(liste->font());
        reportList.setModel(&list());
        reportList.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reportList));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(liste->rowHeight(row), reportList.visualRect(list().index(row, 0)).height());

        QScrollBar* across = liste->horizontalScrollBar();
        QCOMPARE(across->maximum(),
                 liste->horizontalHeader()->length() - liste->viewport()->width());
    }

    // A selected row is one band: no lines between its cells or below the rows, captions
    // that stay as they were, and the focus frame round the whole row (the top edge of an
    // empty cell shows it there).
    void selectedRowIsOneBand() {
        addRows(3);
        focusList();
        QHeaderView* captions = view()->horizontalHeader();
        const QImage captionsBefore = captions->grab().toImage();
        view()->setCurrentIndex(list().index(1, 0));
        QVERIFY(view()->selectionModel()->isRowSelected(1, {}));

        // Columns 3 and 4 are empty in every row.
        const int x = captions->sectionViewportPosition(2) + 100;
        const int columnEnd = captions->sectionViewportPosition(3) - 1;
        const auto framed = [&](const QImage& shown, int row) {
            const QRect rect = view()->visualRect(list().index(row, 2));
            return shown.pixel(x, rect.top()) != shown.pixel(x, rect.center().y());
        };
        const auto oneBand = [&](const QImage& shown, int row) {
            const QRect rect = view()->visualRect(list().index(row, 2));
            const QRgb inside = shown.pixel(x, rect.center().y());
            return shown.pixel(x, rect.bottom()) == inside &&
                   shown.pixel(columnEnd, rect.center().y()) == inside;
        };
        const QImage shown = shownRows();
        for (int row = 0; row < 3; ++row) {
            QVERIFY2(oneBand(shown, row) || row == 1, qPrintable(QString::number(row)));
            QCOMPARE(framed(shown, row), row == 1);
        }
        QCOMPARE(shown.pixel(columnEnd, view()->visualRect(list().index(1, 2)).center().y()),
                 shown.pixel(x, view()->visualRect(list().index(1, 2)).center().y()));
        QCOMPARE(captions->grab().toImage(), captionsBefore);

        view()->clearFocus();
        QTRY_VERIFY(!view()->hasFocus());
        QVERIFY(!framed(shownRows(), 1));
    }

    // Keys move the selection from row to row, always the whole row; Home and End go to the
    // first and last row, and Tab leaves the list.
    void keyboardSelectsWholeRows_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("row");
        QTest::newRow("down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 3;
        QTest::newRow("up") << QList<int>{Qt::Key_Up} << 0;
        QTest::newRow("right stays on the row") << QList<int>{Qt::Key_Right, Qt::Key_Right} << 1;
        QTest::newRow("end") << QList<int>{Qt::Key_End} << 39;
        QTest::newRow("end, home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
        QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << -2;  // past row 1
    }
    void keyboardSelectsWholeRows() {
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        addRows(40);
        focusList();
        view()->setCurrentIndex(list().index(1, 0));
        for (int key : keys) QTest::keyClick(view(), Qt::Key(key));
        const QModelIndexList rows = view()->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        if (row >= 0)
            QCOMPARE(rows.first().row(), row);
        else
            QVERIFY(rows.first().row() > 1);
        QVERIFY(view()->selectionModel()->isRowSelected(rows.first().row(), {}));
        QVERIFY(view()->viewport()->rect().contains(view()->visualRect(rows.first()).center()));

        QTest::keyClick(view(), Qt::Key_Tab);
        QVERIFY(!view()->hasFocus());
        QCOMPARE(view()->selectionModel()->selectedRows(), rows);
    }
};

KESTRAMA_REGISTER_TEST(ListeViewTest);

#include "test_liste_view.moc"
