/*
 * Checks that errorReason turns errno values into German causes, with "Systemfehler N." for any
 * other number and an empty text for 0. It also checks that file operations report the errno that
 * names the cause. init() gives each test fresh source and target temporary trees with one file
 * each. A failing copy through the seamed file layer must leave the target file unchanged. A
 * read-only bind mount over the target makes every kind of write report EROFS, and that test is
 * skipped where the mount cannot be made.
 */
#include <sys/mount.h>
#include <unistd.h>
#include <QTest>
#include <cerrno>
#include <memory>

#include "platform/posix/posix_file_operations.h"
#include "run/error_reason.h"
#include "support/seamed_files.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::ExistingTarget;
using kestrama::FileResult;
using kestrama::SidePath;
using kestrama::testing::SeamedFiles;
using kestrama::testing::TempTree;

namespace {

// The folder made read-only by a read-only bind mount over itself, as a write-protected
// stick is; chmod would not do, since root may write anyway. Undone with the object.
class ReadOnlyMount {
public:
    // Works in two steps, because a first bind mount ignores MS_RDONLY: the folder is bound onto
    // itself, then that bind is remounted read-only. If the bind fails, nothing is mounted and
    // isReadOnly() stays false. If only the remount fails, the bind is still undone by the
    // destructor.
    explicit ReadOnlyMount(const QByteArray& folder) : folder_(folder) {
        if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        readOnly_ = ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                            nullptr) == 0;
    }
    ~ReadOnlyMount() {
        // MNT_DETACH unmounts lazily, so the bind is removed even if something inside the folder
        // is still open.
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    // Copying is deleted so that exactly one object owns the mount and undoes it once.
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool isReadOnly() const { return readOnly_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

}  // namespace

// The German cause of a failed file operation, from the errno the file layer reports.
class ErrorReasonTest : public QObject {
    Q_OBJECT

private:
    // The trees are held by pointer so that init() can replace them with fresh ones for every test
    // and data row.
    std::unique_ptr<TempTree> source_;
    std::unique_ptr<TempTree> target_;

    // Splits the path into the tree's root with a trailing slash and the name relative to it.
    SidePath source(const char* name) const { return {source_->nativeRoot() + '/', name}; }
    SidePath target(const char* name) const { return {target_->nativeRoot() + '/', name}; }

private Q_SLOTS:
    void init() {
        source_ = std::make_unique<TempTree>();
        target_ = std::make_unique<TempTree>();
        source_->addFile("neu.txt", "new contents");
        target_->addFile("alt.txt", "old contents");
    }

    void namesTheCause_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << ENOSPC << "Der Datenträger ist voll.";
        QTest::newRow("quota") << EDQUOT
                               << "Der Datenträger ist voll: Das Speicherkontingent ist erschöpft.";
        QTest::newRow("file too large") << EFBIG << "Die Datei ist zu groß für diesen Datenträger.";
        QTest::newRow("no permission")
            << EACCES << "Keine Berechtigung für diese Datei oder diesen Ordner.";
        QTest::newRow("not permitted")
            << EPERM << "Keine Berechtigung: Der Vorgang ist nicht erlaubt.";
        QTest::newRow("read-only") << EROFS << "Der Datenträger ist schreibgeschützt.";
        QTest::newRow("missing") << ENOENT << "Die Datei oder der Ordner ist nicht vorhanden.";
        QTest::newRow("name too long") << ENAMETOOLONG << "Der Name ist zu lang.";
        QTest::newRow("input/output")
            << EIO
            << "Ein-/Ausgabefehler: Der Datenträger konnte nicht gelesen oder beschrieben werden.";
        QTest::newRow("folder in the way") << EISDIR << "Dort steht ein Ordner im Weg.";
        QTest::newRow("file in the way")
            << ENOTDIR << "Ein Teil des Pfads ist kein Ordner, sondern eine Datei.";
        QTest::newRow("exists") << EEXIST
                                << "Dort steht bereits eine Datei oder ein Ordner gleichen Namens.";
        QTest::newRow("busy program") << ETXTBSY << "Die Datei wird gerade benutzt.";
        QTest::newRow("busy") << EBUSY << "Die Datei oder der Datenträger wird gerade benutzt.";
        QTest::newRow("links")
            << ELOOP
            << "Der Pfad führt über eine symbolische Verknüpfung oder über zu viele davon.";
        QTest::newRow("stick pulled") << ENODEV << "Der Datenträger ist nicht mehr verfügbar.";
        // An errno of 0 yields an empty reason, while unlisted numbers, even ones the system does
        // not know, fall back to "Systemfehler" followed by the number.
        QTest::newRow("no error") << 0 << "";
        QTest::newRow("any other") << EPROTO << QString("Systemfehler %1.").arg(EPROTO);
        QTest::newRow("unknown number") << 9999 << "Systemfehler 9999.";
    }
    void namesTheCause() {
        QFETCH(int, code);
        QFETCH(QString, reason);
        QCOMPARE(kestrama::errorReason(code), reason);
    }

    // The file layer reports the errno that names the cause: a full disk and a missing source.
    void failedCopiesCarryTheirCause_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QByteArray>("sourceName");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << true << QByteArray("neu.txt") << "Der Datenträger ist voll.";
        QTest::newRow("source gone")
            << false << QByteArray("weg.txt") << "Die Datei oder der Ordner ist nicht vorhanden.";
    }
    void failedCopiesCarryTheirCause() {
        QFETCH(bool, diskFull);
        QFETCH(QByteArray, sourceName);
        QFETCH(QString, reason);
        SeamedFiles files;
        // With fillDiskAfter(0), the copy is expected to fail with the full-disk cause. Without
        // it, the missing source "weg.txt" supplies the cause.
        if (diskFull) files.fillDiskAfter(0);
        const FileResult result = files.copyFile(source(sourceName.constData()), target("alt.txt"),
                                                 ExistingTarget::Replace);
        QVERIFY(!result.ok());
        QCOMPARE(kestrama::errorReason(result.code), reason);
        // In both rows the existing target keeps its old contents, so a failed Replace copy must
        // not have touched it.
        QCOMPARE(target_->contents("alt.txt"), QByteArray("old contents"));
    }

