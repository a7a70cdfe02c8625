#include <fcntl.h>
#include <unistd.h>
#include <QTest>

#include "comparison/content_comparison.h"
#include "platform/posix/posix_content_reader.h"
#include "run/pacer.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::ContentComparison;
using kestrama::ContentReader;
using kestrama::ContentRelation;
using kestrama::Pacer;
using kestrama::PosixContentReader;
using kestrama::testing::TempTree;

namespace {

constexpr qint64 kPage = 4096;

// Leaves only the first `cached` bytes of the file in the page cache (written to disk first,
// so that its pages can go): the rest must come from the disk.
void keepCached(const QByteArray& path, qint64 cached) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::fdatasync(fd), 0);
    QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    QByteArray head(cached, '\0');
    if (cached > 0) QCOMPARE(::pread(fd, head.data(), std::size_t(cached), 0), ssize_t(cached));
    ::close(fd);
}

QByteArray pattern(qint64 size) {
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i) bytes[i] = char('a' + i % 23);
    return bytes;
}

}  // namespace

class PlatformReadAheadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A read that would wait for the disk is asked for first and then waited for: what comes
    // back is the same however much of the file is cached. A read that stops without waiting
    // at a page that is not there yet is no end of the file: the rest of a file that grew
    // past its measured size still shows.
    void readsTheSameWhateverIsCached_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("cached");
        for (const qint64 length : {2 * kPage, 2 * kPage + 1, 3 * kPage - 100}) {
            for (const qint64 cached : {qint64(0), kPage, 2 * kPage, length}) {
                if (cached == length && length == 2 * kPage) continue;  // a row already
                const QByteArray name = QByteArray::number(length) + " bytes, " +
                                        QByteArray::number(cached) + " cached";
                QTest::newRow(name.constData()) << length << cached;
            }
        }
    }
    void readsTheSameWhateverIsCached() {
        QFETCH(qint64, length);
        QFETCH(qint64, cached);
        TempTree tree;
        const QByteArray contents = pattern(length);
        tree.addFile(QStringLiteral("a/f.bin"), contents);
        const QByteArray path = tree.nativeRoot() + "/a/f.bin";
        keepCached(path, cached);

        // Measured at two pages: a longer file grew since.
        const qint64 measured = 2 * kPage;
        PosixContentReader reader;
        const ContentReader::Handle file = reader.openForReading(path);
        QVERIFY(file != ContentReader::kNoFile);
        QByteArray buffer(measured + 1, '\0');
        const qint64 got = reader.readRest(file, buffer.data(), measured);
        reader.close(file);
        QCOMPARE(got, std::min(length, measured + 1));
        QCOMPARE(buffer.left(got), contents.left(got));
    }

    // Pairs of a folder read from the disk, small and larger than the read-ahead of a file,
    // keep their verdicts; the files after them in the folder are asked for meanwhile.
    void comparesPairsReadFromTheDisk() {
        TempTree tree;
        const struct {
            const char* name;
            qint64 size;
            bool differs;  // in the last byte
            ContentRelation relation;
        } cases[] = {
            {"a.bin", 3000, false, ContentRelation::Identical},
            {"b.bin", 3000, true, ContentRelation::Different},
            {"c.bin", 3 << 20, false, ContentRelation::Identical},
            {"d.bin", (3 << 20) + 5, true, ContentRelation::Different},
            {"e.bin", 0, false, ContentRelation::Identical},
        };
        for (const auto& each : cases) {
            const QByteArray left = pattern(each.size);
            QByteArray right = left;
            if (each.differs) right[right.size() - 1] = '!';
            tree.addFile(QStringLiteral("L/") + QLatin1String(each.name), left);
            tree.addFile(QStringLiteral("R/") + QLatin1String(each.name), right);
        }
        for (const auto& each : cases) {
            keepCached(tree.nativeRoot() + "/L/" + each.name, 0);
            keepCached(tree.nativeRoot() + "/R/" + each.name, 0);
        }
        PosixContentReader reader;
        Pacer pacer([] { return true; });
        ContentComparison comparison(reader, pacer);
        for (const auto& each : cases) {
            const ContentRelation relation = comparison.compare(
                tree.nativeRoot() + "/L/" + each.name, tree.nativeRoot() + "/R/" + each.name);
            QVERIFY2(relation == each.relation, each.name);
        }
    }
};

KESTRAMA_REGISTER_TEST(PlatformReadAheadTest);

#include "test_platform_read_ahead.moc"
