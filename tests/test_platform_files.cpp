#include <unistd.h>
#include <QFile>
#include <QTest>
#include <cerrno>

#include "platform/native_path.h"
#include "platform/posix/posix_file_operations.h"
#include "support/refused_system_calls.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::SidePath;
using kestrama::testing::RefusedOpenat2;
using kestrama::testing::TempTree;

class PlatformFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where openat2 is missing (ENOSYS) or forbidden by a sandbox (EPERM), the file layer
    // walks folder by folder, and still passes no link; any other refusal is the answer.
    void walksFolderByFolderWhereOpenat2IsRefused_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("walked");
        QTest::newRow("ENOSYS: no such call") << ENOSYS << true;
        QTest::newRow("EPERM: forbidden by a sandbox") << EPERM << true;
        QTest::newRow("EACCES: a real refusal") << EACCES << false;
    }
    void walksFolderByFolderWhereOpenat2IsRefused() {
        QFETCH(int, error);
        QFETCH(bool, walked);
        TempTree tree, outside;
        tree.addFile("a/b/gone.txt");
        outside.addFile("kept.txt");
        QVERIFY(::symlink(QFile::encodeName(outside.root()).constData(),
                          (tree.nativeRoot() + "/a/link").constData()) == 0);
        const QByteArray root = tree.nativeRoot() + '/';
        const RefusedOpenat2 refused(error);
        kestrama::PosixFileOperations files;

        const kestrama::FileResult removed = files.removeFile(SidePath{root, "a/b/gone.txt"});
        QCOMPARE(RefusedOpenat2::calls, 1);
        QCOMPARE(removed.ok(), walked);
        QCOMPARE(tree.exists("a/b/gone.txt"), !walked);
        if (!walked) QCOMPARE(removed.code, error);

        // The walk refuses a link on the way as the single call does.
        const kestrama::FileResult throughLink =
            files.removeFile(SidePath{root, "a/link/kept.txt"});
        QVERIFY(!throughLink.ok());
        QVERIFY(outside.exists("kept.txt"));
    }

    // Control characters in a name show as U+FFFD wherever the name is shown; the bytes
    // themselves stay as they are.
    void controlCharactersShowVisibly_data() {
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("Übersicht.txt") << QStringLiteral("Übersicht.txt");
        QTest::newRow("carriage return and line feed")
            << QByteArray("a\rb\nc") << QStringLiteral("a\uFFFDb\uFFFDc");
        QTest::newRow("tab, escape, delete")
            << QByteArray("t\tx\x1b[0m\x7f") << QStringLiteral("t\uFFFDx\uFFFD[0m\uFFFD");
        QTest::newRow("C1 control and line separator")
            << QByteArray("n\xc2\x85l\xe2\x80\xa8") << QStringLiteral("n\uFFFDl\uFFFD");
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << QStringLiteral("caf\uFFFD");
    }
    void controlCharactersShowVisibly() {
        QFETCH(QByteArray, native);
        QTEST(kestrama::displayName(native), "shown");
    }
};

KESTRAMA_REGISTER_TEST(PlatformFilesTest);

#include "test_platform_files.moc"
