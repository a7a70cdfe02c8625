#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <memory>
#include <optional>

#include "list/column_click.h"
#include "support/file_probes.h"
#include "support/refused_system_calls.h"
#include "support/seamed_files.h"
#include "support/sync_box_text.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"

using kestrama::ListColumn;
using kestrama::MessageAnswer;
using kestrama::testing::copyDetail;
using kestrama::testing::deleteDetail;
using kestrama::testing::FileCall;
using kestrama::testing::kChangedReason;
using kestrama::testing::kLeftoverPlaceholderReason;
using kestrama::testing::kMissingReason;
using kestrama::testing::kSameFileReason;
using kestrama::testing::modificationTime;
using kestrama::testing::syncBoxText;

namespace {

// What happens between the drop and the run.
enum class Meanwhile {
    RightEdited,       // the right a.txt gets new contents
    RightTouched,      // the right a.txt keeps its size, its time moves by a nanosecond
    LeftEdited,        // the left a.txt gets new contents
    RightRootSwapped,  // the right root is another (empty) folder at the same path
    SameFolder,        // not a change: the left folder was dropped on both sides
    SameFolderByLink,  // the same, on the right through a link to it
};

// What goes wrong as a copy into a new name takes it on a file system without
// RENAME_NOREPLACE.
enum class RenameTrouble {
    NoHardLinks,      // neither renameat2's RENAME_NOREPLACE nor hard links
    HiddenNameStays,  // linked under the target's name, the hidden name cannot be removed
    PutBackFails,     // a file swapped in for the placeholder cannot go back to its name
};

// renameat2 in a folder where others are busy: just before the placeholder is moved aside
// another file takes its name (the placeholder is moved to "moved.txt"), and before that file
// can go back, yet another takes the name.
QString busyFolder;
int busyRename(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned int flags) {
    if (QByteArray(to).startsWith(".kestrama-")) {
        QDir().rename(busyFolder + "/a.txt", busyFolder + "/moved.txt");
        QFile foreign(busyFolder + "/a.txt");
        if (!foreign.open(QIODevice::WriteOnly) || foreign.write("swapped in") < 0) return -1;
    } else {
        QFile planted(busyFolder + "/a.txt");
        if (!planted.open(QIODevice::WriteOnly) || planted.write("planted") < 0) return -1;
    }
    return ::renameat2(fromDirFd, from, toDirFd, to, flags);
}

const char* const kRootSwapped = "Der Ordner ist nicht mehr der, der abgelegt wurde.";

}  // namespace

Q_DECLARE_METATYPE(Meanwhile)
Q_DECLARE_METATYPE(RenameTrouble)

// The run destroys nothing it has not seen: every refusal through the real run, with the
// box's exact lines and its cause.
class SyncTrustTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kestrama::testing::SyncFixture> w_;

    QString L(const QString& relative) const { return w_->left.path(relative); }
    QString R(const QString& relative) const { return w_->right.path(relative); }

    // Both folders hold a.txt (the left one newer); the right one is dropped from "root".
    void makeTrees() {
        w_->left.addFile("a.txt", "left contents", QDateTime(QDate(2020, 5, 1), QTime(10, 0)));
        w_->left.addFile("new/only.txt", "left only");
        w_->right.addFile("root/a.txt", "right contents",
                          QDateTime(QDate(2010, 5, 1), QTime(9, 0)));
    }
    QByteArray rightRoot() const { return w_->right.nativeRoot() + "/root"; }

    void apply(Meanwhile change) {
        switch (change) {
            case Meanwhile::RightEdited:
                w_->right.addFile("root/a.txt", "saved by the user after the drop");
                break;
            case Meanwhile::RightTouched: {
                struct timespec time = modificationTime(R("root/a.txt"));
                ++time.tv_nsec;
                QVERIFY(kestrama::testing::setModificationTime(R("root/a.txt"), time));
                break;
            }
            case Meanwhile::LeftEdited:
                w_->left.addFile("a.txt", "saved by the user after the drop");
                break;
            case Meanwhile::RightRootSwapped:
                // The disk was unmounted: its empty mount point stands at the same path.
                QVERIFY(QDir().rename(R("root"), R("unmounted")));
                w_->right.addFile("root/a.txt", "another disk's file");
                break;
            case Meanwhile::SameFolder:
            case Meanwhile::SameFolderByLink:
                break;
        }
    }

