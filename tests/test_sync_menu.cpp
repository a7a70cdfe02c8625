#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "support/controls.h"
#include "support/list_rows.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::testing::addRow;

namespace {

// Rows carry both stamps, so that every column shows what a choice must leave alone.
constexpr const char* kLeftStamp = "2020.01.02 03:04:05";
constexpr const char* kRightStamp = "2021.01.02 03:04:05";

}  // namespace

class SyncMenuTest : public QObject {
    Q_OBJECT

private:
    kestrama::testing::WindowFixture w_;
    bool menuOpened_ = false;

    kestrama::ComparisonList& list() { return w_.form->list(); }
    QTableView* view() { return w_.form->findChild<QTableView*>("Liste"); }
    QMenu* menu() { return w_.form->findChild<QMenu*>("pum"); }
    QAction* item(int index) {
        return menu()->findChild<QAction*>(QStringLiteral("pumXXX%1").arg(index));
    }
    QPoint rowCenter(int row) { return view()->visualRect(list().index(row, 0)).center(); }

    QStringList rowTexts(int row) {
        QStringList texts;
        for (ListColumn c : kestrama::kListColumns) texts << list().text(row, c);
        return texts;
    }

    // The menu runs its own event loop: act on it from a timer once it is open.
    void whenMenuOpens(const std::function<void(QMenu*)>& act) {
        menuOpened_ = false;
        auto* timer =
            new QTimer(w_.form.get());  // goes with the window, so it never acts in a later test
        timer->setInterval(5);
        auto tries = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, w_.form.get(), [this, timer, tries, act] {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!open && ++*tries < 400) return;
            timer->stop();
            timer->deleteLater();
            if (!open) return;
            menuOpened_ = true;
            act(open);
        });
        timer->start();
    }
    void choose(int index) {
        whenMenuOpens([this, index](QMenu* open) {
            if (index == 0) {
                QTest::keyClick(open, Qt::Key_Escape);
                return;
            }
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item(index)).center());
        });
    }

