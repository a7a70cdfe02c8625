/*
 * Checks the shell's command-line handling: parseCommandLine turns raw argument bytes into an
 * action, up to two folders and a German error text, and commandLineHelp and versionLine give the
 * fixed texts. absoluteFolderPath joins a folder argument to the working directory and tidies it,
 * and isUrlArgument tells URLs from paths. Each *_data slot fills named columns that the slot of
 * the same name fetches row by row, so a new case is one more newRow with a value for every
 * column.
 */
#include <QTest>

#include "shell/command_line.h"
#include "support/test_registry.h"

using kestrama::CommandLine;
using Action = kestrama::CommandLine::Action;

// Registers Action with Qt's meta-type system so that it can serve as a column type in addColumn
// and QFETCH.
Q_DECLARE_METATYPE(Action)

// Reading `kestrama [LINKER_ORDNER [RECHTER_ORDNER]]` and making its folders absolute.
class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsOptionsAndFolders_data() {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QList<QByteArray>>("folders");
        QTest::addColumn<QString>("error");
        using L = QList<QByteArray>;
        // On success the error column is empty, and folders come back as raw bytes in the order
        // given.
        QTest::newRow("no folder") << L{} << Action::OpenWindow << L{} << "";
        QTest::newRow("one folder") << L{"links"} << Action::OpenWindow << L{"links"} << "";
        QTest::newRow("two folders")
            << L{"links", "/x/rechts"} << Action::OpenWindow << L{"links", "/x/rechts"} << "";
        // Bytes that are not UTF-8 come out as they went in.
        QTest::newRow("native bytes") << L{"ordner-\xe4", "\xff/\xc3\xa4"} << Action::OpenWindow
                                      << L{"ordner-\xe4", "\xff/\xc3\xa4"} << "";
        // After "--" every argument is a folder, even one that looks like an option.
        QTest::newRow("folder after --") << L{"--", "-v"} << Action::OpenWindow << L{"-v"} << "";
        QTest::newRow("--help") << L{"--help"} << Action::ShowHelp << L{} << "";
        // A help or version option discards all folders wherever it stands, so "-h" between two
        // folders still gives ShowHelp with none.
        QTest::newRow("-h with folders") << L{"a", "-h", "b"} << Action::ShowHelp << L{} << "";
        // Help wins over version whichever comes first.
        QTest::newRow("help before version") << L{"-v", "-h"} << Action::ShowHelp << L{} << "";
        QTest::newRow("--version") << L{"--version"} << Action::ShowVersion << L{} << "";
        QTest::newRow("-v") << L{"-v", "a"} << Action::ShowVersion << L{} << "";
        QTest::newRow("unknown long option")
            << L{"--bogus", "a"} << Action::UsageError << L{} << "Unbekannte Option: --bogus";
        // Letters after one dash are read one by one: "-h" alone would be help, but the unknown
        // "x" turns the whole call into a usage error naming just that letter.
        QTest::newRow("unknown letters")
            << L{"-hx"} << Action::UsageError << L{} << "Unbekannte Option: -x";
        QTest::newRow("value for a switch")
            << L{"--version=2"} << Action::UsageError << L{} << "Ungültiger Aufruf.";
        QTest::newRow("three folders")
            << L{"a", "b", "c"} << Action::UsageError << L{}
            << "Zu viele Ordner: höchstens zwei, der linke und der rechte.";
    }
    void readsOptionsAndFolders() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(Action, action);
        QFETCH(QList<QByteArray>, folders);
        QFETCH(QString, error);
        // The parser takes the list as main receives it, program path first; the "no folder" row
        // shows that the path itself is never counted as a folder.
        arguments.prepend("/usr/bin/kestrama");
        const CommandLine line = kestrama::parseCommandLine(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.folders, folders);
        QCOMPARE(line.error, error);
    }

    void helpIsGermanAndNamesEverything() {
        const QString help = kestrama::commandLineHelp();
        // The help must open with the usage line and end with a newline, and each listed fragment
        // must appear somewhere; QVERIFY2 names the fragment that is missing.
        QVERIFY(help.startsWith("Aufruf: kestrama [OPTION] [LINKER_ORDNER [RECHTER_ORDNER]]\n"));
        for (const char* part : {"-h, --help", "-v, --version", "LINKER_ORDNER", "RECHTER_ORDNER",
                                 "Optionen:", "Argumente:", "Zeigt diese Hilfe an."})
            QVERIFY2(help.contains(QString::fromUtf8(part)), part);
        QVERIFY(help.endsWith('\n'));
        QCOMPARE(kestrama::versionLine(), "Kestrama 2.5.3");
    }

    void makesFoldersAbsolute_data() {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("workingDirectory");
        QTest::addColumn<QByteArray>("absolute");
        // A relative argument is appended to the working directory with one slash between them.
        QTest::newRow("relative") << QByteArray("a/b") << QByteArray("/home/u")
                                  << QByteArray("/home/u/a/b");
        QTest::newRow("trailing slash")
            << QByteArray("a/") << QByteArray("/home/u") << QByteArray("/home/u/a");
        QTest::newRow("dots and doubled slashes")
            << QByteArray("./a//./b") << QByteArray("/home/u/") << QByteArray("/home/u/a/b");
        // Leading "." and ".." are resolved against the working directory: "." stays put, and each
        // ".." drops one trailing name.
        QTest::newRow("the working directory")
            << QByteArray(".") << QByteArray("/home/u") << QByteArray("/home/u");
        QTest::newRow("its parent")
            << QByteArray("..") << QByteArray("/home/u") << QByteArray("/home");
        QTest::newRow("a sibling")
            << QByteArray("./../x") << QByteArray("/home/u") << QByteArray("/home/x");
        // Going up stops at the root: /home/u becomes /home, then /, then / again.
        QTest::newRow("above the root")
            << QByteArray("../../..") << QByteArray("/home/u") << QByteArray("/");
        // "a" may be a link: what ".." after it means is the file system's business.
        QTest::newRow("dot-dot after a name")
            << QByteArray("a/../b") << QByteArray("/home/u") << QByteArray("/home/u/a/../b");
        QTest::newRow("absolute") << QByteArray("/srv//daten/") << QByteArray("/home/u")
                                  << QByteArray("/srv/daten");
        QTest::newRow("the root") << QByteArray("/") << QByteArray("/home/u") << QByteArray("/");
        QTest::newRow("native bytes")
            << QByteArray("n\xe4me") << QByteArray("/w\xff") << QByteArray("/w\xff/n\xe4me");
        // Without a working directory only absolute arguments can be resolved; a relative one,
        // like an empty argument, yields an empty result.
        QTest::newRow("absolute, working directory unknown")
            << QByteArray("/srv") << QByteArray() << QByteArray("/srv");
        QTest::newRow("relative, working directory unknown")
            << QByteArray("a") << QByteArray() << QByteArray();
        QTest::newRow("empty argument") << QByteArray() << QByteArray("/home/u") << QByteArray();
    }
    void makesFoldersAbsolute() {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, workingDirectory);
        QFETCH(QByteArray, absolute);
        QCOMPARE(kestrama::absoluteFolderPath(argument, workingDirectory), absolute);
    }

    // A URL's scheme is a letter, then letters, digits, '+', '-' or '.', before "://";
    // anything else is a path, even with "://" further on.
    void tellsUrlsFromPaths_data() {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<bool>("url");
        QTest::newRow("smb") << QByteArray("smb://nas/fotos") << true;
        QTest::newRow("sftp with user and port") << QByteArray("sftp://a@nas:22/x") << true;
        QTest::newRow("scheme with + - .") << QByteArray("svn+ssh.x-y://nas/x") << true;
        QTest::newRow("file URL") << QByteArray("file:///tmp") << true;
        QTest::newRow("plain folder") << QByteArray("fotos") << false;
        // A colon without "://" after it is part of a folder name.
        QTest::newRow("colon in a folder name") << QByteArray("a:b/c") << false;
        // The text before "://" here starts with '.' and holds '/', so it is not a scheme.
        QTest::newRow("path before the colon") << QByteArray("./smb://nas") << false;
        QTest::newRow("digit first") << QByteArray("1smb://nas") << false;
        QTest::newRow("no scheme") << QByteArray("://nas") << false;
        QTest::newRow("blank in the scheme") << QByteArray("my smb://nas") << false;
    }
    void tellsUrlsFromPaths() {
        QFETCH(QByteArray, argument);
        // QTEST fetches the "url" column itself and compares the result with it.
        QTEST(kestrama::isUrlArgument(argument), "url");
    }
};

KESTRAMA_REGISTER_TEST(CommandLineTest);
#include "test_shell_command_line.moc"
