/*
 * Checks the info window: the paragraph layout of its text, the captions and tooltips of its
 * labels and buttons, where it places itself on a given screen rectangle, which URL each button
 * and the logo hand to the shell, and how the main window keeps one modeless instance of it. Every
 * test slot gets a fresh form from init on a 1024 x 768 screen, with the shell's record of opened
 * URLs cleared, and loses it in cleanup. Tests that need another screen build their own form. URLs
 * are never launched; they are read back from shell_.opened.
 */
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "info_dialog/info_form.h"
#include "info_dialog/info_texts.h"
#include "shell/version.h"
#include "support/controls.h"
#include "support/recording_shell.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"
#include "widgets/clickable_image.h"

using kestrama::testing::RecordingShell;

namespace {

// The address expected in button 0's tooltip and in its mailto target.
const QString kMail = "support@kestrama.example";

// The info windows besides the one a test holds itself.
QList<InfoForm*> openInfoForms(const InfoForm* own) {
    // Only top-level widgets that are InfoForm count, and the form passed in is skipped, so the
    // fixture's own form_ never adds to the count of windows the main window opened.
    QList<InfoForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<InfoForm*>(w); form && form != own) forms << form;
    return forms;
}

}  // namespace

class InfoDialogTest : public QObject {
    Q_OBJECT

private:
    RecordingShell shell_;
    // Owned here; init turns off WA_DeleteOnClose so that closing the window cannot delete it out
    // from under this pointer.
    std::unique_ptr<InfoForm> form_;

    // Looks the button up by object name, "Btn0" to "Btn4"; a missing name yields null, which
    // every caller dereferences unchecked.
    QPushButton* btn(int index) {
        return form_->findChild<QPushButton*>(QStringLiteral("Btn%1").arg(index));
    }

private Q_SLOTS:
    void init() {
        // Emptied first so that size checks such as the single entry in
        // buttonsOpenTheMakersAddresses count only this test's clicks.
        shell_.opened.clear();
        form_ = std::make_unique<InfoForm>(shell_, QRect(0, 0, 1024, 768));
        form_->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
    }
    void cleanup() { form_.reset(); }

    // Paragraphs are separated by exactly two '\r', lines inside a paragraph by one, and '\n'
    // never appears; the year passed in shows up in the second paragraph, and only the fifth
    // paragraph holds lines, three bullet items.
    void infoTextSeparators() {
        const QString text = kestrama::infoText("2031");
        QVERIFY(!text.contains('\n'));
        QVERIFY(!text.contains("\r\r\r"));
        const QStringList paragraphs = text.split("\r\r");
        QCOMPARE(paragraphs.size(), 6);
        QCOMPARE(
            paragraphs[0],
            QString::fromUtf8("Kestrama \u2013 Verzeichnisse vergleichen und abgleichen (V2.5.3)"));
        QVERIFY2(paragraphs[1].contains(" - 2031 "), qPrintable(paragraphs[1]));
        QVERIFY(!paragraphs[1].contains('\r'));
        const QStringList items = paragraphs[4].split('\r');
        QCOMPARE(items.size(), 3);
        for (const QString& item : items)
            QVERIFY2(item.startsWith(QString::fromUtf8("  \u2022 ")), qPrintable(item));
        for (int p : {2, 3, 5}) QVERIFY(!paragraphs[p].contains('\r'));
    }

    void loadedWindow() {
        QCOMPARE(form_->windowTitle(), QString::fromUtf8("Info über Kestrama"));
        QVERIFY(form_->isWindow());
        QVERIFY(!form_->parentWidget());
        QCOMPARE(form_->windowModality(), Qt::NonModal);

        auto* label = form_->findChild<QLabel*>("Label0");
        const QString year = QDate::currentDate().toString("yyyy");
        // The year comes from today's date, so the expected text is built the same way; the label
        // shows each '\r' as a line break '\n'.
        QCOMPARE(label->text(), kestrama::infoText(year).replace('\r', '\n'));
        QVERIFY(!form_->findChild<QLabel*>("Image1")->pixmap().isNull());
        QVERIFY(!form_->findChild<QLabel*>("Image1")->toolTip().isEmpty());

        QCOMPARE(btn(3)->text(), QStringLiteral("Fenster &schliessen"));
        QCOMPARE(btn(3)->toolTip(), QStringLiteral("... bringt Sie zurück zum Programm"));
        // Each of buttons 0 to 4 carries an '&' mnemonic.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(btn(i)->text().contains('&'), qPrintable(btn(i)->text()));
        QCOMPARE(
            btn(0)->toolTip(),
            "... startet Ihr E-Mail-Programm für eine Nachricht an mich unter ''" + kMail + "''");
        const QString web = "... startet Ihren Web-Browser mit dem Ziel ";
        QCOMPARE(btn(1)->toolTip(), web + "www.kestrama.example");
        QCOMPARE(btn(2)->toolTip(), web + "www.kestrama.example/download");
        QCOMPARE(btn(4)->toolTip(), web + "www.kestrama.example/ueber-uns");
    }