    // Copying onto, into and deleting on a write-protected target: every way says so.
    void readOnlyTargetSaysSo() {
        // The mount lives until the function returns, which is before the next init() replaces the
        // trees.
        const ReadOnlyMount readOnly(target_->nativeRoot());
        if (!readOnly.isReadOnly()) QSKIP("no read-only bind mount here (needs CAP_SYS_ADMIN)");
        kestrama::PosixFileOperations files;
        kestrama::FileIdentity created, folder;
        // Covers a replacing copy, a refusing copy to a new name, a removal, a folder creation
        // with mode 0755 and an empty-file creation. Each must report EROFS, since the mount stops
        // root as well.
        const FileResult results[] = {
            files.copyFile(source("neu.txt"), target("alt.txt"), ExistingTarget::Replace),
            files.copyFile(source("neu.txt"), target("neu.txt"), ExistingTarget::Refuse),
            files.removeFile(target("alt.txt")),
            files.createDirectory(target("ordner"), 0755, folder),
            files.createEmptyFile(target("leer.txt"), created),
        };
        for (const FileResult& result : results) {
            QCOMPARE(result.code, EROFS);
            QCOMPARE(kestrama::errorReason(result.code), "Der Datenträger ist schreibgeschützt.");
        }
        // The refused replacing copy and the refused removal both leave the old file in place.
        QCOMPARE(target_->contents("alt.txt"), QByteArray("old contents"));
    }
};

// Registers the class with the support test registry.
KESTRAMA_REGISTER_TEST(ErrorReasonTest);

#include "test_platform_error_reason.moc"