private Q_SLOTS:
    void init() { w_ = std::make_unique<kestrama::testing::SyncFixture>(); }
    void cleanup() { w_.reset(); }

    void refusals_data() {
        QTest::addColumn<Meanwhile>("change");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("detail");  // {L} and {R} stand for the roots
        QTest::addColumn<QString>("reason");
        QTest::newRow("copy over an edited target")
            << Meanwhile::RightEdited << QByteArray("a.txt") << "-->"
            << copyDetail("{L}a.txt", "{R}a.txt") << kChangedReason;
        QTest::newRow("copy over a target touched by a nanosecond")
            << Meanwhile::RightTouched << QByteArray("a.txt") << "-->"
            << copyDetail("{L}a.txt", "{R}a.txt") << kChangedReason;
        QTest::newRow("copy left over an edited file")
            << Meanwhile::LeftEdited << QByteArray("a.txt") << "<--"
            << copyDetail("{R}a.txt", "{L}a.txt") << kChangedReason;
        QTest::newRow("delete an edited right file")
            << Meanwhile::RightEdited << QByteArray("a.txt") << "X->" << deleteDetail("{R}a.txt")
            << kChangedReason;
        QTest::newRow("delete an edited left file")
            << Meanwhile::LeftEdited << QByteArray("a.txt") << "<-X" << deleteDetail("{L}a.txt")
            << kChangedReason;
        QTest::newRow("delete below a swapped root")
            << Meanwhile::RightRootSwapped << QByteArray("a.txt") << "X->"
            << deleteDetail("{R}a.txt") << kRootSwapped;
        QTest::newRow("copy into a swapped root")
            << Meanwhile::RightRootSwapped << QByteArray("new/only.txt") << "-->"
            << copyDetail("{L}new/only.txt", "{R}new/only.txt") << kRootSwapped;
        QTest::newRow("delete right, one folder on both sides")
            << Meanwhile::SameFolder << QByteArray("a.txt") << "X->" << deleteDetail("{R}a.txt")
            << kSameFileReason;
        QTest::newRow("delete left, one folder on both sides")
            << Meanwhile::SameFolder << QByteArray("a.txt") << "<-X" << deleteDetail("{L}a.txt")
            << kSameFileReason;
        QTest::newRow("delete right, one folder reached through a link")
            << Meanwhile::SameFolderByLink << QByteArray("a.txt") << "X->"
            << deleteDetail("{R}a.txt") << kSameFileReason;
    }
    void refusals() {
        QFETCH(Meanwhile, change);
        QFETCH(QByteArray, name);
        QFETCH(QString, marker);
        QFETCH(QString, detail);
        QFETCH(QString, reason);
        makeTrees();
        QByteArray droppedRight = rightRoot();
        QString rightRootText = R("root/");
        if (change == Meanwhile::SameFolder) {
            droppedRight = w_->left.nativeRoot();
            rightRootText = L("");
        } else if (change == Meanwhile::SameFolderByLink) {
            droppedRight = QFile::encodeName(R("link"));
            rightRootText = R("link/");
            QVERIFY(::symlink(w_->left.nativeRoot().constData(), droppedRight.constData()) == 0);
        }
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(droppedRight);
        w_->mark(name, marker);
        apply(change);
        const QString leftBefore = w_->left.contents("a.txt");
        const QString rightBefore = w_->right.contents("root/a.txt");
        w_->boxPrompter.answers.script({MessageAnswer::Ignore});
        w_->synchronise();

        QCOMPARE(w_->boxes().size(), 1);
        detail.replace("{L}", L("")).replace("{R}", rightRootText);
        QCOMPARE(w_->boxes()[0].text, syncBoxText(detail, reason));
        QCOMPARE(w_->boxes()[0].buttons, kestrama::MessageButtons::AbortRetryIgnore);
        QCOMPARE(w_->boxes()[0].title, QStringLiteral("Kestrama"));
        // Ignored: the row stays; nothing was touched.
        QCOMPARE(w_->list.text(w_->rowOf(name), ListColumn::Marker), marker);
        QCOMPARE(w_->left.contents("a.txt"), leftBefore);
        QCOMPARE(w_->right.contents("root/a.txt"), rightBefore);
        QVERIFY(!QFileInfo::exists(R("root/new")));
        QCOMPARE(QDir(R("root")).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());
    }

    // An edit of the same size whose time was put back (touch -r, cp -p) is a change all
    // the same: its change time tells it. Retry checks again and refuses again.
    void editWithItsTimePutBackIsAChange() {
        makeTrees();
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        w_->mark("a.txt", "-->");
        const struct timespec readTime = modificationTime(R("root/a.txt"));
        w_->right.addFile("root/a.txt", "edited content");  // the size of the original
        QVERIFY(kestrama::testing::setModificationTime(R("root/a.txt"), readTime));
        w_->boxPrompter.answers.script({MessageAnswer::Retry, MessageAnswer::Ignore});
        w_->synchronise();
        QCOMPARE(w_->boxes().size(), 2);
        const QString expected =
            syncBoxText(copyDetail(L("a.txt"), R("root/a.txt")), kChangedReason);
        QCOMPARE(w_->boxes()[0].text, expected);
        QCOMPARE(w_->boxes()[1].text, expected);
        QCOMPARE(w_->right.contents("root/a.txt"), QByteArray("edited content"));
        QCOMPARE(w_->list.size(), 1);
    }

    // Two photos whose names differ only in letter case are two files on a disk that tells
    // case apart: each keeps its own row, and copying one never replaces the other.
    void caseOnlyNamesAreTwoFiles() {
        w_->left.addFile("Fotos/IMG_0001.JPG", "left photo", QDateTime(QDate(2020, 1, 1), {}));
        w_->right.addFile("root/Fotos/img_0001.jpg", "right photo",
                          QDateTime(QDate(2010, 1, 1), {}));
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        QCOMPARE(w_->list.size(), 2);
        w_->mark("Fotos/IMG_0001.JPG", "-->");
        w_->synchronise();
        QVERIFY(w_->boxes().isEmpty());
        QCOMPARE(w_->right.contents("root/Fotos/IMG_0001.JPG"), QByteArray("left photo"));
        QCOMPARE(w_->right.contents("root/Fotos/img_0001.jpg"), QByteArray("right photo"));
    }

    // What the drop read stays with its row through sorting and the removal of rows: among
    // many files only the one edited is refused.
    void readingsFollowTheirRows() {
        const QDateTime newer(QDate(2020, 1, 1), QTime(8, 0));
        const QDateTime older(QDate(2010, 1, 1), QTime(8, 0));
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names << QString("f%1.txt").arg((i * 7) % 30, 2, 10, QChar('0'));
        // Sizes that differ, so that each file's reading is its own.
        const auto old = [](const QString& name) {
            return "old " + name.toUtf8().repeated(name.mid(1, 2).toInt() + 1);
        };
        for (const QString& name : names) {
            w_->left.addFile(name, "new " + name.toUtf8(), newer);
            w_->right.addFile("root/" + name, old(name), older);
        }
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        std::optional<kestrama::ListColumn> lastSortColumn;
        kestrama::applyHeaderClick(w_->list, lastSortColumn,
                                   kestrama::ListColumn::RightName);  // by the right names,
        kestrama::applyHeaderClick(w_->list, lastSortColumn,
                                   kestrama::ListColumn::RightName);  // descending
        for (const QString& name : names) w_->mark(name.toUtf8(), "-->");
        w_->list.removeRowAt(w_->rowOf("f03.txt"));
        w_->right.addFile("root/f17.txt", "edited");
        w_->boxPrompter.answers.script({MessageAnswer::Ignore});
        w_->synchronise();

        QCOMPARE(w_->boxes().size(), 1);
        QCOMPARE(w_->boxes()[0].text,
                 syncBoxText(copyDetail(L("f17.txt"), R("root/f17.txt")), kChangedReason));
        for (const QString& name : names) {
            const QByteArray expected = name == "f17.txt"   ? "edited"
                                        : name == "f03.txt" ? old(name)
                                                            : "new " + name.toUtf8();
            QCOMPARE(w_->right.contents("root/" + name), expected);
        }
    }

    // Once the dropped disk is back at its path, Retry carries the row out there.
    void retrySucceedsOnceTheRootIsBack() {
        makeTrees();
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        w_->mark("a.txt", "-->");
        apply(Meanwhile::RightRootSwapped);
        w_->boxPrompter.answers.script({MessageAnswer::Retry});
        w_->boxPrompter.beforeAnswer = [&](int) {
            QVERIFY(QDir(R("root")).removeRecursively());
            QVERIFY(QDir().rename(R("unmounted"), R("root")));
        };
        w_->synchronise();
        QCOMPARE(w_->boxes().size(), 1);
        QCOMPARE(w_->boxes()[0].text,
                 syncBoxText(copyDetail(L("a.txt"), R("root/a.txt")), kRootSwapped));
        QCOMPARE(w_->right.contents("root/a.txt"), QByteArray("left contents"));
    }

    // A file the drop read that is gone by now is no file of the user's: the copy creates it.
    void copyOverATargetGoneMeanwhile() {
        makeTrees();
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        w_->mark("a.txt", "-->");
        QVERIFY(QFile::remove(R("root/a.txt")));
        w_->synchronise();
        QVERIFY(w_->boxes().isEmpty());
        QCOMPARE(w_->right.contents("root/a.txt"), QByteArray("left contents"));
    }

    // Deleting one of two hard links loses nothing: allowed, even with both sides one file.
    void hardLinksStayDeletable() {
        w_->left.addFile("h.txt", "shared data");
        w_->right.addDir("root");
        QVERIFY(::link(QFile::encodeName(L("h.txt")).constData(),
                       QFile::encodeName(R("root/h.txt")).constData()) == 0);
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        w_->mark("h.txt", "X->");
        w_->synchronise();
        QVERIFY(w_->boxes().isEmpty());
        QVERIFY(!QFileInfo::exists(R("root/h.txt")));
        QCOMPARE(w_->left.contents("h.txt"), QByteArray("shared data"));
    }

    // The empty file made for a copy that failed, and could not be removed, is named.
    void placeholderLeftBehindIsNamed() {
        w_->left.addFile("new/gone.txt", "vanishes before the run");
        w_->right.addDir("root");
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        w_->mark("new/gone.txt", "-->");
        QVERIFY(QFile::remove(L("new/gone.txt")));
        w_->seamedFiles.fail(FileCall::TakeBackPlaceholder, EBUSY);
        w_->boxPrompter.answers.script({MessageAnswer::Ignore});
        w_->synchronise();
        QCOMPARE(w_->boxes().size(), 1);
        QCOMPARE(w_->boxes()[0].text,
                 syncBoxText(copyDetail(L("new/gone.txt"), R("root/new/gone.txt")),
                             {kMissingReason, kLeftoverPlaceholderReason}));
        // What stayed is empty and dated to the epoch: it never passes for newer.
        QCOMPARE(QFileInfo(R("root/new/gone.txt")).size(), 0);
        QCOMPARE(QFileInfo(R("root/new/gone.txt")).lastModified().toSecsSinceEpoch(), 0);
    }

    // A copy never replaces for want of a safe rename, and what a rename leaves under a hidden
    // name is named, so that the user can find it.
    void renameTroubleIsNamed_data() {
        QTest::addColumn<RenameTrouble>("trouble");
        QTest::addColumn<QStringList>("reasons");      // {H}: the hidden name's full path
        QTest::addColumn<QStringList>("entries");      // in the target folder afterwards
        QTest::addColumn<QByteArrayList>("contents");  // of each entry
        QTest::newRow("no safe rename")
            << RenameTrouble::NoHardLinks
            << QStringList{"Das Dateisystem kann der Datei ihren Namen nicht geben, ohne "
                           "womöglich eine andere Datei zu ersetzen."}
            << QStringList() << QByteArrayList();
        QTest::newRow("the hidden name stays")
            << RenameTrouble::HiddenNameStays
            << QStringList{"Die Datei liegt zusätzlich unter dem versteckten Namen '{H}', der "
                           "sich nicht entfernen ließ."}
            << QStringList{"{H}", "a.txt"} << QByteArrayList{"new", "new"};
        QTest::newRow("a file swapped in cannot go back")
            << RenameTrouble::PutBackFails
            << QStringList{"Eine Datei, die inzwischen am Ziel stand, liegt jetzt unter dem "
                           "versteckten Namen '{H}'.",
                           kLeftoverPlaceholderReason}
            << QStringList{"{H}", "a.txt", "moved.txt"}
            << QByteArrayList{"swapped in", "planted", ""};
    }
    void renameTroubleIsNamed() {
        QFETCH(RenameTrouble, trouble);
        QFETCH(QStringList, reasons);
        QFETCH(QStringList, entries);
        QFETCH(QByteArrayList, contents);
        w_->left.addFile("a.txt", "new");
        w_->right.addDir("root");
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        w_->mark("a.txt", "-->");
        std::optional<kestrama::testing::RefusedRenames> refused;
        const kestrama::Renameat2Call realRename = kestrama::renameat2Call;
        const auto restore = qScopeGuard([&] { kestrama::renameat2Call = realRename; });
        if (trouble == RenameTrouble::NoHardLinks) refused.emplace(EINVAL, EPERM);
        if (trouble == RenameTrouble::HiddenNameStays) refused.emplace(EINVAL, 0, EIO);
        busyFolder = R("root");
        if (trouble == RenameTrouble::PutBackFails) kestrama::renameat2Call = busyRename;
        w_->boxPrompter.answers.script({MessageAnswer::Ignore});
        w_->synchronise();

        const QStringList hidden = QDir(R("root")).entryList({".*"}, QDir::Hidden | QDir::Files);
        QCOMPARE(hidden.size(), entries.count("{H}"));
        const QString hiddenName = hidden.isEmpty() ? QString() : hidden.first();
        QCOMPARE(w_->boxes().size(), 1);
        reasons.replaceInStrings("{H}", R("root/" + hiddenName));
        QCOMPARE(w_->boxes()[0].text,
                 syncBoxText(copyDetail(L("a.txt"), R("root/a.txt")), reasons));
        entries.replaceInStrings("{H}", hiddenName);
        QCOMPARE(QDir(R("root")).entryList(QDir::Files | QDir::Hidden, QDir::Name), entries);
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(w_->right.contents("root/" + entries[i]), contents[i]);
        QCOMPARE(w_->list.size(), 1);
    }

    // A flush that fails is told before the run reports its end.
    void failingFlushIsReported() {
        w_->left.addFile("a.txt", "data");
        w_->right.addDir("root");
        w_->dropLeft(w_->left.nativeRoot());
        w_->dropRight(rightRoot());
        w_->mark("a.txt", "-->");
        w_->seamedFiles.fail(FileCall::SyncFileSystem, EIO);
        QString statusAtBox;
        w_->boxPrompter.beforeAnswer = [&](int) { statusAtBox = w_->view.panels[2]; };
        w_->synchronise();
        QCOMPARE(w_->boxes().size(), 1);
        const kestrama::MessageRequest& box = w_->boxes()[0];
        QCOMPARE(box.text,
                 "Beim abschließenden Schreiben auf den Datenträger ist ein Fehler "
                 "aufgetreten." +
                     QString(QChar(13)) +
                     "Die Daten wurden möglicherweise nicht vollständig geschrieben." +
                     QString(QChar(13)) + "Betroffen ist der Ordner '" + R("root/") + "'");
        QCOMPARE(box.buttons, kestrama::MessageButtons::Ok);
        QCOMPARE(box.title, QStringLiteral("Kestrama"));
        QCOMPARE(statusAtBox, QStringLiteral("Status: Datenabgleich läuft ..."));
        QCOMPARE(w_->view.panels[2], QStringLiteral("Status: Datenabgleich beendet."));
    }
};

KESTRAMA_REGISTER_TEST(SyncTrustTest);
#include "test_sync_trust.moc"