private Q_SLOTS:
    void init() { w_.init(); }
    void cleanup() { w_.cleanup(); }

    void itemsAsDesigned() {
        const char* captions[] = {nullptr,
                                  "--> kopiere nach rechts",
                                  "<-- kopiere nach links",
                                  nullptr,
                                  "X-> rechts löschen",
                                  "<-X links löschen",
                                  "XX  beide löschen",
                                  nullptr,
                                  "][ übergehen",
                                  nullptr,
                                  "&Abbrechen"};
        QCOMPARE(menu()->actions().size(), 10);
        for (int index = 1; index <= 10; ++index) {
            QCOMPARE(menu()->actions()[index - 1], item(index));
            QCOMPARE(item(index)->isSeparator(), captions[index] == nullptr);
            if (captions[index]) QCOMPARE(item(index)->text(), QString::fromUtf8(captions[index]));
        }
        QCOMPARE(menu()->defaultAction(), item(10));  // drawn in bold
    }

    // A left click on a row opens the menu; the choice marks that row and nothing else.
    void choiceWritesTheMarker_data() {
        QTest::addColumn<int>("index");  // 0: closed with Escape
        QTest::addColumn<QString>("marker");
        QTest::newRow("1") << 1 << "-->";
        QTest::newRow("2") << 2 << "<--";
        QTest::newRow("4") << 4 << "X->";
        QTest::newRow("5") << 5 << "<-X";
        QTest::newRow("6 writes two characters") << 6 << "XX";
        QTest::newRow("8") << 8 << "][";
        QTest::newRow("10 Abbrechen") << 10 << "=";
        QTest::newRow("Escape") << 0 << "=";
    }
    void choiceWritesTheMarker() {
        QFETCH(int, index);
        QFETCH(QString, marker);
        addRow(list(), "a.txt", "a.txt", "=", kLeftStamp, kRightStamp);
        addRow(list(), "only/left.txt", "", "=", kLeftStamp, kRightStamp);
        QStringList expected = rowTexts(1);
        expected[1] = marker;
        const QStringList untouched = rowTexts(0);

        choose(index);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(1));
        QVERIFY(menuOpened_);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(rowTexts(1), expected);
        QCOMPARE(rowTexts(0), untouched);
    }

    // What the platform delivers for the context-menu key (or Shift+F10) and for a right
    // click: the menu opens for the selected row, or for the row clicked.
    void openedFromKeyboardOrRightClick_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<bool>("shiftF10");
        QTest::newRow("context-menu key") << true << false;
        QTest::newRow("shift+f10") << true << true;
        QTest::newRow("right click") << false << false;
    }
    void openedFromKeyboardOrRightClick() {
        QFETCH(bool, keyboard);
        addRow(list(), "a.txt", "a.txt", "=", kLeftStamp, kRightStamp);
        addRow(list(), "b.txt", "b.txt", "=", kLeftStamp, kRightStamp);
        view()->setFocus();
        view()->setCurrentIndex(list().index(1, 0));
        // Keyboard only: four steps down (separators are skipped) reach "<-X links löschen".
        whenMenuOpens([](QMenu* open) {
            for (int i = 0; i < 4; ++i) QTest::keyClick(open, Qt::Key_Down);
            QTest::keyClick(open, Qt::Key_Return);
        });
        QFETCH(bool, shiftF10);
        if (shiftF10) {
            QTest::keyClick(view(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            const QPoint at = keyboard ? QPoint() : rowCenter(0);
            QContextMenuEvent event(
                keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, at,
                view()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view()->viewport(), &event);
        }
        QVERIFY(menuOpened_);
        const int chosenRow = keyboard ? 1 : 0;
        QCOMPARE(list().text(chosenRow, ListColumn::Marker), QStringLiteral("<-X"));
        QCOMPARE(list().text(1 - chosenRow, ListColumn::Marker), QStringLiteral("="));
    }

    // The menu stays usable during the run's yields, and a row still to come is carried
    // out with the marker chosen meanwhile.
    void markerChangedDuringTheRun() {
        kestrama::testing::TempTree left, right;
        for (const char* name : {"z.txt", "y.txt"}) {
            left.addFile(name, "left");
            right.addFile(name, "right");
        }
        w_.form->roots() = {left.nativeRoot() + '/', right.nativeRoot() + '/'};
        addRow(list(), "z.txt", "z.txt", "][", kLeftStamp, kRightStamp);
        addRow(list(), "y.txt", "y.txt", "][", kLeftStamp, kRightStamp);
        w_.yield.onYield = [this](int turn) {
            if (turn != 1) return;
            choose(4);
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(0));
        };
        kestrama::testing::modeOption(w_.form.get(), Form1::CompModeOptIndex::Age)->click();
        kestrama::testing::button(w_.form.get(), Form1::BtnIndex::Synchronise)->click();

        QVERIFY(menuOpened_);
        QVERIFY(w_.prompter.asked.isEmpty());
        QCOMPARE(list().size(), 0);
        QVERIFY(left.exists("z.txt") && !right.exists("z.txt"));
        QVERIFY(left.exists("y.txt") && right.exists("y.txt"));
    }

    // A row the run has taken: the menu says so above its items, which are greyed, and the
    // marker stays what is carried out. A row not yet taken still changes.
    void takenRowKeepsItsMarker() {
        addRow(list(), "a.txt", "a.txt", "-->", kLeftStamp, kRightStamp);
        addRow(list(), "b.txt", "b.txt", "-->", kLeftStamp, kRightStamp);
        list().takeRowsFrom(1);
        QString note;
        bool itemEnabled = true;
        whenMenuOpens([&](QMenu* open) {
            const QList<QAction*> shown = open->actions();
            if (!shown.isEmpty() && !shown.first()->isEnabled()) note = shown.first()->text();
            itemEnabled = item(2)->isEnabled();
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item(2)).center());
            if (QApplication::activePopupWidget()) QTest::keyClick(open, Qt::Key_Escape);
        });
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(1));
        QVERIFY(menuOpened_);
        QCOMPARE(note, QStringLiteral("Wird gerade abgeglichen: Aktion nicht mehr änderbar"));
        QVERIFY(!itemEnabled);
        QCOMPARE(list().text(1, ListColumn::Marker), QStringLiteral("-->"));

        choose(2);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(0));
        QCOMPARE(list().text(0, ListColumn::Marker), QStringLiteral("<--"));
        QCOMPARE(menu()->actions().size(), 10);  // the note goes with the menu
    }

    // The run may hold its row removals back from the view for a moment; a row the user
    // clicks meanwhile is still the row shown there. Here the view still shows the removed
    // "b.txt" above the row kept by Ignore when the user picks that row.
    void clickDuringTheRunMarksTheRowShown() {
        kestrama::testing::TempTree left, right;
        w_.form->roots() = {left.nativeRoot() + '/', right.nativeRoot() + '/'};
        addRow(list(), "a.txt", "a.txt", "][", kLeftStamp, kRightStamp);
        addRow(list(), "b.txt", "b.txt", "][", kLeftStamp, kRightStamp);
        // Fails, and Ignore keeps it.
        addRow(list(), "kept.txt", "missing.txt", "X->", kLeftStamp, kRightStamp);
        addRow(list(), "d.txt", "d.txt", "][", kLeftStamp, kRightStamp);
        w_.prompter.script({kestrama::MessageAnswer::Ignore});
        w_.yield.onYield = [this](int turn) {
            if (turn != 3) return;  // rows d, kept and b are done
            choose(5);
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(2));
        };
        kestrama::testing::modeOption(w_.form.get(), Form1::CompModeOptIndex::Age)->click();
        kestrama::testing::button(w_.form.get(), Form1::BtnIndex::Synchronise)->click();

        QVERIFY(menuOpened_);
        QCOMPARE(list().size(), 1);
        QCOMPARE(list().text(0, ListColumn::LeftName), QStringLiteral("kept.txt"));
        QCOMPARE(list().text(0, ListColumn::Marker), QStringLiteral("<-X"));
    }
};

KESTRAMA_REGISTER_TEST(SyncMenuTest);
#include "test_sync_menu.moc"
