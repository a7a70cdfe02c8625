#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTest>

#include "support/controls.h"
#include "support/drop_events.h"
#include "support/real_mounts.h"
#include "support/session_client.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::Side;
using kestrama::testing::RealMount;
using kestrama::testing::TempTree;

namespace {

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(contents) == contents.size();
}

}  // namespace

// A place that kio-fuse mounts, as on a KDE desktop (as root; skipped elsewhere): an FTP
// server of the test's own, and kio-fuse on a session bus of its own, which the program
// asks to mount the dropped ftp:// URL.
class IntakeKioFuseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Dropped on the left, the place is taken where kio-fuse mounts it; the binary
    // comparison against a local folder reads the server's files through it.
    void placeMountedByKioFuse() {
        RealMount mount(RealMount::Kind::KioFuseFtp);
        QString why;
        if (!mount.start(why)) QSKIP(qPrintable(why));
        kestrama::testing::joinSessionBus(mount.environment());
        QVERIFY(writeFile(mount.serverFolder() + "/fotos/gleich.txt", "gleich"));
        QVERIFY(writeFile(mount.serverFolder() + "/fotos/unter/anders.txt", "auf dem Server"));
        TempTree local;
        local.addFile("gleich.txt", "gleich");
        local.addFile("unter/anders.txt", "auf der Platte");
        {
            kestrama::testing::WindowFixture w;
            w.init();  // the desktop's resolver, as the program has it
            auto* liste = kestrama::testing::control<QTableView>(w.form.get(), "Liste");
            QMimeData place;
            place.setData("text/uri-list", mount.url().toUtf8() + "/fotos\r\n");
            QCOMPARE(kestrama::testing::dropOn(liste->viewport(), place, 10), Qt::CopyAction);
            QVERIFY2(w.prompter.asked.isEmpty(), qPrintable(w.prompter.asked.value(0).text));
            const QByteArray left = w.form->roots().root(Side::Left);
            // kio-fuse names the place's folder after its protocol, host and port.
            QVERIFY2(left.startsWith(QFile::encodeName(mount.root()) + "/ftp/") &&
                         left.endsWith("/fotos/"),
                     left.constData());
            kestrama::testing::dropOn(liste->viewport(),
                                      *kestrama::testing::urlData({local.nativeRoot()}), 300);
            w.form->Btn_Click(Form1::BtnIndex::Compare);
            QStringList rows;
            for (int row = 0; row < w.form->list().size(); ++row)
                rows << QString::fromUtf8(w.form->list().name(row, Side::Left)) + '|' +
                            w.form->list().text(row, ListColumn::Marker);
            rows.sort();
            QCOMPARE(rows, QStringList({"gleich.txt|=", "unter/anders.txt|<>"}));
            w.cleanup();  // lets go of the mount before it goes
        }
        QVERIFY2(mount.stop(why), qPrintable(why));
    }
};

KESTRAMA_REGISTER_TEST(IntakeKioFuseTest);

#include "test_intake_kio_fuse.moc"
