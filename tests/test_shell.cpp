/*
 * Checks the shell helpers: how ShowHelpFrom picks a help page from a given file and the program
 * directory, how paths are completed and tested, and how targets become the URLs handed to the
 * shell. A ScriptedPrompter records each message box and a RecordingShell records each URL that
 * would be opened. Both are members reset by init before every test, so each test reads only what
 * its own calls left. Temporary trees built inside each test supply the files, directories, links
 * and fifos that the lookups meet. The last test reaches the same helpers through the main
 * window's help button and picture.
 */
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "shell/quensammlung.h"
#include "support/controls.h"
#include "support/recording_shell.h"
#include "support/scripted_prompter.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"
#include "widgets/clickable_image.h"

using kestrama::testing::RecordingShell;
using kestrama::testing::ScriptedPrompter;
using kestrama::testing::TempTree;

namespace {

const QString kNotFound = "Die Online-Hilfe konnte leider nicht gefunden werden ...";
const QString kSentToBrowser = "HTML-Hilfetext wurde an den Standard-Browser geschickt ...";

// Asserts all four fields of a recorded box, so a box with the right text but other buttons, icon
// or title still fails.
void verifyInformationBox(const kestrama::MessageRequest& box, const QString& text) {
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, kestrama::MessageButtons::Ok);
    QCOMPARE(box.icon, kestrama::MessageIcon::Information);
    QCOMPARE(box.title, QStringLiteral("Kestrama"));
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT

private:
    // Records each box instead of showing it, and records each URL instead of opening it; both
    // start empty again in init.
    ScriptedPrompter prompter_;
    RecordingShell shell_;

    // The program directory as ShowHelpFrom takes it: native bytes ending in a slash, e.g. a root
    // of "/tmp/x" gives "/tmp/x/prog/".
    QByteArray programDir(const TempTree& tree) { return tree.nativeRoot() + "/prog/"; }

private Q_SLOTS:
    // Runs before each test function and each data row, so checks such as asked.size() == 1 count
    // only that row's boxes.
    void init() {
        prompter_ = {};
        shell_.opened.clear();
    }

    // What lies in the program's directory "prog/" and which file is given decide what opens.
    void showHelpSearchOrder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("opened");  // empty: nothing opens, the not-found box shows

