/*
 * Qt Test cases for the main form, which a fixture builds hidden before each test and tears down
 * after it. They check the form's fixed layout, German captions, tooltips, hidden setting boxes,
 * list columns, status panels, header-click sorting and the message prompter. Controls are reached
 * by object name, or by button, option or panel index, through small helpers. Most tests call the
 * form's handlers directly or click its widgets. The message box tests start a zero-delay timer
 * that fires inside the modal box's event loop; it reads the box and clicks its default button so
 * that ask() returns.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "platform/native_path.h"
#include "platform/qt/qt_message_prompter.h"
#include "run/status.h"
#include "support/controls.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using Btn = Form1::BtnIndex;
using Opt = Form1::CompModeOptIndex;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Re-initialised by init() before every test slot and cleared by cleanup() after it, so no
    // form state carries from one test to the next; it also holds the prompter and shell doubles
    // whose recorded calls some tests inspect.
    kestrama::testing::WindowFixture w_;

    template <typename T>
    T* child(const char* name) {
        // Finds a control of type T on the form by its object name; callers dereference the result
        // directly, so a wrong name or type ends the test at once.
        return kestrama::testing::control<T>(w_.form.get(), name);
    }
    QPushButton* btn(Btn index) { return kestrama::testing::button(w_.form.get(), index); }
    QRadioButton* option(Opt index) { return kestrama::testing::modeOption(w_.form.get(), index); }
    QLabel* panel(int n) { return kestrama::testing::statusPanel(w_.form.get(), n); }

private Q_SLOTS:
    // Hidden keeps the form unshown, so tests that need real mouse events or an active window call
    // show() and wait for exposure themselves.
    void init() { w_.init(kestrama::testing::WindowFixture::Hidden); }
    void cleanup() { w_.cleanup(); }

    // Equal minimum and maximum sizes plus a missing maximize hint make the window non-resizable,
    // while the minimize button stays available.
    void controlsAfterLoad() {
        QCOMPARE(w_.form->windowTitle(), QStringLiteral("Kestrama"));
        QCOMPARE(w_.form->size(), QSize(573, 403));
        QCOMPARE(w_.form->minimumSize(), w_.form->maximumSize());
        QVERIFY(!(w_.form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w_.form->windowFlags() & Qt::WindowMinimizeButtonHint);

        // Each row pairs a button index with its caption, where & marks the mnemonic letter, and
        // its exact geometry in pixels inside the form.
        const struct {
            Btn index;
            const char* caption;
            QRect geometry;
        } buttons[] = {{Btn::Compare, "&Vergleich", {280, 320, 69, 25}},
                       {Btn::Synchronise, "&Abgleich", {352, 320, 69, 25}},
                       {Btn::Help, "&Hilfe", {436, 320, 41, 25}},
                       {Btn::Info, "&Info", {480, 320, 41, 25}},
                       {Btn::End, "&Ende", {524, 320, 41, 25}}};
        for (const auto& b : buttons) {
            QCOMPARE(btn(b.index)->text(), QString::fromUtf8(b.caption));
            QCOMPARE(btn(b.index)->geometry(), b.geometry);
        }
        QCOMPARE(option(Opt::Binary)->text(), QStringLiteral("&Binärvergleich"));
        QCOMPARE(option(Opt::Age)->text(), QStringLiteral("Al&tersvergleich"));
        QVERIFY(option(Opt::Binary)->isChecked());
        QCOMPARE(child<QLineEdit>("FilterTB")->text(), QString());
        QCOMPARE(child<QLabel>("Text2")->text(), QStringLiteral("Filter:"));
        QCOMPARE(child<QTableView>("Liste")->geometry(), QRect(8, 8, 557, 301));
        auto* bar = child<QProgressBar>("Pbar");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(panel(1)->text(), QString());
        QCOMPARE(panel(2)->text(), QString());
        QVERIFY(btn(Btn::Compare)->isEnabled());
        // The image label must carry a loaded pixmap, so a missing image resource fails here
        // rather than showing an empty label.
        QVERIFY(!child<QLabel>("Image2")->pixmap().isNull());
        QVERIFY(!w_.form->windowIcon().isNull());
    }

    // The three setting boxes keep fixed check states but are hidden, disabled and placed at or
    // below the form's height, outside its visible area.
    void hiddenSettings() {
        const struct {
            const char* name;
            Qt::CheckState value;
        } boxes[] = {{"ToolTipCheck", Qt::Checked},
                     {"SpeedCheck", Qt::Unchecked},
                     {"SofortStartCheck", Qt::Unchecked}};
        for (const auto& b : boxes) {
            auto* box = child<QCheckBox>(b.name);
            QCOMPARE(box->checkState(), b.value);
            QVERIFY(box->isHidden());
            QVERIFY(!box->isEnabled());
            QVERIFY(box->y() >= w_.form->height());
        }
        // Both numeric accessors report 0, matching the unchecked state of the speed and
        // immediate-start boxes.
        QCOMPARE(w_.form->speedCheckValue(), 0);
        QCOMPARE(w_.form->immediateStartCheckValue(), 0);
    }

    void listColumnsAndHeaders() {
        auto* view = child<QTableView>("Liste");
        const QStringList headers = {"Erster Ordner",
                                     "<?>",
                                     "Zweiter Ordner",
                                     "",
                                     "unsichtbar für datum LINKS",
                                     "unsichtbar für datum Rechts"};
        // Column 3 has an empty caption and width 4444; the last two columns have width 0, so they
        // are not visible in the view.
        const int widths[] = {252, 13, 252, 4444, 0, 0};
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(w_.form->list().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                     headers[c]);
            QCOMPARE(view->horizontalHeader()->sectionSize(c), widths[c]);
        }
        // The view does no sorting of its own; sorting reaches the list only through the form's
        // column-click handler, as the header-click test checks.
        QVERIFY(!view->isSortingEnabled());
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // Synchronise is enabled only while the age mode is selected, whereas Compare stays enabled in
    // both modes.
    void modeGating() {
        QVERIFY(!btn(Btn::Synchronise)->isEnabled());
        option(Opt::Age)->click();
        QVERIFY(btn(Btn::Synchronise)->isEnabled());
        QCOMPARE(w_.form->selectedCompareMode(), kestrama::CompareMode::Age);
        option(Opt::Binary)->click();
        QVERIFY(!btn(Btn::Synchronise)->isEnabled());
        QCOMPARE(w_.form->selectedCompareMode(), kestrama::CompareMode::Binary);
        QVERIFY(btn(Btn::Compare)->isEnabled());
    }

    void toolTipsOnAndOff() {
        // Image2's tip is captured first because it must survive LoadToolTips(false) unchanged,
        // unlike every tip checked in the loop below.
        const QString image2Tip = child<QLabel>("Image2")->toolTip();
        QVERIFY(!image2Tip.isEmpty());
        QCOMPARE(btn(Btn::Help)->toolTip(), QStringLiteral("Gibt Zusatzinfos über das Programm"));
        QCOMPARE(btn(Btn::Info)->toolTip(), QString());
        QCOMPARE(child<QLineEdit>("FilterTB")->toolTip(), QString());
        QCOMPARE(child<QCheckBox>("SpeedCheck")->toolTip(),
                 QStringLiteral("Erhöht die Performance von Kestrama zu Lasten anderer Tasks."));
        QCOMPARE(panel(2)->toolTip(),
                 QStringLiteral("Programmstatus und Hinweise für den Anwender."));
        QCOMPARE(
            child<QTableView>("Liste")->toolTip(),
            QStringLiteral(
                "Die zu vergleichenden Verzeichnisse zunächst in die linke und dann in die rechte "
                "Spalte ziehen."));

        w_.form->LoadToolTips(false);
        for (QWidget* w :
             {static_cast<QWidget*>(btn(Btn::Synchronise)), static_cast<QWidget*>(btn(Btn::Help)),
              static_cast<QWidget*>(panel(1)), static_cast<QWidget*>(child<QProgressBar>("Pbar")),
              static_cast<QWidget*>(option(Opt::Age))})
            QCOMPARE(w->toolTip(), QString());
        QCOMPARE(child<QLabel>("Image2")->toolTip(), image2Tip);

        // Turning tips back on restores their texts, shown here by the age option.
        w_.form->LoadToolTips(true);
        QCOMPARE(option(Opt::Age)->toolTip(),
                 QStringLiteral("Wählt den versionsbezogenen Vergleichsmodus"));
    }

    // Panel 2 gets "Status: " in front of non-empty text, empty text clears panel 2 with no
    // prefix, and panel 1 shows its text unchanged.
    void setStatusPrefixRules_data() {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("panel 2 gets the prefix") << 2 << "Fertig."
                                                 << "Status: Fertig.";
        QTest::newRow("empty text empties panel 2") << 2 << ""
                                                    << "";
        QTest::newRow("panel 1 never gets it") << 1 << "12 Dateien"
                                               << "12 Dateien";
    }

    void setStatusPrefixRules() {
        QFETCH(int, panel);
        QFETCH(QString, text);
        // Writing "vorher" first makes the second call replace existing text, so the empty-text
        // row proves the panel is really cleared and not just still empty from load.
        common::SetStatus(w_.form->runView(), qint16(panel), QStringLiteral("vorher"));
        common::SetStatus(w_.form->runView(), qint16(panel), text);
        // this-> is needed because the fetched local int named panel hides the member function
        // panel().
        QTEST(this->panel(panel)->text(), "shown");
    }

    void enableCompareBtnGatesOnlyTheCompareButton() {
        common::EnableCompareBtn(w_.form->runView(), false);
        QVERIFY(!btn(Btn::Compare)->isEnabled());
        for (Btn i : {Btn::Info, Btn::End, Btn::Help}) QVERIFY(btn(i)->isEnabled());
        common::EnableCompareBtn(w_.form->runView(), true);
        QVERIFY(btn(Btn::Compare)->isEnabled());
    }

    // InitListe drops all rows but keeps the header captions and the sort state recorded by an
    // earlier column click; on an already empty list it changes nothing.
    void initListeKeepsHeadersAndSortState() {
        w_.form->InitListe();  // on an empty list: nothing happens
        QCOMPARE(w_.form->list().size(), 0);
        w_.form->list().appendRow("a");
        w_.form->list().setHeaderText(ListColumn::LeftName, QStringLiteral("/left/"));
        // The click records RightName as the sort column and switches auto sort on before
        // InitListe runs.
        w_.form->Liste_ColumnClick(ListColumn::RightName);
        w_.form->InitListe();
        QCOMPARE(w_.form->list().size(), 0);
        QCOMPARE(w_.form->list().headerText(ListColumn::LeftName), QStringLiteral("/left/"));
        QCOMPARE(w_.form->list().sortColumn(), ListColumn::RightName);
        QVERIFY(w_.form->list().autoSort());
        QVERIFY(w_.form->lastSortColumn() == ListColumn::RightName);
    }

    // The rows are added as b, c, a. A real click on column 0's header first sorts ascending, so
    // "a" comes first; a second click flips to descending, so "c" comes first. Both times the
    // selected row still holds "b", so the selection follows the row, not its position.
    void headerClickReachesTheListOnlyThroughTheHandler() {
        auto& list = w_.form->list();
        for (const char* name : {"b", "c", "a"}) list.appendRow(name);
        auto* view = child<QTableView>("Liste");
        // Real mouse events on the header viewport need a shown and exposed window.
        w_.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.form.get()));
        // The point lies 20 pixels into the first header section and halfway down the header's
        // height.
        const QPoint header1(view->horizontalHeader()->sectionViewportPosition(0) + 20,
                             view->horizontalHeader()->height() / 2);
        view->setCurrentIndex(list.index(0, 0));  // "b"
        // The selection stays on its whole row: a press on a caption selects no column.
        const auto selected = [&] {
            const QModelIndexList rows = view->selectionModel()->selectedRows();
            // Yields the left name of the single selected row, or an empty string when no row or
            // several rows are selected.
            return rows.size() == 1 ? list.text(rows.first().row(), ListColumn::LeftName)
                                    : QString();
        };
        QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, header1);
        QVERIFY(w_.form->lastSortColumn() == ListColumn::LeftName);
        QCOMPARE(list.text(0, ListColumn::LeftName), QStringLiteral("a"));
        QCOMPARE(selected(), QStringLiteral("b"));
        QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, header1);
        QCOMPARE(list.sortOrder(), Qt::DescendingOrder);
        QCOMPARE(list.text(0, ListColumn::LeftName), QStringLiteral("c"));
        QCOMPARE(selected(), QStringLiteral("b"));
    }

    void headerClickIgnoredDuringARun() {
        // While this scope is alive, a column click records no sort column and leaves auto sort
        // off; the scope ends with the function.
        kestrama::RunGuard::Scope run(w_.form->runGuard());
        w_.form->Liste_ColumnClick(ListColumn::RightName);
        QVERIFY(!w_.form->lastSortColumn());
        QVERIFY(!w_.form->list().autoSort());
    }

    void commandsNotBuiltDoNothing() {
        // Each index, including the negative one, is cast straight to BtnIndex; none of them may
        // prompt or open anything through the shell double.
        for (qint16 i : {1, 2, 3, 4, 5, 6, 11, -1}) w_.form->Btn_Click(Form1::BtnIndex(i));
        QVERIFY(w_.prompter.asked.isEmpty());
        QVERIFY(w_.shell.opened.isEmpty());
    }

    // Clicking End sets the run guard's stop request and hides the window; the window is shown
    // first so that hiding can be observed.
    void endStopsARunAndClosesTheWindow() {
        w_.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.form.get()));
        btn(Btn::End)->click();
        QVERIFY(w_.form->runGuard().stopRequested());
        QVERIFY(!w_.form->isVisible());
    }

    void messageBoxAnsweredThroughTheDouble() {
        // The double answers with its scripted answers and records each request, so the title
        // passed in can be checked afterwards.
        w_.prompter.script({kestrama::MessageAnswer::Retry});
        const kestrama::MessageAnswer answer =
            w_.prompter.ask({QStringLiteral("Frage"), kestrama::MessageButtons::AbortRetryIgnore,
                             kestrama::MessageIcon::Critical, 1, QStringLiteral("Kestrama")});
        QCOMPARE(answer, kestrama::MessageAnswer::Retry);
        QCOMPARE(w_.prompter.asked.size(), 1);
        QCOMPARE(w_.prompter.asked[0].title, QStringLiteral("Kestrama"));
    }

    // The button set is passed as an int; for abort/retry/ignore, default index 1 selects
    // "&Wiederholen".
    void realMessageBoxReadsGerman_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("ok") << int(kestrama::MessageButtons::Ok) << QStringList{"OK"} << 0;
        QTest::newRow("yes/no") << int(kestrama::MessageButtons::YesNo)
                                << QStringList{"&Ja", "&Nein"} << 0;
        QTest::newRow("abort/retry/ignore")
            << int(kestrama::MessageButtons::AbortRetryIgnore)
            << QStringList{"&Abbrechen", "&Wiederholen", "&Ignorieren"} << 1;
    }

    void realMessageBoxReadsGerman() {
        QFETCH(int, buttons);
        QFETCH(QStringList, texts);
        QFETCH(int, defaultButton);
        kestrama::QtMessagePrompter real(w_.form.get());
        QStringList seen;
        QString shownText;
        QString defaultText;
        // The zero-delay shot fires once ask() runs the modal box's event loop. It records the
        // box's captions, text and default caption, then clicks the default button so that ask()
        // returns.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons()) seen << b->text();
            shownText = box->text();
            defaultText = box->defaultButton()->text();
            box->defaultButton()->click();
        });
        // The text separates its lines with a bare "\r", and the box is expected to show it as
        // "\n".
        real.ask({QStringLiteral("Zeile 1\rZeile 2"), kestrama::MessageButtons(buttons),
                  kestrama::MessageIcon::Information, defaultButton, QStringLiteral("Kestrama")});
        // Both lists are sorted so the comparison does not depend on the order in which the box
        // lays out its buttons.
        seen.sort();
        texts.sort();
        QCOMPARE(seen, texts);
        QCOMPARE(shownText, QStringLiteral("Zeile 1\nZeile 2"));
        // With three buttons, default index 1 means "&Wiederholen"; otherwise the first caption is
        // expected, which matches index 0 in the sorted lists ("OK", or "&Ja" before "&Nein").
        QCOMPARE(defaultText, texts.size() == 3 ? QStringLiteral("&Wiederholen") : texts.first());
    }

    // Lines are separated by carriage returns alone: one in a name (or any other control
    // character) shows as U+FFFD and leaves the box its lines.
    void realMessageBoxShowsControlCharactersVisibly() {
        kestrama::QtMessagePrompter real(w_.form.get());
        QString shownText;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownText = box->text();
            box->defaultButton()->click();
        });
        // displayName turns the "\r" inside the file name into U+FFFD, so only the "\r" after the
        // closing quote breaks the line; the tab and "\n" in the message also show as U+FFFD.
        const QString name = kestrama::displayName(QByteArray("/d/a\rb.txt"));
        real.ask({"Die Datei '" + name + "'\rkonnte nicht gelöscht werden.\tx\ny",
                  kestrama::MessageButtons::Ok, kestrama::MessageIcon::Critical, 0,
                  QStringLiteral("Kestrama")});
        QCOMPARE(shownText, QStringLiteral("Die Datei '/d/a\uFFFDb.txt'\n"
                                           "konnte nicht gelöscht werden.\uFFFDx\uFFFDy"));
    }

    // Ctrl+C in a box puts the whole box on the clipboard (the only way to read a box
    // from outside the program).
    void realMessageBoxCopiesItselfOnCtrlC() {
        kestrama::QtMessagePrompter real(w_.form.get());
        // The clipboard is preset so that a copy which did nothing would leave "vorher" behind and
        // fail the comparison.
        QGuiApplication::clipboard()->setText("vorher");
        QString copied;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The box must be the active window before the key click, or Ctrl+C would not reach
            // it.
            box->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(box));
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            box->defaultButton()->click();
        });
        real.ask({QStringLiteral("Zeile 1\rZeile 2"), kestrama::MessageButtons::YesNo,
                  kestrama::MessageIcon::Information, 0, QStringLiteral("Kestrama")});
        // The expected copy has dashed lines around the title, the text with "\r" turned into
        // "\n", and the button captions without & marks, each followed by three spaces.
        const QString dashes = "---------------------------\n";
        QCOMPARE(copied, dashes + "Kestrama\n" + dashes + "Zeile 1\nZeile 2\n" + dashes +
                             "Ja   Nein   \n" + dashes);
    }
};

KESTRAMA_REGISTER_TEST(MainWindowTest);

#include "test_main_window.moc"
