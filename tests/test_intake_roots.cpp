#include <sys/mount.h>
#include <sys/stat.h>
#include <QFile>
#include <QTableView>
#include <QTest>
#include <map>
#include <set>

#include "intake/plain_path.h"
#include "list/name_store.h"
#include "platform/native_path.h"
#include "platform/posix/posix_directory_lister.h"
#include "support/controls.h"
#include "support/drop_events.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::Side;
using kestrama::testing::TempTree;
using kestrama::testing::urlData;

namespace {

constexpr int kLeftX = 10;
constexpr int kRightX = 300;

// The real lister, except that folders named here pass for another one (by its path), as
// a bind mount makes them where the test may not mount one.
class AliasingLister final : public kestrama::PosixDirectoryLister {
public:
    std::map<QByteArray, QByteArray> aliases;  // folder -> the folder it passes for

protected:
    bool identify(int folderFd, const QByteArray& path, FolderIdentity& identity) override {
        const auto alias = aliases.find(path);
        if (alias == aliases.end()) return PosixDirectoryLister::identify(folderFd, path, identity);
        struct stat st {};
        if (::stat(alias->second.constData(), &st) != 0) return false;
        identity = {st.st_dev, st.st_ino};
        return true;
    }
};

// A bind mount of a folder somewhere below itself, gone with the object.
class BindMount {
public:
    BindMount(const QByteArray& folder, const QByteArray& at)
        : at_(at),
          mounted_(::mount(folder.constData(), at.constData(), nullptr, MS_BIND, nullptr) == 0) {}
    ~BindMount() {
        if (mounted_) ::umount2(at_.constData(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray at_;
    bool mounted_;
};

// Lowers the name stores' capacity for one test.
struct SmallNameStores {
    explicit SmallNameStores(quint32 blocks) { kestrama::NameStore::limitBlocksForTesting(blocks); }
    ~SmallNameStores() { kestrama::NameStore::limitBlocksForTesting(0); }
};

}  // namespace

// What a dropped path becomes as a root, and folders that a tree reaches twice.
class DroppedRootTest : public QObject {
    Q_OBJECT

private:
    kestrama::testing::WindowFixture w_;
    AliasingLister lister_;

    kestrama::ComparisonList& list() { return w_.form->list(); }
    void dropFolder(const QByteArray& path, int x) {
        kestrama::testing::dropOn(w_.form->findChild<QTableView*>("Liste")->viewport(),
                                  *urlData({path}), x);
    }
    std::set<QByteArray> leftNames() {
        std::set<QByteArray> names;
        for (int r = 0; r < list().size(); ++r) names.insert(list().name(r, Side::Left));
        return names;
    }
    QString panel(int n) { return kestrama::testing::panelText(w_.form.get(), n); }

private Q_SLOTS:
    void init() {
        lister_.aliases.clear();
        w_.directories = &lister_;
        w_.init(kestrama::testing::WindowFixture::Hidden);
    }
    void cleanup() { w_.cleanup(); }

    void plainPath_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("plain") << QByteArray("/data/x") << QByteArray("/data/x");
        QTest::newRow("trailing slashes") << QByteArray("/data//") << QByteArray("/data");
        QTest::newRow("doubled inside") << QByteArray("//data///x") << QByteArray("/data/x");
        QTest::newRow("dot components") << QByteArray("/./data/./x/.") << QByteArray("/data/x");
        QTest::newRow("root") << QByteArray("/") << QByteArray("/");
        QTest::newRow("root, written long") << QByteArray("//./") << QByteArray("/");
        QTest::newRow("dot-dot stays") << QByteArray("/a/../b/") << QByteArray("/a/../b");
        QTest::newRow("names with dots") << QByteArray("/.a/..b/c.") << QByteArray("/.a/..b/c.");
    }
    void plainPath() {
        QFETCH(QByteArray, path);
        QTEST(kestrama::plainPath(path), "plain");
    }

    // A drag source may send "//" or "/./": the root, its header and the relative names
    // are those of the folder as the scan finds it.
    void droppedRootTakenInPlainForm_data() {
        QTest::addColumn<QByteArray>("suffix");
        QTest::addColumn<bool>("left");
        QTest::newRow("doubled slash, left") << QByteArray("/data//") << true;
        QTest::newRow("doubled slash, right") << QByteArray("//data//") << false;
        QTest::newRow("dot component, left") << QByteArray("/./data/.") << true;
        QTest::newRow("dot component, right") << QByteArray("/data/./") << false;
    }
    void droppedRootTakenInPlainForm() {
        QFETCH(QByteArray, suffix);
        QFETCH(bool, left);
        TempTree tree;
        tree.addFile("data/sub/file.txt");
        tree.addFile("data/top.txt");
        dropFolder(tree.nativeRoot() + suffix, left ? kLeftX : kRightX);

        const QByteArray root = tree.nativeRoot() + "/data/";
        QCOMPARE(left ? w_.form->roots().root(Side::Left) : w_.form->roots().root(Side::Right),
                 root);
        QCOMPARE(list().headerText(left ? ListColumn::LeftName : ListColumn::RightName),
                 QString::fromUtf8(root));
        std::set<QByteArray> names;
        for (int r = 0; r < list().size(); ++r)
            names.insert(left ? list().name(r, Side::Left) : list().name(r, Side::Right));
        QCOMPARE(names, (std::set<QByteArray>{"sub/file.txt", "top.txt"}));
    }

    // A folder that is already on the way from the root to it is not entered again; it is
    // named in the box of unreadable folders. A real bind mount where the machine allows one.
    void folderReachedTwiceThroughABindMount() {
        TempTree tree;
        tree.addFile("file.txt");
        tree.addFile("a/inner.txt");
        tree.addDir("a/loop");
        const QByteArray root = tree.nativeRoot();
        const BindMount mount(root, root + "/a/loop");
        if (!mount.mounted()) QSKIP("no bind mount allowed here; see the next test");
        QVERIFY(QFile::exists(tree.path("a/loop/a/inner.txt")));

        dropFolder(root, kLeftX);
        verifyLoopRefused(root + "/a/loop", {"a/inner.txt", "file.txt"});
    }

    // The same with a folder that only passes for its parent, as a file system that
    // contains itself shows one: the files below it stay out of the list. Its name holds a
    // carriage return, which the box shows as U+FFFD: the box keeps its lines.
    void folderReachedTwiceAsTheLister() {
        TempTree tree;
        tree.addFile("file.txt");
        tree.addFile("a/b/inner.txt");
        tree.addFile("a/b/again\rand again/hidden by the loop.txt");
        tree.addFile("c/twin/not a loop.txt");
        const QByteArray root = tree.nativeRoot();
        lister_.aliases[root + "/a/b/again\rand again"] = root + "/a";
        // A folder like one elsewhere in the tree, but not on its own way, is entered.
        lister_.aliases[root + "/c/twin"] = root + "/a/b";

        dropFolder(root, kLeftX);
        verifyLoopRefused(root + "/a/b/again\rand again",
                          {"a/b/inner.txt", "c/twin/not a loop.txt", "file.txt"});
        QVERIFY(w_.prompter.asked.first().text.contains("/a/b/again\uFFFDand again\r"));

        // The next drop walks afresh.
        lister_.aliases.clear();
        w_.prompter.asked.clear();
        dropFolder(root + "/a/b", kRightX);
        QCOMPARE(w_.prompter.asked.size(), 0);
        std::set<QByteArray> rightNames;
        for (int r = 0; r < list().size(); ++r) rightNames.insert(list().name(r, Side::Right));
        QVERIFY(rightNames.count("again\rand again/hidden by the loop.txt"));
    }

    // A list that cannot take more names refuses the rest of the drop with a box; the rows
    // entered until then stay whole and counted, and the window is idle again.
    void fullNameStoreRefusesTheRestOfTheDrop() {
        TempTree tree;
        QString folder = "r";
        for (int level = 0; level < 10; ++level) folder += "/" + QString(200, QChar('a' + level));
        // Each folder's path is kept once: 900 folders of 2 KB paths, one file in each.
        for (int i = 0; i < 900; ++i) tree.addFile(folder + QStringLiteral("/d%1/f").arg(i));
        const SmallNameStores small(1);  // 1 MiB: room for some 500 of these 2 KB paths

        dropFolder(tree.nativeRoot() + "/r", kLeftX);

        QCOMPARE(w_.prompter.asked.size(), 1);
        const kestrama::MessageRequest box = w_.prompter.asked.first();
        QCOMPARE(box.text, QStringLiteral("Die Vergleichsliste kann keine weiteren Dateinamen "
                                          "aufnehmen: Der Speicher reicht nicht aus.\r"
                                          "Die übrigen Dateien dieses Verzeichnisses fehlen in "
                                          "der Liste; sie ist unvollständig."));
        QCOMPARE(box.icon, kestrama::MessageIcon::Warning);
        QCOMPARE(box.title, QStringLiteral("Kestrama"));
        const int rows = list().size();
        QVERIFY(rows > 100 && rows < 900);
        for (int r = 0; r < rows; ++r)
            QVERIFY(QFile::exists(tree.path("r/" + QString::fromUtf8(list().name(r, Side::Left)))));
        QCOMPARE(panel(1), QStringLiteral("%1 Dateien").arg(rows));
        QCOMPARE(w_.form->findChild<QTableView*>("Liste")->model()->rowCount(), rows);
        QVERIFY(list().autoSort());
        QVERIFY(kestrama::testing::compareButton(w_.form.get())->isEnabled());
        QVERIFY(!w_.form->runGuard().isBusy());
    }

private:
    void verifyLoopRefused(const QByteArray& loop, const std::set<QByteArray>& rows) {
        QCOMPARE(leftNames(), rows);
        QCOMPARE(w_.prompter.asked.size(), 1);
        const QStringList lines = w_.prompter.asked.first().text.split('\r');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], kestrama::displayName(loop));
        QCOMPARE(lines[2],
                 QStringLiteral("Grund: Der Ordner liegt auf seinem eigenen Weg schon einmal "
                                "(Schleife)."));
    }
};

KESTRAMA_REGISTER_TEST(DroppedRootTest);

#include "test_intake_roots.moc"
