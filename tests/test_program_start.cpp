#include <sys/stat.h>
#include <QCheckBox>
#include <QProcess>
#include <QTest>

#include "main_window/program_start.h"
#include "support/controls.h"
#include "support/scripted_places.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::Side;
using kestrama::testing::TempTree;

namespace {

const QString kNotAFolder = "Bitte nur Verzeichnisse (keine Einzeldateien) in die Liste ziehen!";

// The real program, started as a user starts it from a terminal without a display: any
// attempt to open a window would end it with Qt's complaint instead of the answer.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTRAMA_EXECUTABLE), arguments);
    if (!process.waitForFinished(60000)) process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

// The program's start: the command line's folders arrive as drops on the main window, and
// --help, --version and mistakes are answered without one.
class ProgramStartTest : public QObject {
    Q_OBJECT

private:
    // The doubles; the window is the one the start opens.
    kestrama::testing::WindowFixture w_;
    TempTree tree_;  // the working directory of the start, with the folders inside

    // Network places as the desktop has them mounted.
    std::shared_ptr<kestrama::testing::ScriptedPlaces> places_;

    // Starts as `kestrama arguments...` from the tree's root would.
    void start(const QList<QByteArray>& arguments) {
        QList<QByteArray> line{"kestrama"};
        line += arguments;
        kestrama::PlatformServices services = w_.services();
        services.places.resolver = places_;
        w_.form = kestrama::openMainWindow(kestrama::parseCommandLine(line), tree_.nativeRoot(),
                                           services);
    }
    // Lets the queued drops run. They run together in one turn of the event loop, so once
    // the first yield or box has been seen, all of them are over.
    void waitForDrops() {
        QTRY_VERIFY(w_.yield.count > 0 || !w_.prompter.asked.isEmpty());
        QVERIFY(!w_.form->runGuard().isBusy());
    }
    QString panel(int n) const { return kestrama::testing::panelText(w_.form.get(), n); }
    QByteArray folder(const QByteArray& relative) const {
        return tree_.nativeRoot() + '/' + relative + '/';
    }

private Q_SLOTS:
    void init() {
        w_.init(kestrama::testing::WindowFixture::NoWindow);  // each test starts the program
        tree_.addFile("links/gleich.txt", "abc");
        tree_.addFile("links/unter/nur-links.txt", "l");
        tree_.addFile("rechts/gleich.txt", "abc");
        tree_.addFile("rechts/nur-rechts.txt", "r");
        tree_.addFile("eine-datei.txt", "d");
        // The fixture makes folders through strings; this one's name is no UTF-8.
        ::mkdir(folder("ordner-\xe4").constData(), 0755);
        tree_.addNativeFile("ordner-\xe4/x.txt", "x");
        places_ = std::make_shared<kestrama::testing::ScriptedPlaces>();
        places_->answer("smb://nas/fotos%20alt", folder("rechts"));
    }
    void cleanup() { w_.cleanup(); }

    // Relative, absolute and non-UTF-8 names: each is the folder a drop of it would give.
    void twoFoldersFillBothSides_data() {
        QTest::addColumn<QByteArray>("leftArgument");
        QTest::addColumn<QByteArray>("rightArgument");
        QTest::addColumn<QByteArray>("leftDir");
        QTest::addColumn<QByteArray>("rightDir");
        const QByteArray root = tree_.nativeRoot();
        QTest::newRow("relative") << QByteArray("links") << QByteArray("./rechts/")
                                  << QByteArray("links") << QByteArray("rechts");
        QTest::newRow("absolute") << root + "/links" << root + "//rechts/" << QByteArray("links")
                                  << QByteArray("rechts");
        QTest::newRow("native bytes, dot-dot after names")
            << QByteArray("ordner-\xe4") << QByteArray("links/unter/../../rechts")
            << QByteArray("ordner-\xe4") << QByteArray("links/unter/../../rechts");
    }
    void twoFoldersFillBothSides() {
        QFETCH(QByteArray, leftArgument);
        QFETCH(QByteArray, rightArgument);
        QFETCH(QByteArray, leftDir);
        QFETCH(QByteArray, rightDir);
        start({leftArgument, rightArgument});
        QVERIFY(w_.form->isVisible());
        waitForDrops();

        QVERIFY2(w_.prompter.asked.isEmpty(), qPrintable(w_.prompter.asked.value(0).text));
        QCOMPARE(w_.form->roots().root(Side::Left), folder(leftDir));
        QCOMPARE(w_.form->roots().root(Side::Right), folder(rightDir));
        QCOMPARE(w_.form->list().headerText(ListColumn::LeftName),
                 QString::fromUtf8(folder(leftDir)));
        QCOMPARE(w_.form->list().headerText(ListColumn::RightName),
                 QString::fromUtf8(folder(rightDir)));
        QCOMPARE(w_.form->list().size(), 3);
        QCOMPARE(panel(1), "3 Dateien");
        QCOMPARE(panel(2), "Status: Eintragung der Dateien abgeschlossen.");
        QVERIFY(kestrama::testing::compareButton(w_.form.get())->isEnabled());
    }

