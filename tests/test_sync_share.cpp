#include <QDirIterator>
#include <QTest>

#include "list/markers.h"
#include "support/file_probes.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"
#include "sync/abgleichen.h"

using kestrama::Marker;
using kestrama::markerText;
using kestrama::testing::SyncFixture;

namespace {

// Every file below a folder with its contents, hidden ones included.
QStringList filesBelow(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        found << path.mid(root.size()) + QLatin1Char('=') + QString::fromLatin1(file.readAll());
    }
    found.sort();
    return found;
}

QStringList rowNames(const kestrama::ComparisonList& list) {
    QStringList names;
    for (int row = 0; row < list.size(); ++row)
        names << QString::fromUtf8(list.leftNative(row) + '|' + list.rightNative(row) + '|') +
                     list.marker(row);
    return names;
}

// New files in new folders that several rows share, replaced files, deleted files, and
// rows deleted on both sides.
void makeRows(SyncFixture& f) {
    for (int folder = 0; folder < 4; ++folder)
        for (int i = 0; i < 6; ++i)
            f.left.addFile(QStringLiteral("neu/o%1/u/d%2").arg(folder).arg(i),
                           QByteArray::number(folder * 10 + i));
    for (int i = 0; i < 6; ++i) {
        f.left.addFile(QStringLiteral("beide/x%1").arg(i), "links");
        f.right.addFile(QStringLiteral("beide/x%1").arg(i), "rechts");
        f.right.addFile(QStringLiteral("weg/r%1").arg(i), "weg");
        f.left.addFile(QStringLiteral("zwei/z%1").arg(i), "z");
        f.right.addFile(QStringLiteral("zwei/z%1").arg(i), "z");
    }
    f.dropBoth();
    for (int row = 0; row < f.list.size(); ++row) {
        const QByteArray name =
            f.list.leftNative(row).isEmpty() ? f.list.rightNative(row) : f.list.leftNative(row);
        Marker marker = Marker::CopyToRight;
        if (name.startsWith("weg/")) marker = Marker::DeleteRight;
        if (name.startsWith("zwei/")) marker = Marker::DeleteBoth;
        f.list.setMarker(row, markerText(marker));
    }
}

void synchronise(SyncFixture& f, int inFlight) {
    kestrama::RunContext ctx = f.context();
    ctx.requestsInFlight = inFlight;
    kestrama::runSynchronisation(ctx);
}

}  // namespace

class SyncShareTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows carried out beside the run, eight at once, leave the trees and the list as rows
    // carried out one by one do.
    void rowsBesideTheRunEndAsRowByRow() {
        SyncFixture alone;
        makeRows(alone);
        synchronise(alone, 1);
        QVERIFY(alone.boxes().isEmpty());

        SyncFixture beside;
        makeRows(beside);
        synchronise(beside, 8);

        QCOMPARE(beside.boxes().size(), 0);
        QCOMPARE(rowNames(beside.list), rowNames(alone.list));
        QCOMPARE(filesBelow(beside.right.root()), filesBelow(alone.right.root()));
        QCOMPARE(filesBelow(beside.left.root()), filesBelow(alone.left.root()));
        QVERIFY(beside.list.size() == 0);
    }
};

KESTRAMA_REGISTER_TEST(SyncShareTest);

#include "test_sync_share.moc"
