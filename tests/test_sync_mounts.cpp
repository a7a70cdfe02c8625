#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>

#include "support/file_probes.h"
#include "support/real_mounts.h"
#include "support/sync_box_text.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"

using kestrama::ListColumn;
using kestrama::MessageAnswer;
using kestrama::testing::RealMount;
using kestrama::testing::SyncFixture;

Q_DECLARE_METATYPE(kestrama::testing::RealMount::Kind)

using kestrama::testing::randomBytes;
using kestrama::testing::writeFile;

namespace {

// Fractions of a second that a file system keeping whole seconds drops.
const QDateTime kLeftTime(QDate(2021, 3, 4), QTime(5, 6, 7, 250), Qt::UTC);
const QDateTime kRightTime(QDate(2019, 8, 9), QTime(10, 11, 12, 750), Qt::UTC);

// The cause a box names for a file found where the copy would have made a new one.
const char* const kExistsReason = "Dort steht bereits eine Datei oder ein Ordner gleichen Namens.";

// The right folder on the mount: the mount's root is the server's or the image's own.
const QString kRightFolder = QStringLiteral("rechts");

// A row before the run: the files on its two sides (null where there is none) and the
// marker it is given.
struct Row {
    QString name;
    QByteArray left;
    QByteArray right;
    QString marker;
};

// Every kind of row, new names in new folders included.
QList<Row> everyKindOfRow() {
    return {
        {"neu/a.txt", "neu links", {}, "-->"},
        // More than one piece of a copy.
        {"neu/tief/unten/gross.bin", randomBytes((qsizetype(16) << 20) + 4097, 1), {}, "-->"},
        {"leer.txt", QByteArray(""), {}, "-->"},
        {QStringLiteral("Übersicht – März.txt"), "Umlaute im Namen", {}, "-->"},
        {"ersetzt.txt", "neuer Stand", "alter Stand, länger als der neue", "-->"},
        {"zurueck/tief/r.txt", {}, "nur rechts", "<--"},
        {"zurueck-ersetzt.txt", "alt links", "neu rechts", "<--"},
        {"weg/w.txt", {}, "weg damit", "X->"},
        {"zwei.txt", "auf beiden Seiten", "auf beiden Seiten", "XX"},
    };
}

// A file as a line of text: name, size, a hash of its contents, modification time in
// whole seconds.
QString fileLine(const QString& name, const QByteArray& contents, qint64 seconds) {
    return QStringLiteral("%1 %2 bytes %3 %4")
        .arg(name)
        .arg(contents.size())
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(contents, QCryptographicHash::Sha1).toHex().left(12)))
        .arg(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate));
}

// Every file below a folder, hidden ones included, as fileLine gives them.
QStringList filesBelow(const QString& root) {
    QStringList lines;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray contents = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
        lines << fileLine(path.mid(root.size() + 1), contents,
                          kestrama::testing::modificationTime(path).tv_sec);
    }
    lines.sort();
    return lines;
}

// The files and folders a run must never leave: its hidden temporary and parked names.
QStringList leftoversBelow(const QString& root) {
    QStringList found;
    QDirIterator it(root, {".kestrama*"},
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
}

// The boxes asked, on one line each, the roots shortened.
QStringList boxTexts(SyncFixture& f, const QString& right) {
    QStringList texts;
    for (const kestrama::MessageRequest& box : f.boxes())
        texts << QString(box.text)
                     .replace(f.left.root(), QStringLiteral("L"))
                     .replace(right, QStringLiteral("R"))
                     .replace(QChar(13), QStringLiteral(" / "));
    return texts;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Every fault of a run at once: which rows fail tells more than the first of them.
struct Faults {
    QStringList found;

    void check(bool holds, const QString& fault) {
        if (!holds) found << fault;
    }
    // Lines in any order.
    void expect(const QString& what, const QStringList& actual, const QStringList& expected) {
        for (const QString& line : actual)
            if (!expected.contains(line)) found << what + " has " + line;
        for (const QString& line : expected)
            if (!actual.contains(line)) found << what + " lacks " + line;
    }
    // Each on a line of its own: a failure's message is cut short.
    void verify() const {
        for (const QString& fault : found) qWarning("%s", qPrintable(fault));
        QVERIFY2(found.isEmpty(), qPrintable(QString::number(found.size()) +
                                             " faults, the first: " + found.value(0)));
    }
};

// Ignore at each box, so that a failing row is asked once (the default button, Retry,
// would ask again and again).
void ignoreEveryBox(SyncFixture& f) {
    for (int i = 0; i < 50; ++i) f.boxPrompter.answers.script({MessageAnswer::Ignore});
}

void addTargets() {
    QTest::addColumn<RealMount::Kind>("kind");
    QTest::newRow("sshfs") << RealMount::Kind::Sshfs;
    QTest::newRow("gvfs smb") << RealMount::Kind::GvfsSmb;
    QTest::newRow("ntfs-3g") << RealMount::Kind::Ntfs;
}

}  // namespace

// The synchronisation onto the file systems people synchronise onto, each mounted for real
// (as root; skipped elsewhere): the left folder is local, the right one on the mount.
class SyncMountsTest : public QObject {
    Q_OBJECT

private:
    // Both trees laid out and dropped, each row marked.
    static void layOut(SyncFixture& f, const QString& right, const QList<Row>& rows) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (!row.left.isNull())
                QVERIFY(writeFile(f.left.path(row.name), row.left, kLeftTime.addSecs(i)));
            if (!row.right.isNull())
                QVERIFY(writeFile(right + '/' + row.name, row.right, kRightTime.addSecs(i)));
        }
        f.dropLeft(f.left.nativeRoot());
        f.dropRight(QFile::encodeName(right));
        for (const Row& row : rows) {
            const int at = f.rowOf(QFile::encodeName(row.name));
            QVERIFY2(at >= 0, qPrintable("no row " + row.name));
            f.list.setText(at, ListColumn::Marker, row.marker);
        }
    }

    // The files each side must hold once every row is carried out.
    static void expectedSides(const QList<Row>& rows, QStringList& left, QStringList& right) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            const QString& m = row.marker;
            const qint64 leftTime = kLeftTime.addSecs(i).toSecsSinceEpoch();
            const qint64 rightTime = kRightTime.addSecs(i).toSecsSinceEpoch();
            if (m == "-->") {
                left << fileLine(row.name, row.left, leftTime);
                right << fileLine(row.name, row.left, leftTime);
            } else if (m == "<--") {
                left << fileLine(row.name, row.right, rightTime);
                right << fileLine(row.name, row.right, rightTime);
            } else if (m == "X->" && !row.left.isNull()) {
                left << fileLine(row.name, row.left, leftTime);
            }
        }
        left.sort();
        right.sort();
    }

