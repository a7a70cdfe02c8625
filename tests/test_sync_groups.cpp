#include <QDir>
#include <QTest>
#include <memory>

#include "list/column_click.h"
#include "support/file_probes.h"
#include "support/sync_box_text.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"
#include "sync/copy_batch.h"

using kestrama::CopyBatch;
using kestrama::ListColumn;
using kestrama::MessageAnswer;
using kestrama::Side;
using kestrama::testing::copyDetail;
using kestrama::testing::hiddenFiles;
using kestrama::testing::kChangedReason;
using kestrama::testing::kMissingReason;
using kestrama::testing::syncBoxText;

namespace {

const QDateTime kNewer(QDate(2020, 5, 1), QTime(10, 0));
const QDateTime kOlder(QDate(2010, 5, 1), QTime(9, 0));

// More files than one group holds, so that groups are flushed while others fill.
constexpr int kManyFiles = int(CopyBatch::kMaxCopies) * 2 + 44;

QString manyName(int i) {
    return QString("f%1.txt").arg(i, 3, 10, QChar('0'));
}

}  // namespace

// Copies take their names only after their group's data is on the disk, yet what the user
// sees keeps the run's order: boxes come row by row, and an Abort leaves every later row as
// it was, its copy unnamed.
class SyncGroupsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestrama::testing::SyncFixture> w_;

    QString L(const QString& relative) const { return w_->left.path(relative); }
    QString R(const QString& relative) const { return w_->right.path(relative); }

private Q_SLOTS:
    void init() { w_ = std::make_unique<kestrama::testing::SyncFixture>(); }
    void cleanup() { w_.reset(); }

    void boxesInRowOrder_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("Ignore both") << MessageAnswer::Ignore;
        QTest::newRow("Abort at the first") << MessageAnswer::Abort;
    }
    // Run order (last row first): z-edited.txt, whose target is edited while its copy waits
    // for the flush; the y files, waiting in the same group; m-missing.txt, whose source is
    // gone, so its box comes before those copies would be named; then the many f files, every
    // other one to be copied.
    void boxesInRowOrder() {
        QFETCH(MessageAnswer, answer);
        w_->left.addFile("z-edited.txt", "left z", kNewer);
        w_->right.addFile("z-edited.txt", "right z", kOlder);
        for (int i = 0; i < 10; ++i) w_->left.addFile(QString("y%1.txt").arg(i), "y", kNewer);
        w_->left.addFile("m-missing.txt", "gone before the run", kNewer);
        for (int i = 0; i < kManyFiles; ++i) w_->left.addFile(manyName(i), manyName(i).toUtf8());
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(w_->right.nativeRoot());
        std::optional<kestrama::ListColumn> lastSortColumn;
        kestrama::applyHeaderClick(w_->list, lastSortColumn,
                                   kestrama::ListColumn::LeftName);  // by the left names
        // Every other f file is equal: its row leaves the list at once, below rows whose
        // copies still wait.
        for (int row = 0; row < w_->list.size(); ++row) {
            const QByteArray name = w_->list.name(row, Side::Left);
            const bool equal = name.startsWith('f') && name.mid(1, 3).toInt() % 2 == 1;
            w_->list.setText(row, ListColumn::Marker, equal ? "=" : "-->");
        }
        QVERIFY(QFile::remove(L("m-missing.txt")));
        const int rows = w_->list.size();
        bool edited = false;
        w_->yield.onYield = [&](int) {
            if (edited) return;  // right after the first row, z-edited.txt
            edited = true;
            w_->right.addFile("z-edited.txt", "saved by the user meanwhile");
        };
        w_->boxPrompter.answers.script({answer, answer});
        w_->synchronise();

        const QString zBox =
            syncBoxText(copyDetail(L("z-edited.txt"), R("z-edited.txt")), kChangedReason);
        const QString mBox =
            syncBoxText(copyDetail(L("m-missing.txt"), R("m-missing.txt")), kMissingReason);
        QCOMPARE(w_->right.contents("z-edited.txt"), QByteArray("saved by the user meanwhile"));
        QCOMPARE(hiddenFiles(R("")), QStringList());
        if (answer == MessageAnswer::Ignore) {
            QCOMPARE(w_->boxes().size(), 2);
            QCOMPARE(w_->boxes()[0].text, zBox);
            QCOMPARE(w_->boxes()[1].text, mBox);
            // The two rows skipped by Ignore, and no other.
            QCOMPARE(w_->list.size(), 2);
            QVERIFY(w_->rowOf("z-edited.txt") >= 0);
            QVERIFY(w_->rowOf("m-missing.txt") >= 0);
            QCOMPARE(w_->right.contents("y0.txt"), QByteArray("y"));
            for (int i = 0; i < kManyFiles; ++i)
                QCOMPARE(w_->right.exists(manyName(i)), i % 2 == 0);
        } else {
            QCOMPARE(w_->boxes().size(), 1);
            QCOMPARE(w_->boxes()[0].text, zBox);
            // Stopped at the first row: the y copies, written but not yet named, never take
            // their names, and every row stays with its marker.
            QCOMPARE(w_->list.size(), rows);
            QVERIFY(!w_->right.exists("y0.txt"));
            QVERIFY(!w_->right.exists(manyName(0)));
            QCOMPARE(w_->list.text(w_->rowOf("y0.txt"), ListColumn::Marker), QStringLiteral("-->"));
        }
    }

    // The program ending while copies wait for their flush: none of them takes its name, no
    // hidden file stays, and their rows stay with their markers.
    void endingDropsWaitingCopies() {
        for (int i = 0; i < 10; ++i) w_->left.addFile(manyName(i), manyName(i).toUtf8());
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(w_->right.nativeRoot());
        for (int row = 0; row < w_->list.size(); ++row)
            w_->list.setText(row, ListColumn::Marker, "-->");
        int turns = 0;
        w_->yield.onYield = [&](int) {
            if (++turns == 3) w_->guard.requestStop();  // "&Ende" after the third row
        };
        w_->synchronise();

        QVERIFY(w_->boxes().isEmpty());
        QCOMPARE(w_->list.size(), 10);
        for (int i = 0; i < 10; ++i) QVERIFY(!w_->right.exists(manyName(i)));
        QCOMPARE(hiddenFiles(R("")), QStringList());
        QCOMPARE(w_->view.panels[2], QStringLiteral("Status: Datenabgleich beendet."));
    }
};

KESTRAMA_REGISTER_TEST(SyncGroupsTest);

#include "test_sync_groups.moc"