    // A screen 640 wide or 480 high puts the form at the screen's top-left corner, while 641 x 481
    // already centres it; the second-screen rows check that both results are offset by that
    // screen's own top-left.
    void placement_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("centred");
        QTest::newRow("640 x 480") << QRect(0, 0, 640, 480) << false;
        QTest::newRow("narrow") << QRect(0, 0, 640, 1024) << false;
        QTest::newRow("low") << QRect(0, 0, 1280, 480) << false;
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << true;
        QTest::newRow("641 x 481") << QRect(0, 0, 641, 481) << true;
        QTest::newRow("second screen") << QRect(1920, 0, 1024, 768) << true;
        QTest::newRow("second small screen") << QRect(1920, 0, 640, 480) << false;
    }

    void placement() {
        QFETCH(QRect, screen);
        QFETCH(bool, centred);
        InfoForm form(shell_, screen);
        const QSize size = form.size();
        // For example, a 320 x 200 form on the 800 x 600 row would be expected at (240, 200).
        const QPoint expected =
            centred ? screen.topLeft() + QPoint((screen.width() - size.width()) / 2,
                                                (screen.height() - size.height()) / 2)
                    : screen.topLeft();
        QCOMPARE(form.pos(), expected);
    }

    void placementOfAWindowLargerThanTheScreen() {
        // Halving truncates toward zero.
        QCOMPARE(kestrama::infoFormPosition(QRect(0, 0, 800, 600), QSize(903, 705)),
                 QPoint(-51, -52));
    }

    void buttonsOpenTheMakersAddresses_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("url");
        // The subject is compared in encoded form, so each space appears as %20 and the OS version
        // text is appended as Latin-1 bytes.
        const QByteArray subject =
            "Kestrama%20(V2.5.3)%20unter%20Linux%20" + QUENSAMMLUNG::OsVersionText().toLatin1();
        QTest::newRow("e-mail") << 0 << "mailto:" + kMail.toLatin1() + "?subject=" + subject;
        QTest::newRow("home page") << 1 << QByteArray("https://www.kestrama.example");
        QTest::newRow("download") << 2 << QByteArray("https://www.kestrama.example/download");
        QTest::newRow("maker") << 4 << QByteArray("https://www.kestrama.example/ueber-uns");
    }

    void buttonsOpenTheMakersAddresses() {
        QFETCH(int, index);
        QFETCH(QByteArray, url);
        // Exactly one URL must be recorded per click; toEncoded makes the percent-encoding of the
        // mail subject part of the comparison.
        btn(index)->click();
        QCOMPARE(shell_.opened.size(), 1);
        QCOMPARE(shell_.opened[0].toEncoded(), url);
    }

    void mailSubjectNamesBothVersions() {
        // Here the target is compared as plain text, spaces unencoded, with the OS version passed
        // in as an argument.
        QCOMPARE(kestrama::supportMailTarget("5.1.2600"),
                 "mailto:" + kMail + "?subject=Kestrama (V2.5.3) unter Linux 5.1.2600");
    }

    void logoOpensTheHomePage() {
        // The logo is a ClickableImage named Image1; a left click must record exactly the home
        // page and nothing else.
        QTest::mouseClick(form_->findChild<kestrama::ClickableImage*>("Image1"), Qt::LeftButton);
        QCOMPARE(shell_.opened, QList<QUrl>{QUrl("https://www.kestrama.example")});
    }

    void closeButtonClosesAndOtherIndexesDoNothing() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // 5 and -1 lie outside the button indexes 0 to 4: neither closes the window nor opens a
        // URL. Only index 3 hides it, and form_ stays valid because delete-on-close is off.
        form_->Btn_Click(5);
        form_->Btn_Click(-1);
        QVERIFY(form_->isVisible());
        QVERIFY(shell_.opened.isEmpty());
        btn(3)->click();
        QVERIFY(!form_->isVisible());
    }

    // The main window's "&Info": one modeless instance, loaded anew after it was closed, and
    // gone with the main window object (whose shell it uses).
    void singleInstanceFromTheMainWindow() {
        kestrama::testing::WindowFixture main;
        main.init();
        auto* info = kestrama::testing::button(main.form.get(), Form1::BtnIndex::Info);
        info->click();
        info->click();
        // Two clicks on Info must still leave exactly one window besides form_.
        QCOMPARE(openInfoForms(form_.get()).size(), 1);
        QPointer<InfoForm> first = openInfoForms(form_.get()).first();
        QVERIFY(first->isVisible());
        QVERIFY(!QApplication::activeModalWidget());

        first->findChild<QPushButton*>("Btn3")->click();
        // QTRY_VERIFY keeps processing events until the QPointer clears, so the closed window is
        // deleted rather than merely hidden.
        QTRY_VERIFY(first.isNull());
        info->click();
        // A click after the close builds a new window.
        QCOMPARE(openInfoForms(form_.get()).size(), 1);

        // Closing the main window leaves the dialog open; destroying it takes the dialog along.
        QPointer<InfoForm> second = openInfoForms(form_.get()).first();
        main.form->close();
        QVERIFY(second->isVisible());
        main.cleanup();
        // No waiting here: the dialog is gone as soon as cleanup has destroyed the main window
        // object.
        QVERIFY(second.isNull());
    }
};

KESTRAMA_REGISTER_TEST(InfoDialogTest);

#include "test_info_dialog.moc"