        const QStringList both = {"prog/hilfe.htm", "prog/index.htm"};
        QTest::newRow("given file wins")
            << (both + QStringList{"docs/eigene.htm"}) << "docs/eigene.htm"
            << "docs/eigene.htm";
        // A given file that does not exist falls back to the program directory's pages, with
        // hilfe.htm taken before index.htm.
        QTest::newRow("given file missing") << both << "docs/fehlt.htm"
                                            << "prog/hilfe.htm";
        QTest::newRow("both pages") << both << ""
                                    << "prog/hilfe.htm";
        QTest::newRow("only index") << QStringList{"prog/index.htm"} << ""
                                    << "prog/index.htm";
        // Only hilfe.htm and index.htm are looked for; any other page in prog/ is ignored.
        QTest::newRow("neither") << QStringList{"prog/liesmich.htm"} << ""
                                 << "";
        // A given name that starts with a dot is passed over even though the file exists.
        QTest::newRow("given dot-name")
            << QStringList{"prog/index.htm", "docs/.versteckt.htm"} << "docs/.versteckt.htm"
            << "prog/index.htm";
        // Only what reaches a plain file counts: a directory, a broken link or a fifo under a
        // page's name is treated as missing.
        QTest::newRow("directory named hilfe.htm")
            << QStringList{"prog/hilfe.htm/", "prog/index.htm"} << ""
            << "prog/index.htm";
        QTest::newRow("given directory") << QStringList{"docs/", "prog/index.htm"} << "docs"
                                         << "prog/index.htm";
        // A link to an existing page counts, and the page is opened under the link's own path, not
        // its target's.
        QTest::newRow("link to a page counts")
            << QStringList{"seiten/h.htm", "prog/hilfe.htm->../seiten/h.htm"} << ""
            << "prog/hilfe.htm";
        QTest::newRow("broken link is missing")
            << QStringList{"prog/hilfe.htm->../weg.htm", "prog/index.htm"} << ""
            << "prog/index.htm";
        QTest::newRow("fifo is missing") << QStringList{"prog/hilfe.htm|", "prog/index.htm"} << ""
                                         << "prog/index.htm";
    }

    void showHelpSearchOrder() {
        QFETCH(QStringList, files);
        QFETCH(QString, given);
        QFETCH(QString, opened);
        TempTree tree;
        tree.addDir("prog");
        // An entry's form gives its kind: a trailing '/' makes a directory, a trailing '|' a fifo,
        // and "name->target" a symbolic link whose target is relative to the link's folder.
        // Anything else becomes a small HTML file.
        for (const QString& entry : files) {
            if (entry.endsWith('/')) {
                tree.addDir(entry);
            } else if (entry.endsWith('|')) {
                // chopped(1) drops the '|' marker, and mkfifo takes the path as native bytes.
                QVERIFY(::mkfifo(QFile::encodeName(tree.path(entry.chopped(1))).constData(),
                                 0644) == 0);
            } else if (entry.contains("->")) {
                const QStringList link = entry.split("->");
                QVERIFY(QFile::link(link[1], tree.path(link[0])));
            } else {
                tree.addFile(entry, "<html></html>");
            }
        }

        // An empty given name is passed as a null string. file is in-out and is checked after the
        // call.
        QString file = given.isEmpty() ? QString() : tree.path(given);
        kestrama::ShowHelpFrom(programDir(tree), prompter_, shell_, file, false);

        if (opened.isEmpty()) {
            QVERIFY(shell_.opened.isEmpty());
            QCOMPARE(prompter_.asked.size(), 1);
            verifyInformationBox(prompter_.asked[0], kNotFound);
            // Even when nothing opens, file is left naming prog/index.htm.
            QCOMPARE(file, tree.path("prog/index.htm"));
        } else {
            QCOMPARE(shell_.opened, QList<QUrl>{QUrl::fromLocalFile(tree.path(opened))});
            QVERIFY(prompter_.asked.isEmpty());
            // When a page opens, file names that page, so the caller can see which one was taken.
            QCOMPARE(file, tree.path(opened));
        }
    }

    void showHelpConfirmsOnlyWhenAskedAndOpened() {
        TempTree tree;
        tree.addFile("prog/hilfe.htm");
        QString file;
        // The last argument asks for the sent-to-browser box, which shows only after a page was
        // opened.
        kestrama::ShowHelpFrom(programDir(tree), prompter_, shell_, file, true);
        QCOMPARE(shell_.opened.size(), 1);
        QCOMPARE(prompter_.asked.size(), 1);
        verifyInformationBox(prompter_.asked[0], kSentToBrowser);

        // Without a page only the not-found box shows, even when asked to confirm.
        init();
        // The init() call above cleared the first half's box and URL, so the counts below come
        // only from the second call.
        TempTree empty;
        empty.addDir("prog");
        file.clear();
        kestrama::ShowHelpFrom(programDir(empty), prompter_, shell_, file, true);
        QVERIFY(shell_.opened.isEmpty());
        QCOMPARE(prompter_.asked.size(), 1);
        verifyInformationBox(prompter_.asked[0], kNotFound);
    }

    void showHelpOpensARelativeFileByItsAbsolutePath() {
        TempTree tree;
        tree.addFile("eigene.htm");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tree.root()));
        QString file = "eigene.htm";
        // A relative given file is resolved against the current directory, not the program
        // directory. The program directory plays no part here because the file exists.
        kestrama::ShowHelpFrom("/nirgends/", prompter_, shell_, file, false);
        // Restores the working directory before any check, since a failing QCOMPARE returns at
        // once and would leave it changed for later tests.
        QDir::setCurrent(before);
        QCOMPARE(shell_.opened, QList<QUrl>{QUrl::fromLocalFile(tree.path("eigene.htm"))});
        QCOMPARE(file, tree.path("eigene.htm"));
    }

    void showHelpKeepsTheBytesOfAProgramDirectory() {
        TempTree tree;
        // The \xff byte makes the directory name invalid UTF-8. The URL must still carry these
        // exact bytes, percent-encoded with the slashes kept.
        const QByteArray dir = tree.nativeRoot() + "/prog\xff";
        QVERIFY(::mkdir(dir.constData(), 0755) == 0);
        tree.addNativeFile("prog\xff/hilfe.htm", "<html></html>");
        QString file;
        kestrama::ShowHelpFrom(dir + '/', prompter_, shell_, file, false);
        QCOMPARE(shell_.opened.size(), 1);
        QCOMPARE(shell_.opened[0].toEncoded(),
                 "file://" + dir.toPercentEncoding("/") + "/hilfe.htm");
    }

    void addBackslash_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ends in slash") << QByteArray("/usr/lib/") << QByteArray("/usr/lib/");
        QTest::newRow("no slash") << QByteArray("/usr/lib") << QByteArray("/usr/lib/");
        QTest::newRow("root") << QByteArray("/") << QByteArray("/");
        // An empty path becomes "/", just like the root.
        QTest::newRow("empty") << QByteArray() << QByteArray("/");
    }

    void addBackslash() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);
        QCOMPARE(QUENSAMMLUNG::AddBackslash(path), expected);
    }

    void appPath() {
        QCOMPARE(kestrama::AppPathOf("/usr/lib/kestrama/kestrama"),
                 QByteArray("/usr/lib/kestrama/"));
        // A program at the root gives "/", not an empty string.
        QCOMPARE(kestrama::AppPathOf("/kestrama"), QByteArray("/"));
        QCOMPARE(QUENSAMMLUNG::AppPath(),
                 QFile::encodeName(QCoreApplication::applicationDirPath()) + '/');
    }

    void fileExistsRefusesWhatIsNoPlainFile() {
        TempTree tree;
        tree.addFile("a.htm");
        QVERIFY(QUENSAMMLUNG::FileExists(tree.nativeRoot() + "/a.htm"));
        // A trailing slash is refused. So is a path with an embedded NUL byte, even though its
        // part before the NUL names the existing file. An empty name is refused too.
        QVERIFY(!QUENSAMMLUNG::FileExists(tree.nativeRoot() + "/a.htm/"));
        QVERIFY(
            !QUENSAMMLUNG::FileExists(tree.nativeRoot() + "/a.htm" + QByteArray(1, '\0') + "x"));
        QVERIFY(!QUENSAMMLUNG::FileExists(QByteArray()));
    }

    void shellUrls_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("url");
        // A local path becomes a file URL with blanks percent-encoded. A target that has no scheme
        // and is not a path gets https, and an existing scheme is kept as given.
        QTest::newRow("local path")
            << QByteArray("/opt/k 1/hilfe.htm") << QByteArray("file:///opt/k%201/hilfe.htm");
        QTest::newRow("bare host")
            << QByteArray("www.kestrama.example") << QByteArray("https://www.kestrama.example");
        QTest::newRow("host and path") << QByteArray("www.kestrama.example/download")
                                       << QByteArray("https://www.kestrama.example/download");
        QTest::newRow("with scheme")
            << QByteArray("http://a.example/x") << QByteArray("http://a.example/x");
        // Only blanks are encoded in the mailto query; the parentheses stay as they are.
        QTest::newRow("mailto, blanks encoded")
            << QByteArray("mailto:a@b.example?subject=K (V1) unter X")
            << QByteArray("mailto:a@b.example?subject=K%20(V1)%20unter%20X");
    }

    void shellUrls() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, url);
        QUENSAMMLUNG::ShellOpen(shell_, target);
        QCOMPARE(shell_.opened.size(), 1);
        QCOMPARE(shell_.opened[0].toEncoded(), url);
    }

    void shellOpenOfNothingOpensNothing() {
        // An empty target opens nothing, rather than an empty URL.
        QUENSAMMLUNG::ShellOpen(shell_, QByteArray());
        QVERIFY(shell_.opened.isEmpty());
    }

    void fixedPages() {
        QUENSAMMLUNG::OpenHomePage(shell_);
        QUENSAMMLUNG::OpenMagazinePage(shell_);
        QCOMPARE(shell_.opened, (QList<QUrl>{QUrl("https://www.kestrama.example"),
                                             QUrl("https://www.dateiwelt-magazin.example")}));
    }

    // The main window's help button and picture reach the shell services.
    void mainWindowConnections() {
        kestrama::testing::WindowFixture w;
        w.init(kestrama::testing::WindowFixture::Hidden);
        // No help page lies beside the test program.
        kestrama::testing::button(w.form.get(), Form1::BtnIndex::Help)->click();
        QCOMPARE(w.prompter.asked.size(), 1);
        verifyInformationBox(w.prompter.asked[0], kNotFound);
        QVERIFY(w.shell.opened.isEmpty());

        // The picture is found by its object name, and a left click on it opens the magazine page.
        auto* image = w.form->findChild<kestrama::ClickableImage*>("Image2");
        QTest::mouseClick(image, Qt::LeftButton);
        QCOMPARE(w.shell.opened, QList<QUrl>{QUrl("https://www.dateiwelt-magazin.example")});
    }
};

KESTRAMA_REGISTER_TEST(ShellTest);

#include "test_shell.moc"
