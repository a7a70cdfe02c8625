#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "support/file_probes.h"
#include "support/loop_image.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::MessageAnswer;
using kestrama::testing::LoopImage;
using kestrama::testing::SyncFixture;

using kestrama::testing::randomBytes;
using kestrama::testing::writeFile;

namespace {

// The journal commits a transaction a commit interval (1 s) after it opened, rounded up to
// the next whole second: within 2 s of the last change. A little longer, and it holds the
// run's renames and new names, while delayed data may still wait in memory.
constexpr unsigned long kCommitWaitMs = 2500;

const QDateTime kSourceTime(QDate(2020, 5, 1), QTime(10, 0), Qt::UTC);
const QDateTime kOldTime(QDate(2010, 5, 1), QTime(9, 0), Qt::UTC);

// A file to be copied to the right, under the same name on both sides.
struct Target {
    QString name;
    QByteArray source;
    QByteArray old;  // what the right side holds before the run; null where it holds nothing
};

QString checkpointName(CopyCheckpoint checkpoint) {
    switch (checkpoint) {
        case CopyCheckpoint::PlaceholderHidden:
            return QStringLiteral("placeholder hidden");
        case CopyCheckpoint::ChunkWritten:
            return QStringLiteral("chunk written");
        case CopyCheckpoint::BeforeTimeSet:
            return QStringLiteral("before the time is set");
        case CopyCheckpoint::BeforePublish:
            return QStringLiteral("before the name is taken");
        default:
            return "checkpoint kind " + QString::number(int(checkpoint));
    }
}

QString timeText(const struct timespec& time) {
    return QDateTime::fromSecsSinceEpoch(time.tv_sec, Qt::UTC).toString(Qt::ISODate);
}

// What stands at a name that holds neither the old file, nor the whole new one, nor an
// empty placeholder from 1970.
QString describe(const struct stat& info, const QByteArray& contents, const Target& target) {
    if (!S_ISREG(info.st_mode)) return QStringLiteral("not a file");
    QString text = QStringLiteral("%1 of the source's %2 bytes")
                       .arg(contents.size())
                       .arg(target.source.size());
    if (!contents.isEmpty())
        text += target.source.startsWith(contents) ? QStringLiteral(", its beginning")
                                                   : QStringLiteral(", not the source's data");
    text += ", dated " + timeText(info.st_mtim);
    if (info.st_mtim.tv_sec == kSourceTime.toSecsSinceEpoch())
        text += QStringLiteral(" (the source's time: it passes for the finished copy)");
    return text;
}

}  // namespace

// A power cut during a synchronisation never leaves a name over data that is not on the
// disk: every target name holds its old file, the whole new one, nothing, or an empty
// placeholder from 1970, which the next age comparison copies over again.
class SyncPowerCutTest : public QObject {
    Q_OBJECT

private:
    QList<Target> targets_;

    // Both trees on the image, on its disk before the run starts.
    bool lay(const LoopImage& image, QString& why) const {
        const QString root = image.root();
        for (const Target& target : targets_) {
            if (!writeFile(root + "/left/" + target.name, target.source, kSourceTime) ||
                (!target.old.isNull() &&
                 !writeFile(root + "/right/" + target.name, target.old, kOldTime))) {
                why = "cannot lay out " + target.name;
                return false;
            }
        }
        if (!QDir().mkpath(root + "/right")) {
            why = QStringLiteral("cannot make the right folder");
            return false;
        }
        return image.flush(why);
    }

    // Every target name that holds what it may not, with what it holds. After a run that
    // ended (and flushed), only the whole new file will do.
    QStringList faultsAt(const QString& right, bool runEnded) const {
        QStringList faults;
        for (const Target& target : targets_) {
            const QString path = right + '/' + target.name;
            struct stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
                const int error = errno;
                if (error != ENOENT)
                    faults << target.name + ": unreadable, " +
                                  QString::fromLocal8Bit(std::strerror(error));
                else if (!target.old.isNull() || runEnded)
                    faults << target.name + ": gone";
                continue;
            }
            QByteArray contents;
            if (S_ISREG(info.st_mode)) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) contents = file.readAll();
            }
            if (S_ISREG(info.st_mode) && contents == target.source) continue;
            if (!runEnded && !target.old.isNull() && contents == target.old) continue;
            const bool placeholder = S_ISREG(info.st_mode) && info.st_size == 0 &&
                                     info.st_mtim.tv_sec == 0 && info.st_mtim.tv_nsec == 0;
            if (!runEnded && target.old.isNull() && placeholder) continue;
            faults << target.name + ": " + describe(info, contents, target);
        }
        return faults;
    }

