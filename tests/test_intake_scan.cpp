/*
 * Tests the directory scan, the text of file times and the case folding of the right merge. Each
 * scan test either scripts folder listings in the intercepting lister or builds a real temporary
 * tree, runs ScanDir through a fresh run fixture whose directory source is that lister, and checks
 * the found files, their order, the yield turns and the folders noted as unreadable. The time
 * tests compare FileDateText and LocalStampFormatter with the C library's local time under
 * switched zones. The lister outlives each test, so init clears its script and records before the
 * fixture is rebuilt.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QTest>
#include <ctime>
#include <memory>
#include <optional>
#include <random>

#include "intake/file_date_text.h"
#include "intake/right_merge_index.h"
#include "intake/scan_dir.h"
#include "run/run_context.h"
#include "support/intercepting_lister.h"
#include "support/run_fixture.h"
#include "support/test_registry.h"

using kestrama::DirectoryEntry;
using Kind = kestrama::DirectoryEntry::Kind;

namespace {

// Sorts a copy, so names from a real file system, whose listing order is not fixed, can be
// compared with a literal list.
QByteArrayList sorted(QByteArrayList list) {
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

class ScanTest : public QObject {
    Q_OBJECT

private:
    // Kept across tests, unlike the fixture; every scripted scan reads through it, and it records
    // each folder it lists in listed.
    kestrama::testing::InterceptingLister lister_;
    std::unique_ptr<kestrama::testing::RunFixture> f_;
    std::optional<kestrama::ScanResult> found_;  // the last scan's

    // Builds a fresh context from the fixture for each scan and keeps the result in found_;
    // returns false when ScanDir gives no result, as it does when the run is stopped.
    bool scan(const QByteArray& path) {
        kestrama::RunContext ctx = f_->context();
        found_ = AAE::ScanDir(ctx, path);
        return found_.has_value();
    }
    // The paths the last scan found, relative to root.
    QByteArrayList relativeFoundFiles(const QByteArray& root) const {
        // Starts at index 1 because entry 0 of files is an empty path, as the first test checks; a
        // path not under root + '/' is kept with a marker so the comparison shows it. Call only
        // after a scan that returned true, since found_ is dereferenced.
        QByteArrayList found;
        for (std::size_t i = 1; i < found_->files.size(); ++i) {
            const QByteArray& full = found_->files[i];
            found << (full.startsWith(root + '/') ? full.mid(root.size() + 1)
                                                  : "outside the root: " + full);
        }
        return found;
    }

private Q_SLOTS:
    // Clears the lister first, then builds the fixture and points its directory source at the
    // lister, so each scan in the test goes through this test's script and records.
    void init() {
        lister_.unreadable.clear();
        lister_.scripted.clear();
        lister_.listed.clear();
        f_ = std::make_unique<kestrama::testing::RunFixture>();
        f_->directories = &lister_;
        found_.reset();
    }
    void cleanup() { f_.reset(); }

    void ordersFilesBeforeSubfoldersAndLastFolderFirst() {
        // R lists a, X, b, Y; X holds x1 and Y holds y1 and the folder Z with z1.
        lister_.scripted["/R"] = {{"a", Kind::File, 0},
                                  {"X", Kind::Directory, 0},
                                  {"b", Kind::File, 0},
                                  {"Y", Kind::Directory, 0}};
        lister_.scripted["/R/X"] = {{"x1", Kind::File, 0}};
        lister_.scripted["/R/Y"] = {{"Z", Kind::Directory, 0}, {"y1", Kind::File, 0}};
        lister_.scripted["/R/Y/Z"] = {{"z1", Kind::File, 0}};
        // The trailing slash is given on purpose: the listed paths and the relative names use "/R"
        // without it.
        QVERIFY(scan("/R/"));
        // A folder's files come before its subfolders, and subfolders are walked from the last
        // listed to the first: a and b from R, then Y's file y1 before its folder Z, and X last
        // although it was listed first.
        QCOMPARE(relativeFoundFiles("/R"), QByteArrayList({"a", "b", "Y/y1", "Y/Z/z1", "X/x1"}));
        QCOMPARE(found_->files[0], QByteArray());
        // times and fingerprints run parallel to files, index for index, including the empty entry
        // 0.
        QCOMPARE(found_->times.size(), found_->files.size());
        QCOMPARE(found_->fingerprints.size(), found_->files.size());
        QCOMPARE(lister_.listed, QByteArrayList({"/R", "/R/Y", "/R/Y/Z", "/R/X"}));
        QCOMPARE(f_->yield.count, 4);  // one turn per directory, however many files it holds
    }

    void listsOnlyRegularFilesAndRealFolders() {
        kestrama::testing::TempTree tree;
        tree.addFile("a.b", "x", QDateTime(QDate(2001, 3, 5), QTime(21, 7, 4)));
        tree.addFile(".profile");
        tree.addFile(".cache/inside");
        tree.addFile("sub/deep/f");
        tree.addFile("sub/.hidden");
        tree.addDir("empty/emptier/emptiest");
        tree.addFile("readonly");
        // Mode 0444 removes only write permission; the file must still be found.
        QVERIFY(::chmod(tree.path("readonly").toLocal8Bit().constData(), 0444) == 0);
        const QByteArray root = tree.nativeRoot();
        QVERIFY(::symlink((root + "/sub").constData(), (root + "/link-to-dir").constData()) == 0);
        QVERIFY(::symlink("a.b", (root + "/link-to-file").constData()) == 0);
        QVERIFY(::symlink("nowhere", (root + "/broken-link").constData()) == 0);
        QVERIFY(::symlink("..", (root + "/sub/cycle").constData()) == 0);
        QVERIFY(::mkfifo((root + "/fifo").constData(), 0644) == 0);
        // Binding creates a socket file in the tree, one more kind of entry the scan must skip;
        // the descriptor stays open until both scans are done.
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = root + "/socket";
        std::strncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path) - 1);
        QVERIFY(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);

        // Hidden names (.profile, .cache and sub/.hidden) are left out, as are the empty folder
        // chain, the link to a folder, the broken link, the link cycle inside sub, the FIFO and
        // the socket; the link to a regular file and the read-only file are kept.
        const QByteArrayList expected = {"a.b", "link-to-file", "readonly", "sub/deep/f"};
        // The root with and without a trailing slash must give the same names.
        for (const QByteArray& given : {root, root + '/'}) {
            QVERIFY(scan(given));
            QCOMPARE(sorted(relativeFoundFiles(root)), expected);
        }
        ::close(sock);
        // Checks the last scan only: none of the odd entries is noted as an unreadable folder.
        QVERIFY(found_->unreadable.empty());

        // A link to a regular file carries the time of the file it points to.
        const kestrama::FoundFileList& files = found_->files;
        // times is indexed like files, so the link's position in files picks its time.
        const auto link = std::find(files.begin(), files.end(), root + "/link-to-file");
        QCOMPARE(common::FileDateText(found_->times[std::size_t(link - files.begin())]),
                 QStringLiteral("2001.03.05 21:07:04"));
    }

    void followsARootThatIsALink() {
        kestrama::testing::TempTree tree;
        tree.addFile("target/one");
        tree.addFile("target/sub/two");
        const QByteArray link = tree.nativeRoot() + "/link";
        QVERIFY(::symlink((tree.nativeRoot() + "/target").constData(), link.constData()) == 0);
        // The found paths keep the link's own path as their prefix, not the target's.
        QVERIFY(scan(link));
        QCOMPARE(sorted(relativeFoundFiles(link)), QByteArrayList({"one", "sub/two"}));
    }

    void emptyRootAndDeepNesting() {
        kestrama::testing::TempTree tree;
        QVERIFY(scan(tree.nativeRoot()));
        // An empty root still yields the single empty entry at index 0, and one yield turn.
        QCOMPARE(found_->files.size(), std::size_t(1));
        QCOMPARE(f_->yield.count, 1);

        tree.addFile("1/2/3/4/5/leaf");
        // Reset so the count covers only the second scan: the root plus the folders 1 to 5 make
        // six turns.
        f_->yield.count = 0;
        QVERIFY(scan(tree.nativeRoot()));
        QCOMPARE(relativeFoundFiles(tree.nativeRoot()), QByteArrayList({"1/2/3/4/5/leaf"}));
        QCOMPARE(f_->yield.count, 6);
    }

    void unreadableFolderIsNotedAndSkipped() {
        kestrama::testing::TempTree tree;
        tree.addFile("bad/lost");
        tree.addFile("bad/inner/lost too");
        tree.addFile("good/kept");
        tree.addFile("top");
        // The lister reports this folder as unreadable with EACCES; nothing below it is listed, so
        // bad/inner is never reached and both lost files are missing.
        lister_.unreadable << tree.nativeRoot() + "/bad";
        QVERIFY(scan(tree.nativeRoot()));
        QCOMPARE(sorted(relativeFoundFiles(tree.nativeRoot())),
                 QByteArrayList({"good/kept", "top"}));
        QCOMPARE(found_->unreadable.size(), std::size_t(1));
        QCOMPARE(found_->unreadable[0].path, tree.nativeRoot() + "/bad");
        QCOMPARE(found_->unreadable[0].cause, EACCES);
    }

    void stopsWhenTheProgramEnds() {
        lister_.scripted["/R"] = {{"X", Kind::Directory, 0}, {"Y", Kind::Directory, 0}};
        lister_.scripted["/R/X"] = {{"x", Kind::File, 0}};
        lister_.scripted["/R/Y"] = {{"y", Kind::File, 0}};
        // Stop is requested on the second turn; /R/X, the folder still left to walk, is then never
        // listed, and the scan gives no result at all rather than a partial one.
        f_->yield.onYield = [this](int turn) {
            if (turn == 2) f_->guard.requestStop();
        };
        QVERIFY(!scan("/R"));
        QCOMPARE(lister_.listed, QByteArrayList({"/R", "/R/Y"}));
    }

    // --- timestamps ---

    void stampTextInLocalTime_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("utc");
        QTest::addColumn<QString>("text");
        const auto at = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
        };
        // Berlin is UTC+1 in March 2001, so 20:07:04 UTC shows as 21:07:04.
        QTest::newRow("evening") << QByteArray("Europe/Berlin") << at(2001, 3, 5, 20, 7, 4)
                                 << "2001.03.05 21:07:04";
        QTest::newRow("before spring switch")
            << QByteArray("Europe/Berlin") << at(2021, 3, 28, 0, 59, 59) << "2021.03.28 01:59:59";
        // At 01:00 UTC on 2021-03-28 Berlin goes from UTC+1 to UTC+2, so the local clock jumps
        // from 01:59:59 to 03:00:00.
        QTest::newRow("after spring switch")
            << QByteArray("Europe/Berlin") << at(2021, 3, 28, 1, 0, 0) << "2021.03.28 03:00:00";
        QTest::newRow("before autumn switch")
            << QByteArray("Europe/Berlin") << at(2021, 10, 31, 0, 59, 59) << "2021.10.31 02:59:59";
        // At 01:00 UTC on 2021-10-31 Berlin goes back to UTC+1, so local 02:00 to 02:59 occurs
        // twice; one second earlier is still UTC+2.
        QTest::newRow("after autumn switch")
            << QByteArray("Europe/Berlin") << at(2021, 10, 31, 1, 0, 0) << "2021.10.31 02:00:00";
        // A negative time, -7200 seconds, must format as well.
        QTest::newRow("before the epoch")
            << QByteArray("Europe/Berlin") << at(1969, 12, 31, 22, 0, 0) << "1969.12.31 23:00:00";
        // Lord Howe goes from UTC+11 to UTC+10:30, so the clock steps back half an hour, from
        // 01:59:59 to 01:30:00.
        QTest::newRow("half-hour switch") << QByteArray("Australia/Lord_Howe")
                                          << at(2021, 4, 3, 14, 59, 59) << "2021.04.04 01:59:59";
        QTest::newRow("after half-hour switch")
            << QByteArray("Australia/Lord_Howe") << at(2021, 4, 3, 15, 0, 0)
            << "2021.04.04 01:30:00";
    }

    void stampTextInLocalTime() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, utc);
        // The zone holds only for this row; the scope restores the previous one when it ends.
        const ZoneScope tz(zone);
        QTEST(common::FileDateText(utc), "text");
    }

    void stampFormatterAgreesWithTheSystemAcrossYears_data() {
        QTest::addColumn<QByteArray>("zone");
        for (const char* zone :
             {"Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Asia/Kathmandu"})
            QTest::newRow(zone) << QByteArray(zone);
    }

    void stampFormatterAgreesWithTheSystemAcrossYears() {
        // One formatter for many times, as in a fill: its cache must never show a stale offset.
        QFETCH(QByteArray, zone);
        const ZoneScope tz(zone);
        kestrama::LocalStampFormatter formatter;
        // The fixed seed makes every run check the same 20000 times.
        std::mt19937_64 random(42);
        // The range spans roughly 1947 to 2039, past 2147483647, the largest 32-bit time_t.
        std::uniform_int_distribution<qint64> anyTime(-700000000, 2200000000);
        qint64 previous = 0;
        for (int k = 0; k < 20000; ++k) {
            // Half the samples close to the previous one, so the same days come back.
            const qint64 t = k % 2 ? previous + qint64(random() % 7200) - 3600 : anyTime(random);
            previous = t;
            const std::time_t when = std::time_t(t);
            std::tm local{};
            ::localtime_r(&when, &local);
            char expected[32];
            // The reference text comes from localtime_r and strftime in the same layout as the
            // expected strings above.
            std::strftime(expected, sizeof expected, "%Y.%m.%d %H:%M:%S", &local);
            QCOMPARE(formatter.format(t).toString(), QString::fromLatin1(expected));
        }
    }

    // --- case folding of the right merge ---

    void foldedNames_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("meet");
        QTest::newRow("ascii case")
            << QByteArray("Dir/ReadMe.TXT") << QByteArray("dir/readme.txt") << true;
        QTest::newRow("umlaut case")
            << QByteArray("\xc3\x84rger") << QByteArray("\xc3\xa4rger") << true;
        QTest::newRow("other letter") << QByteArray("a") << QByteArray("b") << false;
        // In this pair the names differ in form rather than case; folding must not merge them.
        QTest::newRow("no normalisation")
            << QByteArray("\xc3\xa4") << QByteArray("a\xcc\x88") << false;
        // For bytes that are not valid UTF-8: different invalid bytes stay apart, ASCII letters
        // next to them still fold, and an invalid byte never meets the encoded replacement
        // character.
        QTest::newRow("invalid bytes differ")
            << QByteArray("x\xff") << QByteArray("x\xfe") << false;
        QTest::newRow("invalid, ascii case") << QByteArray("X\xff") << QByteArray("x\xff") << true;
        QTest::newRow("invalid vs replacement")
            << QByteArray("x\xff") << QByteArray("x\xef\xbf\xbd") << false;
    }

    void foldedNames() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, meet);
        // Only equality of the folded results is tested, not their content.
        QCOMPARE(
            kestrama::RightMergeIndex::foldedName(a) == kestrama::RightMergeIndex::foldedName(b),
            meet);
    }

private:
    // Switches the process's time zone for one test.
    class ZoneScope {
    public:
        // Saves the old TZ value and whether TZ was set at all, so the destructor can tell a value
        // to restore from a variable to remove.
        explicit ZoneScope(const QByteArray& zone)
            : saved_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
            // tzset makes localtime_r and the formatters see the new zone.
            qputenv("TZ", zone);
            ::tzset();
        }
        // Restores or unsets TZ, then calls tzset again so later tests run in the process's
        // original zone.
        ~ZoneScope() {
            if (hadZone_)
                qputenv("TZ", saved_);
            else
                qunsetenv("TZ");
            ::tzset();
        }

    private:
        QByteArray saved_;
        bool hadZone_;
    };
};

KESTRAMA_REGISTER_TEST(ScanTest);

#include "test_intake_scan.moc"
