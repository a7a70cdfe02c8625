#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "main_window/program_start.h"
#include "run/run_context.h"
#include "support/controls.h"
#include "support/drop_events.h"
#include "support/file_probes.h"
#include "support/real_mounts.h"
#include "support/session_client.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::Side;
using kestrama::testing::RealMount;
using kestrama::testing::TempTree;

using kestrama::testing::writeFile;

namespace {

const QDateTime kOlder(QDate(2019, 8, 9), QTime(10, 11, 12), Qt::UTC);
const QDateTime kNewer(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
constexpr int kRightX = 300;

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

}  // namespace

// Network places for real (as root; skipped elsewhere): an SMB share of the test's own
// smbd, mounted through gvfs on a session bus of its own, is found by GIO where gvfs
// mounts it, given on the command line and dropped as its smb:// URL; a place nobody
// mounted gets the box.
class IntakeMountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The command line `kestrama smb://127.0.0.1/k/links LOCAL` takes the share's folder
    // on the left; the age comparison reads the share, and the synchronisation writes onto
    // it (the server holds the result). Then a drop of the URL takes it on the right, and a
    // drop of an sftp:// place nobody mounted shows the box.
    void shareTakenComparedAndSynchronised() {
        RealMount mount(RealMount::Kind::GvfsSmb);
        QString why;
        if (!mount.start(why)) QSKIP(qPrintable(why));
        kestrama::testing::joinSessionBus(mount.environment());

        const QString server = mount.serverFolder() + "/links";
        QVERIFY(writeFile(server + "/gleich.txt", "gleich", kOlder));
        QVERIFY(writeFile(server + "/alt.txt", "alter Stand", kOlder));
        QVERIFY(writeFile(server + "/nur-dort.txt", "weg damit", kOlder));
        TempTree local;
        local.addFile("gleich.txt", "gleich", kOlder);
        local.addFile("alt.txt", "neuer Stand", kNewer);
        local.addFile("neu/nur-hier.txt", "neu", kNewer);
        const QByteArray share = QFile::encodeName(mount.root()) + "/links/";
        {
            kestrama::testing::WindowFixture w;
            w.init(kestrama::testing::WindowFixture::NoWindow);
            // The desktop's resolver, as the program has it.
            w.form = kestrama::openMainWindow(
                kestrama::parseCommandLine(
                    {"kestrama", mount.url().toUtf8() + "/links", local.nativeRoot()}),
                local.nativeRoot(), w.services());
            QTRY_VERIFY_WITH_TIMEOUT(!w.form->roots().root(Side::Right).isEmpty(), 30000);
            QVERIFY2(w.prompter.asked.isEmpty(), qPrintable(w.prompter.asked.value(0).text));
            QCOMPARE(w.form->roots().root(Side::Left), share);
            // Found on FUSE, the runs keep many requests in flight there.
            QVERIFY(w.form->runContext().requestsInFlightBelow({share}) > 1);
            kestrama::ComparisonList& list = w.form->list();
            QCOMPARE(list.size(), 4);

            kestrama::testing::modeOption(w.form.get(), Form1::CompModeOptIndex::Age)->click();
            w.form->Btn_Click(Form1::BtnIndex::Compare);
            QCOMPARE(w.prompter.asked.size(), 1);  // the report
            QStringList rows;
            for (int row = 0; row < list.size(); ++row) {
                rows << QString::fromUtf8(list.name(row, Side::Left)) + '|' +
                            list.text(row, ListColumn::Marker) + '|' +
                            QString::fromUtf8(list.name(row, Side::Right));
                // Onto the share: the local side wins everywhere.
                list.setText(row, ListColumn::Marker,
                             list.name(row, Side::Right).isEmpty() ? "<-X" : "<--");
            }
            QStringList expected{"gleich.txt|=|gleich.txt", "alt.txt|<--|alt.txt",
                                 "nur-dort.txt|? -->|", "|? <--|neu/nur-hier.txt"};
            rows.sort();
            expected.sort();
            QCOMPARE(rows, expected);
            w.form->Btn_Click(Form1::BtnIndex::Synchronise);
            QCOMPARE(w.prompter.asked.size(), 1);
            QCOMPARE(list.size(), 0);
            QCOMPARE(contentsOf(server + "/alt.txt"), "neuer Stand");
            QCOMPARE(contentsOf(server + "/neu/nur-hier.txt"), "neu");
            QCOMPARE(contentsOf(server + "/gleich.txt"), "gleich");
            QVERIFY(!QFileInfo::exists(server + "/nur-dort.txt"));

            auto* liste = kestrama::testing::control<QTableView>(w.form.get(), "Liste");
            QMimeData dropped;
            dropped.setData("text/uri-list", mount.url().toUtf8() + "/links\r\n");
            QCOMPARE(kestrama::testing::dropOn(liste->viewport(), dropped, kRightX),
                     Qt::CopyAction);
            QCOMPARE(w.form->roots().root(Side::Right), share);
            QCOMPARE(list.size(), 3);

            QMimeData nowhere;
            nowhere.setData("text/uri-list", "sftp://127.0.0.1:1/nirgends\r\n");
            kestrama::testing::dropOn(liste->viewport(), nowhere, kRightX);
            QCOMPARE(w.prompter.asked.size(), 2);
            QCOMPARE(w.prompter.asked.last().text,
                     "Dieser Netzwerkort ist auf diesem Rechner nicht als Ordner erreichbar:\r"
                     "sftp://127.0.0.1:1/nirgends\r"
                     "Bitte den Ort zuerst im Dateimanager öffnen und erneut ziehen.");
            QCOMPARE(w.form->roots().root(Side::Right), share);
            w.cleanup();  // lets go of the share before it is unmounted
        }
        QVERIFY2(mount.stop(why), qPrintable(why));
    }
};

KESTRAMA_REGISTER_TEST(IntakeMountsTest);

#include "test_intake_mounts.moc"