private Q_SLOTS:
    void initTestCase() {
        targets_ = {
            {"new/deeper/report.txt", randomBytes(20 * 1024 + 5, 1), {}},
            {"changed.txt", randomBytes(30 * 1024 + 7, 2), randomBytes(12 * 1024 + 3, 3)},
            // Three pieces of 16 MiB: a checkpoint after each.
            {"big.bin", randomBytes((qsizetype(40) << 20) + 123, 4), {}},
            {"small-1.txt", randomBytes(1500, 5), {}},
            {"small-2.txt", randomBytes(4096, 6), {}},
            {"small-3.txt", randomBytes(3000, 7), {}},
        };
    }

    // The power is cut at the run's first checkpoint, then in a fresh run at its second,
    // and so on, until a run passes no such checkpoint; that one is cut after its end.
    void powerCutLeavesNoNameOverMissingData() {
        QStringList faults;
        for (int cutAt = 1;; ++cutAt) {
            LoopImage image;
            QString why;
            const LoopImage::Mounted mounted = image.makeAndMount(why);
            if (mounted == LoopImage::Mounted::Refused) QSKIP(qPrintable("no loop mount: " + why));
            QVERIFY2(mounted == LoopImage::Mounted::Yes, qPrintable(why));
            QVERIFY2(lay(image, why), qPrintable(why));

            QString cutPoint;
            bool runEnded = false;
            {
                SyncFixture w;
                w.dropLeft(image.nativeRoot() + "/left");
                w.dropRight(image.nativeRoot() + "/right");
                for (const Target& target : targets_)
                    w.mark(QFile::encodeName(target.name), QStringLiteral("-->"));
                w.boxPrompter.answers.script({MessageAnswer::Abort, MessageAnswer::Abort,
                                              MessageAnswer::Abort, MessageAnswer::Abort});
                int passed = 0;
                qsizetype boxesBeforeCut = 0;
                bool cut = false;
                const auto cutPower = [&] {
                    QThread::msleep(kCommitWaitMs);
                    cut = image.shutDown(why);
                };
                w.seamedFiles.onCheckpoint([&](CopyCheckpoint checkpoint) {
                    if (++passed != cutAt) return;
                    cutPoint = QStringLiteral("cut at checkpoint %1 (%2)")
                                   .arg(cutAt)
                                   .arg(checkpointName(checkpoint));
                    boxesBeforeCut = w.boxes().size();
                    cutPower();
                });
                w.synchronise();
                runEnded = passed < cutAt;
                if (runEnded) {
                    cutPoint = QStringLiteral("cut after the run had ended");
                    boxesBeforeCut = w.boxes().size();
                    cutPower();
                }
                QVERIFY2(cut, qPrintable(why));
                if (boxesBeforeCut > 0)
                    QFAIL(qPrintable(cutPoint + ": a box before the cut: " + w.boxes()[0].text));
            }
            QVERIFY2(image.unmount(why), qPrintable(why));
            QVERIFY2(image.mount(why), qPrintable(why));  // the journal is replayed
            for (const QString& fault : faultsAt(image.root() + "/right", runEnded))
                faults << cutPoint + ": " + fault;
            if (runEnded) break;
        }
        // Each on a line of its own: a failure's message is cut short.
        for (const QString& fault : faults) qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QString::number(faults.size()) +
                            " target names hold what a power cut must not leave, the first: " +
                            faults.value(0)));
    }
};

KESTRAMA_REGISTER_TEST(SyncPowerCutTest);
#include "test_sync_power_cut.moc"