private Q_SLOTS:
    // Copies onto new names (in new folders too), replacing copies both ways, deletes on
    // the right and on both sides: each side ends with exactly the files it should hold,
    // byte for byte and with the source's time to the second, on the mount and on the
    // server behind it; no box, no row left, no hidden file of the run anywhere.
    void everyRowIsCarriedOut_data() { addTargets(); }
    void everyRowIsCarriedOut() {
        QFETCH(RealMount::Kind, kind);
        RealMount mount(kind);
        QString why;
        if (!mount.start(why)) QSKIP(qPrintable(why));
        const QString right = mount.root() + '/' + kRightFolder;
        QVERIFY(QDir().mkpath(right));
        const QList<Row> rows = everyKindOfRow();
        QStringList expectedLeft, expectedRight;
        expectedSides(rows, expectedLeft, expectedRight);
        {
            SyncFixture f;
            layOut(f, right, rows);
            if (QTest::currentTestFailed()) return;
            ignoreEveryBox(f);
            f.synchronise();

            Faults faults;
            faults.expect("the run", boxTexts(f, right), {});
            faults.check(f.list.size() == 0, QStringLiteral("%1 rows stay").arg(f.list.size()));
            faults.expect("the left tree", leftoversBelow(f.left.root()), {});
            faults.expect("the right tree", leftoversBelow(right), {});
            faults.expect("the left tree", filesBelow(f.left.root()), expectedLeft);
            faults.expect("the right tree", filesBelow(right), expectedRight);
            if (!mount.serverFolder().isEmpty())
                faults.expect("the server", filesBelow(mount.serverFolder() + '/' + kRightFolder),
                              expectedRight);
            // A delete never takes a folder.
            faults.check(QFileInfo(right + "/weg").isDir(), QStringLiteral("weg/ is gone"));
            faults.verify();
        }
        QVERIFY2(mount.stop(why), qPrintable(why));
    }

    // A file that appears at a new name's target after the drop, in a folder that was there
    // and in one that was not, is never replaced: its row fails with a box and stays
    // (Ignore), the file keeps its contents, and the other rows go on.
    void fileAppearedSinceTheDropIsKept_data() { addTargets(); }
    void fileAppearedSinceTheDropIsKept() {
        QFETCH(RealMount::Kind, kind);
        RealMount mount(kind);
        QString why;
        if (!mount.start(why)) QSKIP(qPrintable(why));
        const QString right = mount.root() + '/' + kRightFolder;
        QVERIFY(QDir().mkpath(right + "/da"));
        const QStringList late = {"da/spaet.txt", "neu/spaet.txt"};
        const QList<Row> rows = {
            {late[0], "von links", {}, "-->"},
            {late[1], "von links", {}, "-->"},
            {"neu/frei.txt", "frei", {}, "-->"},
        };
        {
            SyncFixture f;
            layOut(f, right, rows);
            if (QTest::currentTestFailed()) return;
            for (const QString& name : late)
                QVERIFY(writeFile(right + '/' + name, "von anderswo", kRightTime));
            ignoreEveryBox(f);
            f.synchronise();

            Faults faults;
            QStringList expectedBoxes;
            for (const QString& name : late)
                expectedBoxes << kestrama::testing::syncBoxText(
                                     kestrama::testing::copyDetail("L/" + name, "R/" + name),
                                     kExistsReason)
                                     .replace(QChar(13), QStringLiteral(" / "));
            faults.expect("the run", boxTexts(f, right), expectedBoxes);
            for (const QString& name : late) {
                faults.check(contentsOf(right + '/' + name) == "von anderswo", name + " replaced");
                const int row = f.rowOf(QFile::encodeName(name));
                faults.check(row >= 0 && f.list.text(row, ListColumn::Marker) == "-->",
                             name + "'s row is gone");
            }
            faults.check(f.list.size() == 2, QStringLiteral("%1 rows stay").arg(f.list.size()));
            faults.check(contentsOf(right + "/neu/frei.txt") == "frei", "neu/frei.txt not copied");
            faults.expect("the right tree", leftoversBelow(right), {});
            faults.verify();
        }
        QVERIFY2(mount.stop(why), qPrintable(why));
    }
};

KESTRAMA_REGISTER_TEST(SyncMountsTest);
#include "test_sync_mounts.moc"
