/*
 * Checks how an OS version record is packed into one signed 32-bit number and printed as
 * "major.minor.build", and how a kernel release string is read into such a record. It also checks
 * the application's version texts. packing sets four fields on a default record, packs it with
 * PackOsVersion and reads it back with OsVersionTextOf. kernelRelease and runningSystem run the
 * same round trip on parsed or live releases.
 */
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

#include "shell/version.h"
#include "support/test_registry.h"

using kestrama::OsVersionRecord;

class ShellVersionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void packing_data() {
        QTest::addColumn<quint32>("major");
        QTest::addColumn<quint32>("minor");
        QTest::addColumn<quint32>("build");
        QTest::addColumn<quint32>("platform");
        QTest::addColumn<qint32>("packed");
        QTest::addColumn<QString>("text");
        // For platform 1 the build number is the packed value as it stands: (4<<24)|(10<<16)|2222
        // = 67766446 reads back as 4.10.2222, and the major and minor of 9 are ignored.
        QTest::newRow("platform 1 takes the build field whole")
            << 9u << 9u << ((4u << 24) | (10u << 16) | 2222u) << 1u << 67766446 << "4.10.2222";
        // Other platforms pack major<<24 | minor<<16 | build, so 83886080 + 65536 + 2600 =
        // 83954216.
        QTest::newRow("other platform") << 5u << 1u << 2600u << 2u << 83954216 << "5.1.2600";
        QTest::newRow("build keeps its low 16 bits")
            << 5u << 1u << (65536u + 2600u) << 2u << 83954216 << "5.1.2600";
        // The build is read back as an unsigned 16-bit value, so 40000 prints as it is and does
        // not spill into the minor.
        QTest::newRow("bit 15 leaves the minor alone")
            << 5u << 1u << 40000u << 0u << 83991616 << "5.1.40000";
        QTest::newRow("failed query") << 0u << 0u << 0u << 0u << 0 << "0.0.0";
        QTest::newRow("minor keeps its low 8 bits")
            << 5u << 257u << 1u << 2u << 83951617 << "5.1.1";
        // A major of 128 or more sets the sign bit: 200<<24 wraps to -939524096, and adding 196608
        // and 7 gives -939327481, yet the text still shows 200.
        QTest::newRow("major 128 and more") << 200u << 3u << 7u << 2u << -939327481 << "200.3.7";
    }

    void packing() {
        QFETCH(quint32, major);
        QFETCH(quint32, minor);
        QFETCH(quint32, build);
        QFETCH(quint32, platform);
        QFETCH(qint32, packed);
        QFETCH(QString, text);
        OsVersionRecord record;
        QCOMPARE(record.recordSize, 148u);
        record.majorVersion = major;
        record.minorVersion = minor;
        record.buildNumber = build;
        record.platformId = platform;
        QCOMPARE(kestrama::PackOsVersion(record), packed);
        QCOMPARE(kestrama::OsVersionTextOf(packed), text);
    }

    void kernelRelease_data() {
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<QString>("text");
        QTest::newRow("debian") << QByteArray("6.1.0-18-amd64") << "6.1.0";
        // Only the first three dot-separated numbers are read, missing ones count as 0, and text
        // that starts with no number gives 0.0.0.
        QTest::newRow("four numbers") << QByteArray("5.15.153.1-microsoft-standard") << "5.15.153";
        QTest::newRow("two numbers") << QByteArray("6.8-rc3") << "6.8.0";
        QTest::newRow("one number") << QByteArray("7") << "7.0.0";
        QTest::newRow("garbage") << QByteArray("linux") << "0.0.0";
        QTest::newRow("empty") << QByteArray("") << "0.0.0";
        // A build number too large for its 16 bits is clamped to 65535.
        QTest::newRow("huge number saturates")
            << QByteArray("6.1.99999999999999999999") << "6.1.65535";
    }

    void kernelRelease() {
        QFETCH(QByteArray, release);
        QFETCH(QString, text);
        const OsVersionRecord record = kestrama::OsVersionFromRelease(release.constData());
        QVERIFY(record.platformId != kestrama::kPackedBuildPlatform);
        QCOMPARE(kestrama::OsVersionTextOf(kestrama::PackOsVersion(record)), text);
    }

    void runningSystem() {
        const QString text = QUENSAMMLUNG::OsVersionText();
        QVERIFY2(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(text).hasMatch(),
                 qPrintable(text));
        const QString release = QSysInfo::kernelVersion();
        // The live text must be a prefix of the kernel version only when that version itself
        // starts with three numbers.
        if (QRegularExpression("^\\d+\\.\\d+\\.\\d+(\\D|$)").match(release).hasMatch())
            QVERIFY2(release.startsWith(text), qPrintable(release + " / " + text));
    }

    void appVersionText_data() {
        QTest::addColumn<qint32>("selector");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << " (V2.5.3)";
        QTest::newRow("1") << 1 << "2.5.3";
        QTest::newRow("2") << 2 << "";
        QTest::newRow("-1") << -1 << "";
    }

    void appVersionText() {
        QFETCH(qint32, selector);
        QFETCH(QString, text);
        QCOMPARE(QUENSAMMLUNG::AppVersionText(selector), text);
    }

    void chooseText() {
        QCOMPARE(QUENSAMMLUNG::ChooseText("a", true, "b"), QStringLiteral("a"));
        // With the flag false the result here is empty, matching the empty third argument.
        QCOMPARE(QUENSAMMLUNG::ChooseText("a", false, ""), QString());
    }
};

KESTRAMA_REGISTER_TEST(ShellVersionTest);

#include "test_shell_version.moc"
