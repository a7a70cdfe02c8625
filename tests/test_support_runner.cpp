#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_registry.h"

// Two classes that the runner's test runs in a child of this program.
class RunnerProbeA : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {}
    void probeA_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("one") << 1;
    }
    void probeA() { QVERIFY(true); }
};

class RunnerProbeB : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void probeB() { QVERIFY(true); }
};

// The program's own runner, driven as a developer or a CI job drives a test program.
class TestRunnerTest : public QObject {
    Q_OBJECT

    // This program run with `arguments`; its standard output.
    static QByteArray runSelf(const QStringList& arguments) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForFinished(300'000)) return "did not finish";
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return "failed: " + child.readAllStandardError();
        return child.readAllStandardOutput();
    }

private Q_SLOTS:
    void listsTheFunctionsOfEveryClass() {
        QCOMPARE(runSelf({"-functions"}), QByteArray("probeA()\n"
                                                     "probeB()\n"
                                                     "listsTheFunctionsOfEveryClass()\n"
                                                     "logFilesOnePerClass()\n"));
    }

    void logFilesOnePerClass_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("fileA");
        QTest::addColumn<QString>("fileB");
        QTest::addColumn<QString>("loggedA");  // what a class's file holds of its test
        QTest::addColumn<QString>("loggedB");
        QTest::newRow("xml") << "log.xml,xml"
                             << "log.RunnerProbeA.xml"
                             << "log.RunnerProbeB.xml"
                             << "<TestFunction name=\"probeA\">"
                             << "<TestFunction name=\"probeB\">";
        QTest::newRow("no extension, a dot in the folder") << "sub.d/log,txt"
                                                           << "sub.d/log.RunnerProbeA"
                                                           << "sub.d/log.RunnerProbeB"
                                                           << "PASS   : RunnerProbeA::probeA(one)"
                                                           << "PASS   : RunnerProbeB::probeB()";
    }
    // Each class writes a file of its own, while the functions named still go only to their
    // class and the log on standard output stays one for all.
    void logFilesOnePerClass() {
        QFETCH(QString, option);
        QFETCH(QString, fileA);
        QFETCH(QString, fileB);
        QFETCH(QString, loggedA);
        QFETCH(QString, loggedB);
        const QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("sub.d"));

        const QByteArray out =
            runSelf({"-o", dir.filePath(option), "-o", "-,txt", "-v2", "probeA:one", "probeB"});

        const auto fileOf = [&](const QString& name) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QVERIFY(fileOf(fileA).contains(loggedA));
        QVERIFY(!fileOf(fileA).contains("probeB"));
        QVERIFY(fileOf(fileB).contains(loggedB));
        QVERIFY(!fileOf(fileB).contains("probeA"));
        QVERIFY(!QFile::exists(dir.filePath(option.section(',', 0, 0))));
        QVERIFY(out.contains("PASS   : RunnerProbeA::probeA(one)"));
        QVERIFY(out.contains("QVERIFY(true)"));
        QVERIFY(out.contains("PASS   : RunnerProbeB::probeB()"));
        QVERIFY(!out.contains("TestRunnerTest::"));
    }
};

KESTRAMA_REGISTER_TEST(RunnerProbeA);
KESTRAMA_REGISTER_TEST(RunnerProbeB);
KESTRAMA_REGISTER_TEST(TestRunnerTest);

#include "test_support_runner.moc"
