#include <QDirIterator>
#include <QTest>

#include "list/markers.h"
#include "support/file_probes.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"
#include "sync/abgleichen.h"

using kestrama::ListColumn;
using kestrama::Marker;
using kestrama::MessageAnswer;
using kestrama::Side;
using kestrama::testing::SyncFixture;

namespace {

// Every file below a folder with its contents, and every folder, hidden ones included.
QStringList filesBelow(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            found << path.mid(root.size()) + QLatin1Char('/');
            continue;
        }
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
        names << QString::fromUtf8(list.name(row, Side::Left) + '|' + list.name(row, Side::Right) +
                                   '|') +
                     list.text(row, ListColumn::Marker);
    return names;
}

// A row's name and the action its name asks for.
struct Row {
    QByteArray name;
    Marker marker;
};

QList<Row> rowsOf(const SyncFixture& f) {
    QList<Row> rows;
    for (int row = 0; row < f.list.size(); ++row) {
        const QByteArray name = f.list.name(row, Side::Left).isEmpty()
                                    ? f.list.name(row, Side::Right)
                                    : f.list.name(row, Side::Left);
        Marker marker = Marker::CopyToRight;
        if (name.startsWith("weg/")) marker = Marker::DeleteRight;
        if (name.startsWith("zwei/")) marker = Marker::DeleteBoth;
        rows << Row{name, marker};
    }
    return rows;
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
    f.left.addFile(QStringLiteral("neu/allein/tief/a"), "a");
    f.dropBoth();
    const QList<Row> rows = rowsOf(f);
    for (int row = 0; row < rows.size(); ++row) f.list.setMarker(row, rows[row].marker);
}

bool done(SyncFixture& f, const Row& row) {
    const QString name = QString::fromUtf8(row.name);
    switch (row.marker) {
        case Marker::CopyToRight:
            return QFile::exists(f.right.path(name)) &&
                   f.right.contents(name) == f.left.contents(name);
        case Marker::DeleteRight:
            return !QFile::exists(f.right.path(name));
        default:
            return !QFile::exists(f.left.path(name)) && !QFile::exists(f.right.path(name));
    }
}

// Each row that left the list was carried out, each that stayed was not touched, and no
// hidden file is left anywhere.
void verifyEachRowAsItWent(SyncFixture& f, const QList<Row>& before) {
    for (const Row& row : before) {
        const bool listed = f.rowOf(row.name) >= 0;
        QVERIFY2(listed != done(f, row), row.name.constData());
    }
    for (const QString& root : {f.left.root(), f.right.root()})
        for (const QString& file : filesBelow(root))
            QVERIFY2(!file.contains(QLatin1String("/.kestrama-")), qPrintable(file));
}

// Sources gone since the drop: their copies fail, one of them alone in its new folders,
// which are taken back.
void removeSources(SyncFixture& f) {
    QVERIFY(QFile::remove(f.left.path(QStringLiteral("neu/o3/u/d0"))));
    QVERIFY(QFile::remove(f.left.path(QStringLiteral("neu/o1/u/d3"))));
    QVERIFY(QFile::remove(f.left.path(QStringLiteral("neu/allein/tief/a"))));
}

QStringList boxTexts(SyncFixture& f) {
    QStringList texts;
    for (const kestrama::MessageRequest& box : f.boxes())
        texts << QString(box.text)
                     .replace(f.left.root(), QStringLiteral("L"))
                     .replace(f.right.root(), QStringLiteral("R"));
    return texts;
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

    // Failures come as boxes in row order, as row by row, while the rows after them go on.
    void failuresAreAskedInRowOrder() {
        const auto ignoringFailures = [](SyncFixture& f, int inFlight) {
            makeRows(f);
            removeSources(f);
            f.boxPrompter.answers.script(
                {MessageAnswer::Ignore, MessageAnswer::Ignore, MessageAnswer::Ignore});
            synchronise(f, inFlight);
        };
        SyncFixture alone;
        ignoringFailures(alone, 1);
        SyncFixture beside;
        ignoringFailures(beside, 8);

        QCOMPARE(boxTexts(beside).size(), 3);
        QCOMPARE(boxTexts(beside), boxTexts(alone));
        QVERIFY(boxTexts(beside).first().contains(QLatin1String("o3/u/d0")));
        QCOMPARE(rowNames(beside.list), rowNames(alone.list));
        QCOMPARE(filesBelow(beside.right.root()), filesBelow(alone.right.root()));
        QVERIFY(!filesBelow(beside.right.root()).contains(QStringLiteral("/neu/allein/")));
    }

    // Abort at a box, and the end of the program while rows are under way: no further row
    // starts, each row under way ends as it went and leaves the list only if it was carried
    // out, and no hidden file stays.
    void stoppingEndsEachRowUnderWayAsItWent_data() {
        QTest::addColumn<bool>("programEnds");
        QTest::newRow("Abort at the first box") << false;
        QTest::newRow("the program ends") << true;
    }
    void stoppingEndsEachRowUnderWayAsItWent() {
        QFETCH(bool, programEnds);
        SyncFixture f;
        makeRows(f);
        const QList<Row> before = rowsOf(f);
        if (programEnds) {
            // At the first turn, waiting for a row or between two.
            f.yield.onWait = [&f](int) { f.guard.requestStop(); };
            f.yield.onYield = [&f](int) { f.guard.requestStop(); };
        } else {
            removeSources(f);
            f.boxPrompter.answers.script({MessageAnswer::Abort});
        }
        synchronise(f, 8);

        QCOMPARE(f.boxes().size(), programEnds ? 0 : 1);
        QVERIFY(f.list.size() > 0);  // rows not yet under way stay
        verifyEachRowAsItWent(f, before);
    }
};

KESTRAMA_REGISTER_TEST(SyncShareTest);

#include "test_sync_share.moc"
