#include <sys/stat.h>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <memory>

#include "support/file_probes.h"
#include "support/seamed_files.h"
#include "support/sync_box_text.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"

using kestrama::CopyCheckpoint;
using kestrama::ListColumn;
using kestrama::MessageAnswer;
using kestrama::testing::copyDetail;
using kestrama::testing::FileCall;
using kestrama::testing::hiddenFiles;
using kestrama::testing::kNoPermissionReason;
using kestrama::testing::Opening;
using kestrama::testing::syncBoxText;

namespace {

mode_t permissionsOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return mode_t(-1);
    return info.st_mode & 07777;
}

bool setPermissions(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace

Q_DECLARE_METATYPE(Opening)

// What the synchronisation writes is never more open to others than what it copies.
class SyncPermissionsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestrama::testing::SyncFixture> f_;

    QString L(const QString& relative) const { return f_->left.path(relative); }
    QString R(const QString& relative) const { return f_->right.path(relative); }

private Q_SLOTS:
    void init() { f_ = std::make_unique<kestrama::testing::SyncFixture>(); }
    void cleanup() { f_.reset(); }

    // Until the data is written and the source's bits are set, the file being written is
    // its owner's alone, whichever way the copy takes.
    void privateSourceNeverReadableWhileWritten_data() {
        QTest::addColumn<bool>("targetNamed");
        QTest::addColumn<bool>("withoutProc");
        QTest::newRow("new file, placeholder made without a name") << false << false;
        QTest::newRow("new file, placeholder made under a hidden name") << false << true;
        QTest::newRow("replacing a file") << true << false;
    }
    void privateSourceNeverReadableWhileWritten() {
        QFETCH(bool, targetNamed);
        QFETCH(bool, withoutProc);
        // The usual mask: a file created with more than 0600 would be readable by others.
        const mode_t previousMask = ::umask(022);
        const auto restoreMask = qScopeGuard([&] { ::umask(previousMask); });
        f_->left.addFile("secret.bin", QByteArray(64 * 1024, 's'));
        QVERIFY(setPermissions(L("secret.bin"), 0600));
        if (targetNamed) f_->right.addFile("secret.bin", "old");
        f_->addRow("secret.bin", targetNamed ? "secret.bin" : "", "-->");
        if (withoutProc) f_->seamedFiles.fail(FileCall::LinkOpenFile, ENOENT);
        QList<mode_t> whileWritten;
        f_->seamedFiles.onCheckpoint([&](CopyCheckpoint reached) {
            if (reached != CopyCheckpoint::ChunkWritten) return;
            const QStringList hidden = QDir(R("")).entryList({".*"}, QDir::Hidden | QDir::Files);
            for (const QString& name : hidden) whileWritten << permissionsOf(R(name));
        });
        f_->synchronise();

        QVERIFY(f_->boxes().isEmpty());
        QCOMPARE(whileWritten, QList<mode_t>{0600});
        QCOMPARE(f_->right.contents("secret.bin"), QByteArray(64 * 1024, 's'));
        QCOMPARE(permissionsOf(R("secret.bin")), mode_t(0600));
    }

    // A folder made for a copy gets the bits of its source folder, so that a private folder
    // stays private on the other side; its owner may always write into it.
    void foldersTakeTheSourcesBits_data() {
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::addColumn<int>("outerMade");
        QTest::addColumn<int>("innerMade");
        QTest::newRow("private") << 0700 << 0700 << 0700 << 0700;
        QTest::newRow("group may read the inner one") << 0711 << 0750 << 0711 << 0750;
        QTest::newRow("open to everyone, whatever the mask") << 0777 << 0775 << 0777 << 0775;
        QTest::newRow("read-only, as from a CD") << 0555 << 0500 << 0755 << 0700;
    }
    void foldersTakeTheSourcesBits() {
        QFETCH(int, outer);
        QFETCH(int, inner);
        QFETCH(int, outerMade);
        QFETCH(int, innerMade);
        const mode_t previousMask = ::umask(022);
        const auto restoreMask = qScopeGuard([&] { ::umask(previousMask); });
        f_->left.addFile("p/q/f.txt", "data");
        QVERIFY(setPermissions(L("p/q"), mode_t(inner)));
        QVERIFY(setPermissions(L("p"), mode_t(outer)));
        f_->addRow("p/q/f.txt", "", "-->");
        f_->synchronise();

        QVERIFY(f_->boxes().isEmpty());
        QCOMPARE(f_->right.contents("p/q/f.txt"), QByteArray("data"));
        QCOMPARE(permissionsOf(R("p")), mode_t(outerMade));
        QCOMPARE(permissionsOf(R("p/q")), mode_t(innerMade));
        // So that the temporary tree can go.
        QVERIFY(setPermissions(L("p"), 0700) && setPermissions(L("p/q"), 0700));
    }

    // A source the user may not read, a folder where the copy may not write its file: the
    // box says so, the row stays, and the target is as it was. (As root no permission bit
    // denies anything: the real layer is told to answer EACCES.)
    void deniedCopyIsNamed_data() {
        QTest::addColumn<Opening>("denied");
        QTest::addColumn<bool>("targetNamed");
        QTest::newRow("source not readable, new file") << Opening::Source << false;
        QTest::newRow("source not readable, replacing") << Opening::Source << true;
        QTest::newRow("no hidden file beside the target") << Opening::Temporary << true;
    }
    void deniedCopyIsNamed() {
        QFETCH(Opening, denied);
        QFETCH(bool, targetNamed);
        f_->left.addFile("sub/a.txt", "new");
        if (targetNamed) f_->right.addFile("sub/a.txt", "old");
        f_->addRow("sub/a.txt", targetNamed ? "sub/a.txt" : "", "-->");
        f_->seamedFiles.failOpening(denied, EACCES);
        f_->boxPrompter.answers.script({MessageAnswer::Ignore});
        f_->synchronise();

        QCOMPARE(f_->boxes().size(), 1);
        QCOMPARE(f_->boxes()[0].text,
                 syncBoxText(copyDetail(L("sub/a.txt"), R("sub/a.txt")), kNoPermissionReason));
        QCOMPARE(f_->list.size(), 1);
        QCOMPARE(f_->list.text(0, ListColumn::Marker), QStringLiteral("-->"));
        if (targetNamed)
            QCOMPARE(f_->right.contents("sub/a.txt"), QByteArray("old"));
        else
            QVERIFY(!f_->right.exists("sub"));  // neither the empty file nor its folder stays
        QCOMPARE(hiddenFiles(R("sub")), QStringList());
    }
};

KESTRAMA_REGISTER_TEST(SyncPermissionsTest);
#include "test_sync_permissions.moc"