    void oneFolderFillsTheLeftSide() {
        start({"links"});
        waitForDrops();
        QVERIFY(w_.prompter.asked.isEmpty());
        QCOMPARE(w_.form->roots().root(Side::Left), folder("links"));
        QCOMPARE(w_.form->roots().root(Side::Right), QByteArray());
        QCOMPARE(w_.form->list().headerText(ListColumn::RightName), "Zweiter Ordner");
        QCOMPARE(w_.form->list().size(), 2);
        QCOMPARE(panel(1), "2 Dateien");
        QCOMPARE(panel(2), "Status: Eintragung der Dateien abgeschlossen.");
    }

    // What is no folder gets the drop's own box and changes nothing on its side; the other
    // side is taken all the same, as a second drop would be.
    void whatIsNoFolderIsRefused_data() {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("leftDir");
        QTest::addColumn<QByteArray>("rightDir");
        using L = QList<QByteArray>;
        QTest::newRow("a file on the left") << L{"eine-datei.txt"} << QByteArray() << QByteArray();
        QTest::newRow("a missing path on the left") << L{"fehlt"} << QByteArray() << QByteArray();
        QTest::newRow("a missing path, then a folder")
            << L{"fehlt", "rechts"} << QByteArray() << folder("rechts");
        QTest::newRow("a folder, then a file")
            << L{"links", "eine-datei.txt"} << folder("links") << QByteArray();
    }
    void whatIsNoFolderIsRefused() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, leftDir);
        QFETCH(QByteArray, rightDir);
        start(arguments);
        waitForDrops();
        QCOMPARE(w_.prompter.asked.size(), 1);
        const kestrama::MessageRequest& box = w_.prompter.asked.first();
        QCOMPARE(box.text, kNotAFolder);
        QCOMPARE(box.buttons, kestrama::MessageButtons::Ok);
        QCOMPARE(box.icon, kestrama::MessageIcon::None);
        QCOMPARE(box.title, "Kestrama");
        QCOMPARE(w_.form->roots().root(Side::Left), leftDir);
        QCOMPARE(w_.form->roots().root(Side::Right), rightDir);
        QVERIFY(kestrama::testing::compareButton(w_.form.get())->isEnabled());
    }

    // A URL beside a path: a mounted place is taken where it is mounted; any other gets the
    // box that names it, and the other side is taken all the same.
    void networkPlaces_data() {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("leftDir");
        QTest::addColumn<QByteArray>("rightDir");
        QTest::addColumn<QString>("box");
        using L = QList<QByteArray>;
        QTest::newRow("mounted place on the right")
            << L{"links", "smb://nas/fotos alt"} << folder("links") << folder("rechts") << "";
        QTest::newRow("mounted place on the left")
            << L{"smb://nas/fotos%20alt", "links"} << folder("rechts") << folder("links") << "";
        QTest::newRow("place not mounted")
            << L{"sftp://nas/x", "links"} << QByteArray() << folder("links") << "sftp://nas/x";
        QTest::newRow("web address") << L{"links", "https://example.org/x"} << folder("links")
                                     << QByteArray() << "https://example.org/x";
        QTest::newRow("file URL") << L{"file://" + folder("links")} << folder("links")
                                  << QByteArray() << "";
    }
    void networkPlaces() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, leftDir);
        QFETCH(QByteArray, rightDir);
        QFETCH(QString, box);
        start(arguments);
        waitForDrops();
        QStringList boxes;
        for (const kestrama::MessageRequest& asked : w_.prompter.asked) boxes << asked.text;
        QCOMPARE(boxes, box.isEmpty()
                            ? QStringList()
                            : QStringList{"Dieser Netzwerkort ist auf diesem Rechner nicht als "
                                          "Ordner erreichbar:\r" +
                                          box +
                                          "\rBitte den Ort zuerst im Dateimanager öffnen und "
                                          "erneut ziehen."});
        QCOMPARE(w_.form->roots().root(Side::Left), leftDir);
        QCOMPARE(w_.form->roots().root(Side::Right), rightDir);
    }

    // With the immediate start switched on, the comparison follows the right folder.
    void immediateComparisonFollowsTheRightFolder() {
        w_.prompter.script({});
        start({"links", "rechts"});
        kestrama::testing::control<QCheckBox>(w_.form.get(), "SofortStartCheck")->setChecked(true);
        waitForDrops();
        QTRY_COMPARE(w_.prompter.asked.size(), 1);
        QVERIFY(w_.prompter.asked.first().text.startsWith("Ergebnis des Binärvergleichs"));
        QStringList markers;
        for (int row = 0; row < w_.form->list().size(); ++row)
            markers << w_.form->list().text(row, ListColumn::Marker);
        markers.sort();
        QCOMPARE(markers, QStringList({"=", "?", "?"}));
    }

    void answersWithoutAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString help = kestrama::commandLineHelp();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Kestrama 2.5.3\n"
                                   << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << help << "";
        QTest::newRow("-h with folders") << QStringList{"links", "-h"} << 0 << help << "";
        QTest::newRow("unknown option") << QStringList{"--bogus", "links"} << 2 << ""
                                        << "kestrama: Unbekannte Option: --bogus\n\n" + help;
        QTest::newRow("three folders")
            << QStringList{"a", "b", "c"} << 2 << ""
            << "kestrama: Zu viele Ordner: höchstens zwei, der linke und der rechte.\n\n" + help;
    }
    void answersWithoutAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const ProgramRun run = runProgram(arguments);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, out);
        QCOMPARE(run.status, status);
    }
};

KESTRAMA_REGISTER_TEST(ProgramStartTest);

#include "test_program_start.moc"
