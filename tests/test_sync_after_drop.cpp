#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QTest>
#include <memory>

#include "support/file_probes.h"
#include "support/sync_box_text.h"
#include "support/sync_fixture.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::ListColumn;
using kestrama::MessageAnswer;
using kestrama::testing::copyDetail;
using kestrama::testing::deleteDetail;
using kestrama::testing::hiddenFiles;
using kestrama::testing::kChangedReason;
using kestrama::testing::kSameFileReason;
using kestrama::testing::syncBoxText;

namespace {

// What another process does between the drop and the end of the run.
enum class AfterDrop {
    SourceRestoredFromBackup,   // the left file replaced by another of its size and time
    SourceSwappedForLink,       // the left file replaced by a link to a file outside
    SourceShrinksDuringCopy,    // the left file cut short while its copy is under way
    OtherSideLinksToTheFile,    // the right name is a link to the left file: "<-X"
    OtherSideFolderUnreadable,  // the right folder replaced by a file: "<-X"
    HeldFolderMovedOut,         // the right folder moved outside the root, another made
};

const char* const kOtherUnknown =
    "Die Datei auf der anderen Seite konnte nicht geprüft werden; sie könnte die einzige "
    "Kopie sein.";
const char* const kFolderMoved = "Der Ordner wurde während des Abgleichs verschoben.";

const QDateTime kNewer(QDate(2020, 5, 1), QTime(10, 0));
const QDateTime kOlder(QDate(2010, 5, 1), QTime(9, 0));

}  // namespace

Q_DECLARE_METATYPE(AfterDrop)

// Whatever another process does after the drop, the run copies only the file the drop read,
// from its first byte to its last, never deletes the only copy, and never writes outside
// the two roots: the row fails through the box instead.
class SyncAfterDropTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestrama::testing::SyncFixture> w_;
    std::unique_ptr<kestrama::testing::TempTree> outside_;

    QString L(const QString& relative) const { return w_->left.path(relative); }
    QString R(const QString& relative) const { return w_->right.path(relative); }

    void makeTrees(AfterDrop change) {
        switch (change) {
            case AfterDrop::SourceShrinksDuringCopy:
                // Several pieces of 16 MiB; the right side has no such file.
                w_->left.addFile("sub/big.bin", QByteArray(40 << 20, 'n'), kNewer);
                w_->right.addDir("sub");
                break;
            case AfterDrop::HeldFolderMovedOut:
                for (const char* name : {"sub/one.txt", "sub/two.txt"}) {
                    w_->left.addFile(name, QByteArray("new ") + name, kNewer);
                    w_->right.addFile(name, QByteArray("old ") + name, kOlder);
                }
                break;
            default:
                w_->left.addFile("sub/a.txt", "left contents", kNewer);
                w_->right.addFile("sub/a.txt", "right contents", kOlder);
        }
        if (change == AfterDrop::OtherSideLinksToTheFile) {
            QVERIFY(QFile::remove(R("sub/a.txt")));
            QVERIFY(QFile::link(L("sub/a.txt"), R("sub/a.txt")));
        }
    }

    void apply(AfterDrop change) {
        switch (change) {
            case AfterDrop::SourceRestoredFromBackup: {
                // Same size and time, as `cp -p` of a backup leaves it: another file all the same.
                w_->left.addFile("backup.txt", "older content", kNewer);
                QVERIFY(::rename(QFile::encodeName(L("backup.txt")).constData(),
                                 QFile::encodeName(L("sub/a.txt")).constData()) == 0);
                break;
            }
            case AfterDrop::SourceSwappedForLink:
                outside_->addFile("secret.txt", "not for the other tree", kNewer);
                QVERIFY(QFile::remove(L("sub/a.txt")));
                QVERIFY(QFile::link(outside_->path("secret.txt"), L("sub/a.txt")));
                break;
            case AfterDrop::SourceShrinksDuringCopy:
                // Once the first piece is written, the file loses its end.
                w_->seamedFiles.onCheckpoint([this, cut = false](CopyCheckpoint point) mutable {
                    if (point != CopyCheckpoint::ChunkWritten || cut) return;
                    cut = true;
                    QVERIFY(::truncate(QFile::encodeName(L("sub/big.bin")).constData(), 20 << 20) ==
                            0);
                });
                break;
            case AfterDrop::OtherSideFolderUnreadable:
                QVERIFY(QDir(R("sub")).removeRecursively());
                w_->right.addFile("sub", "a file where the folder was");
                break;
            case AfterDrop::HeldFolderMovedOut:
                // While the first copy is written, its folder leaves the root.
                w_->seamedFiles.onCheckpoint([this, moved = false](CopyCheckpoint) mutable {
                    if (moved) return;
                    moved = true;
                    QVERIFY(QDir().rename(R("sub"), outside_->path("sub")));
                    w_->right.addDir("sub");
                });
                break;
            case AfterDrop::OtherSideLinksToTheFile:
                break;
        }
    }

private Q_SLOTS:
    void init() {
        w_ = std::make_unique<kestrama::testing::SyncFixture>();
        outside_ = std::make_unique<kestrama::testing::TempTree>();
    }
    void cleanup() {
        w_.reset();
        outside_.reset();
    }

    void refusedAfterTheDrop_data() {
        QTest::addColumn<AfterDrop>("change");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("detail");  // {L} and {R} stand for the roots
        QTest::addColumn<QString>("reason");
        const QString copyA = copyDetail("{L}sub/a.txt", "{R}sub/a.txt");
        QTest::newRow("source restored from a backup")
            << AfterDrop::SourceRestoredFromBackup << QByteArray("sub/a.txt") << "-->" << copyA
            << kChangedReason;
        QTest::newRow("source swapped for a link outside")
            << AfterDrop::SourceSwappedForLink << QByteArray("sub/a.txt") << "-->" << copyA
            << kChangedReason;
        QTest::newRow("source shrinks during the copy")
            << AfterDrop::SourceShrinksDuringCopy << QByteArray("sub/big.bin") << "-->"
            << copyDetail("{L}sub/big.bin", "{R}sub/big.bin") << kChangedReason;
        QTest::newRow("other side a link to the file")
            << AfterDrop::OtherSideLinksToTheFile << QByteArray("sub/a.txt") << "<-X"
            << deleteDetail("{L}sub/a.txt") << kSameFileReason;
        QTest::newRow("other side's folder cannot be opened")
            << AfterDrop::OtherSideFolderUnreadable << QByteArray("sub/a.txt") << "<-X"
            << deleteDetail("{L}sub/a.txt") << kOtherUnknown;
        QTest::newRow("held folder moved outside the root")
            << AfterDrop::HeldFolderMovedOut << QByteArray("sub/two.txt") << "-->"
            << copyDetail("{L}sub/two.txt", "{R}sub/two.txt") << kFolderMoved;
    }
    void refusedAfterTheDrop() {
        QFETCH(AfterDrop, change);
        QFETCH(QByteArray, name);
        QFETCH(QString, marker);
        QFETCH(QString, detail);
        QFETCH(QString, reason);
        makeTrees(change);
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(w_->right.nativeRoot());
        for (int row = 0; row < w_->list.size(); ++row)
            w_->list.setText(row, ListColumn::Marker, marker);
        const QByteArray leftBefore = w_->left.contents(name);
        apply(change);
        w_->boxPrompter.answers.script({MessageAnswer::Ignore});
        w_->synchronise();

        QCOMPARE(w_->boxes().size(), 1);
        detail.replace("{L}", L("")).replace("{R}", R(""));
        QCOMPARE(w_->boxes()[0].text, syncBoxText(detail, reason));
        QCOMPARE(w_->list.text(w_->rowOf(name), ListColumn::Marker), marker);  // kept by Ignore
        switch (change) {
            case AfterDrop::SourceShrinksDuringCopy:
                QVERIFY(!w_->right.exists("sub/big.bin"));  // nothing short under its name
                break;
            case AfterDrop::OtherSideLinksToTheFile:
            case AfterDrop::OtherSideFolderUnreadable:
                QCOMPARE(w_->left.contents(name), leftBefore);
                break;
            case AfterDrop::HeldFolderMovedOut:
                // Nothing written into the folder outside; the other row's copy went to the
                // folder now at the path.
                QCOMPARE(outside_->contents("sub/one.txt"), QByteArray("old sub/one.txt"));
                QCOMPARE(outside_->contents("sub/two.txt"), QByteArray("old sub/two.txt"));
                QCOMPARE(hiddenFiles(outside_->path("sub")), QStringList());
                QCOMPARE(w_->right.contents("sub/one.txt"), QByteArray("new sub/one.txt"));
                break;
            default:
                QCOMPARE(w_->right.contents(name), QByteArray("right contents"));
        }
        QCOMPARE(hiddenFiles(R("sub")), QStringList());
    }
};

KESTRAMA_REGISTER_TEST(SyncAfterDropTest);

#include "test_sync_after_drop.moc"
