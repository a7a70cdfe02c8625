/*
 * Exercises the synchronisation run end to end through a fresh SyncFixture per test. Each test
 * lays files into the left and right trees, adds comparison rows with a marker naming the action,
 * and scripts the answers to any message box. It then calls synchronise and checks the files, the
 * boxes raised, the rows left and the state after the run. seamedFiles hooks inject errors into
 * chosen file calls or run code at copy checkpoints. boxPrompter answers boxes in script order,
 * and the yield hook sees progress while the run is under way.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <functional>
#include <memory>

#include "platform/posix/leftover_temporaries.h"
#include "support/seamed_files.h"
#include "support/sync_box_text.h"
#include "support/sync_fixture.h"
#include "support/test_registry.h"

using kestrama::ListColumn;
using kestrama::MessageAnswer;
using kestrama::Side;
using kestrama::testing::copyDetail;
using kestrama::testing::deleteDetail;
using kestrama::testing::FileCall;
using kestrama::testing::kMissingReason;
using kestrama::testing::kNoPermissionReason;
using kestrama::testing::syncBoxText;
using kestrama::testing::TempTree;

// A Qt Test class: QTest runs each private slot in turn, with init before it and cleanup after it.
class SyncRunTest : public QObject {
    Q_OBJECT

private:
    // Replaced in every init and dropped in cleanup, so no tree, hook or scripted answer carries
    // over from one test to the next.
    std::unique_ptr<kestrama::testing::SyncFixture> f_;

    kestrama::ComparisonList& list() { return f_->list; }
    // Absolute path under the left or right root, for comparing against box texts and for direct
    // file checks.
    QString L(const QString& relative) const { return f_->left.path(relative); }
    QString R(const QString& relative) const { return f_->right.path(relative); }

    // Takes its arguments in the order a row reads on screen (left name, marker, right name) and
    // passes them to the fixture in its own order; an empty name means that side of the row holds
    // no file.
    void addRow(const QByteArray& left, const QString& marker, const QByteArray& right) {
        f_->addRow(left, right, marker);
    }
    void synchronise() { f_->synchronise(); }
    // One "leftName|marker" entry per remaining row, in list order, so a single comparison checks
    // both which rows stayed and their markers.
    QStringList markers() {
        QStringList result;
        for (int row = 0; row < list().size(); ++row)
            result << list().text(row, kestrama::ListColumn::LeftName) + "|" +
                          list().text(row, ListColumn::Marker);
        return result;
    }
    QList<kestrama::MessageRequest>& boxes() { return f_->boxes(); }
    int progress() { return f_->view.progressBarValue(); }
    // Checked after every run that went ahead, whatever its outcome: the bar is back to 0, status
    // panel 2 reports the end, the compare button is enabled again and the guard is free.
    void verifyEndSteps() {
        QCOMPARE(progress(), 0);
        QCOMPARE(f_->view.panels[2], QStringLiteral("Status: Datenabgleich beendet."));
        QVERIFY(f_->view.compareButtonEnabled);
        QVERIFY(!f_->guard.isBusy());
    }

private Q_SLOTS:
    void init() { f_ = std::make_unique<kestrama::testing::SyncFixture>(); }
    void cleanup() { f_.reset(); }

    // Only the exact markers "-->", "<--", "X->", "<-X" and "XX" act. "][", "=", an empty marker
    // and the variants with extra text or a leading space leave both files alone. Every row is
    // still removed from the list.
    void everyActionByExactMarker() {
        const QDateTime old(QDate(2000, 1, 1), QTime(8, 0));
        const QDateTime young(QDate(2020, 6, 1), QTime(9, 30, 15));
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
            f_->left.addFile(QString(name) + ".txt", QByteArray("L") + name, young);
            f_->right.addFile(QString(name) + ".txt", QByteArray("R") + name, old);
        }
        const char* rows[][2] = {{"a", "-->"},   {"b", "<--"}, {"c", "X->"}, {"d", "<-X"},
                                 {"e", "XX"},    {"f", "]["},  {"g", "="},   {"h", ""},
                                 {"i", "? -->"}, {"j", " -->"}};
        for (const auto& row : rows)
            addRow(QByteArray(row[0]) + ".txt", row[1], QByteArray(row[0]) + ".txt");
        synchronise();

        QVERIFY(boxes().isEmpty());
        QCOMPARE(list().size(), 0);
        QCOMPARE(f_->right.contents("a.txt"), QByteArray("La"));
        QCOMPARE(QFileInfo(R("a.txt")).lastModified(), young);
        QCOMPARE(f_->left.contents("b.txt"), QByteArray("Rb"));
        QCOMPARE(QFileInfo(L("b.txt")).lastModified(), old);
        QVERIFY(f_->left.exists("c.txt") && !f_->right.exists("c.txt"));
        QVERIFY(!f_->left.exists("d.txt") && f_->right.exists("d.txt"));
        QVERIFY(!f_->left.exists("e.txt") && !f_->right.exists("e.txt"));
        for (const char* untouched : {"f.txt", "g.txt", "h.txt", "i.txt", "j.txt"}) {
            QCOMPARE(f_->left.contents(untouched), "L" + QByteArray(untouched).left(1));
            QCOMPARE(f_->right.contents(untouched), "R" + QByteArray(untouched).left(1));
        }
        // No hidden file, such as a temporary from a copy, is left in the right root.
        QCOMPARE(QDir(f_->right.root()).entryList({".*"}, QDir::Hidden | QDir::Files),
                 QStringList());
        verifyEndSteps();
    }

    // A file on one side only is created on the other under its own relative name.
    void copyIntoNewNestedFolders() {
        f_->left.addFile("a/b/c.txt", "left only");
        f_->right.addFile("x/y/z.txt", "right only");
        addRow("a/b/c.txt", "-->", "");
        addRow("", "<--", "x/y/z.txt");
        synchronise();
        QVERIFY(boxes().isEmpty());
        QCOMPARE(f_->right.contents("a/b/c.txt"), QByteArray("left only"));
        QCOMPARE(f_->left.contents("x/y/z.txt"), QByteArray("right only"));
        QCOMPARE(list().size(), 0);
    }

    // Each case asks for an action that cannot be done; the row's marker and names come from the
    // data, against the fixed files made in errorBox.
    void errorBox_data() {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("leftName");
        QTest::addColumn<QString>("rightName");
        QTest::addColumn<QString>("detail");  // {L} and {R} stand for the roots
        QTest::addColumn<QString>("reason");  // the line "Grund: " names the system's cause
        const QString missing = kMissingReason;
        // Used when the side the action needs has an empty name in the row, as opposed to a name
        // whose file is gone.
        const QString noFile = "Auf dieser Seite der Zeile gibt es keine Datei.";
        QTest::newRow("copy right, source gone")
            << "-->"
            << "gone.txt"
            << "r.txt" << copyDetail("{L}gone.txt", "{R}r.txt") << missing;
        QTest::newRow("copy right, no left file")
            << "-->"
            << ""
            << "r.txt" << copyDetail("", "{R}r.txt") << noFile;
        QTest::newRow("copy left, source gone")
            << "<--"
            << "l.txt"
            << "gone.txt" << copyDetail("{R}gone.txt", "{L}l.txt") << missing;
        QTest::newRow("copy left, target side empty")
            << "<--"
            << ""
            << "gone/n.txt" << copyDetail("{R}gone/n.txt", "{L}gone/n.txt") << missing;
        QTest::newRow("delete right, no right file") << "X->"
                                                     << "l.txt"
                                                     << "" << deleteDetail("") << noFile;
        QTest::newRow("delete left, file gone")
            << "<-X"
            << "gone.txt"
            << "r.txt" << deleteDetail("{L}gone.txt") << missing;
        QTest::newRow("delete both, right gone")
            << "XX"
            << "both.txt"
            << "gone.txt" << deleteDetail("{R}gone.txt") << missing;
    }
    // l.txt, both.txt and r.txt exist in every case; a single Ignore answers the one box each case
    // raises.
    void errorBox() {
        QFETCH(QString, marker);
        QFETCH(QString, leftName);
        QFETCH(QString, rightName);
        QFETCH(QString, detail);
        QFETCH(QString, reason);
        f_->left.addFile("l.txt", "left");
        f_->left.addFile("both.txt");
        f_->right.addFile("r.txt", "right");
        addRow(leftName.toUtf8(), marker, rightName.toUtf8());
        f_->boxPrompter.answers.script({MessageAnswer::Ignore});
        synchronise();

        QCOMPARE(boxes().size(), 1);
        const kestrama::MessageRequest& box = boxes().first();
        // Turns the placeholders into real paths, for example {L}gone.txt becomes the left root, a
        // slash and gone.txt.
        detail.replace("{L}", f_->left.root() + "/").replace("{R}", f_->right.root() + "/");
        QCOMPARE(box.text, syncBoxText(detail, reason));
        // Every run error uses the same box: Abort, Retry and Ignore, default button 1, a critical
        // icon and the program's title.
        QCOMPARE(box.buttons, kestrama::MessageButtons::AbortRetryIgnore);
        QCOMPARE(box.defaultButton, 1);
        QCOMPARE(box.icon, kestrama::MessageIcon::Critical);
        QCOMPARE(box.title, QStringLiteral("Kestrama"));
        // Ignored: the row stays with its marker, and the files as they were.
        QCOMPARE(markers(), QStringList{leftName + "|" + marker});
        QCOMPARE(f_->left.contents("l.txt"), QByteArray("left"));
        QCOMPARE(f_->right.contents("r.txt"), QByteArray("right"));
        QVERIFY(!f_->left.exists("gone/n.txt"));
        verifyEndSteps();
    }

    // Each case deletes f.txt on both sides with "XX". The answers are given in box order, and
    // namedPaths lists the side each box names.
    void deleteBothAnswers_data() {
        QTest::addColumn<bool>("leftThere");
        QTest::addColumn<bool>("rightThere");
        QTest::addColumn<QList<MessageAnswer>>("answers");
        QTest::addColumn<QStringList>("namedPaths");  // the path in each box, L or R
        QTest::addColumn<bool>("rowKept");
        using A = MessageAnswer;
        QTest::newRow("left gone, Ignore: right still deleted, row kept")
            << false << true << QList<A>{A::Ignore} << QStringList{"L"} << true;
        QTest::newRow("left gone, Retry once it is back: both deleted, row removed")
            << false << true << QList<A>{A::Retry} << QStringList{"L"} << false;
        // Both files are missing: the left box is ignored, then the right box is retried after its
        // file is put back. The successful Retry removes the row even though the first box was
        // ignored.
        QTest::newRow("Ignore left, Retry right: keep mark cleared, row removed")
            << false << false << QList<A>{A::Ignore, A::Retry} << QStringList{"L", "R"} << false;
        QTest::newRow("left gone, Abort: right not touched")
            << false << true << QList<A>{A::Abort} << QStringList{"L"} << true;
    }
    void deleteBothAnswers() {
        QFETCH(bool, leftThere);
        QFETCH(bool, rightThere);
        QFETCH(QList<MessageAnswer>, answers);
        QFETCH(QStringList, namedPaths);
        QFETCH(bool, rowKept);
        if (leftThere) f_->left.addFile("f.txt");
        if (rightThere) f_->right.addFile("f.txt");
        addRow("f.txt", "XX", "f.txt");
        // Scripted one answer at a time, in order, so box n gets answers[n - 1].
        for (MessageAnswer answer : answers) f_->boxPrompter.answers.script({answer});
        // Before a Retry the user puts the missing file back, so the repeat succeeds.
        f_->boxPrompter.beforeAnswer = [&](int box) {
            if (answers[box - 1] != MessageAnswer::Retry) return;
            (namedPaths[box - 1] == "L" ? f_->left : f_->right).addFile("f.txt");
        };
        synchronise();

        QCOMPARE(boxes().size(), answers.size());
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(boxes()[i].text,
                     syncBoxText(deleteDetail(namedPaths[i] == "L" ? L("f.txt") : R("f.txt")),
                                 kMissingReason));
        QCOMPARE(list().size(), rowKept ? 1 : 0);
        // The left file is never there at the end: either it was never added, or it was put back
        // and deleted by the Retry.
        QVERIFY(!f_->left.exists("f.txt"));
        const bool aborted = answers.last() == MessageAnswer::Abort;
        // The right file survives only an Abort, which stops the run before the right-hand
        // deletion; Ignore and Retry both go on to delete it.
        QCOMPARE(f_->right.exists("f.txt"), aborted);
        verifyEndSteps();
    }

    // Rows n down to k+1 are done; row k and those above it stay with their markers.
    void abortAtRowK() {
        // 3.txt is left out of the right tree, so deleting it on the right fails and raises the
        // only box.
        for (const char* name : {"1", "2", "3", "4", "5"}) {
            f_->left.addFile(QString(name) + ".txt");
            if (QByteArray(name) != "3") f_->right.addFile(QString(name) + ".txt");
            addRow(QByteArray(name) + ".txt", "X->", QByteArray(name) + ".txt");
        }
        // Index 3 is row 4, 4.txt. With a no-op marker its right file stays, yet the row is
        // removed.
        list().setText(3, ListColumn::Marker, "][");  // row 4 needs no file operation
        QList<int> progressAtYield;
        // With five rows each counts 20 on the bar. A yield follows each row's work, before the
        // bar advances, so rows 5 and 4 give 0 and 20. The Abort on row 3 ends the run before a
        // third yield.
        f_->yield.onYield = [&](int) { progressAtYield << progress(); };
        f_->boxPrompter.answers.script({MessageAnswer::Abort});
        synchronise();

        QCOMPARE(boxes().size(), 1);
        // Rows are handled from the bottom up, so after the Abort on row 3 the rows above it
        // remain untouched, while rows 4 and 5 are gone.
        QCOMPARE(markers(), (QStringList{"1.txt|X->", "2.txt|X->", "3.txt|X->"}));
        QVERIFY(f_->right.exists("1.txt") && f_->right.exists("2.txt") &&
                f_->right.exists("4.txt"));
        QVERIFY(!f_->right.exists("5.txt"));
        QCOMPARE(progressAtYield, (QList<int>{0, 20}));
        verifyEndSteps();
    }

    // A folder that cannot be made fails the copy with the folder step's own cause; once the
    // user has fixed it, Retry makes the folder and copies.
    void folderStepFailsWithItsCause_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file where the folder belongs")
            << false << "Ein Teil des Pfads ist kein Ordner, sondern eine Datei.";
        // The copy alone would have said that the folder is missing.
        QTest::newRow("no permission to make the folder") << true << kNoPermissionReason;
    }
    void folderStepFailsWithItsCause() {
        QFETCH(bool, refused);
        QFETCH(QString, reason);
        f_->left.addFile("a/c.txt", "new");
        // A plain file named "a" where the folder must go makes the folder step fail with its own
        // reason.
        if (!refused) f_->right.addFile("a", "a file where a folder belongs");
        if (refused) f_->seamedFiles.fail(FileCall::CreateDirectory, EACCES);
        addRow("a/c.txt", "-->", "");
        f_->boxPrompter.answers.script({MessageAnswer::Retry});
        // Before the Retry, the blocking file is removed and the injected CreateDirectory error is
        // cleared (errno 0), so the repeat can make the folder and copy.
        f_->boxPrompter.beforeAnswer = [&](int) {
            QFile::remove(R("a"));
            f_->seamedFiles.fail(FileCall::CreateDirectory, 0);
        };
        synchronise();

        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes()[0].text, syncBoxText(copyDetail(L("a/c.txt"), R("a/c.txt")), reason));
        QCOMPARE(f_->right.contents("a/c.txt"), QByteArray("new"));
        QCOMPARE(list().size(), 0);
    }

    // A failed copy takes back the folders made for it, innermost first, each only while it
    // is empty and still the folder made.
    void failedCopyTakesBackItsFolders_data() {
        // meanwhile picks what is changed on the right once the empty target file exists. left
        // lists the relative paths expected below the right root after the takeback.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("left");  // what stays below the right root
        QTest::newRow("nothing") << "" << QStringList();
        QTest::newRow("a file put into the outer folder")
            << "file" << QStringList{"a", "a/mine.txt"};
        // The run goes by paths: the folder moved away, with the empty file in it, is not
        // touched again (dated 1970, that file never passes for newer).
        QTest::newRow("the inner folder swapped for another")
            << "swap" << QStringList{"a", "a/b", "a/made", "a/made/c.txt"};
    }
    void failedCopyTakesBackItsFolders() {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, left);
        // The copy therefore fails after the folders a and a/b and the empty c.txt have been made.
        addRow("a/b/c.txt", "-->", "");  // the left file has gone since the drop
        // Runs after every CreateEmptyFile call; until a/b/c.txt exists the call was not the
        // target's, so nothing is changed.
        f_->seamedFiles.after(FileCall::CreateEmptyFile, [&] {
            if (!f_->right.exists("a/b/c.txt")) return;  // not made yet
            // A file of the user's in "a" keeps that folder non-empty, so only a/b and the empty
            // file are taken back.
            if (meanwhile == "file") f_->right.addFile("a/mine.txt", "the user's");
            if (meanwhile == "swap") {
                // The made folder, with the empty c.txt inside, moves to a/made, and a new empty
                // a/b takes its path. That a/b is not the folder the run made, so it stays, and so
                // does "a" above it.
                QVERIFY(QDir().rename(R("a/b"), R("a/made")));
                f_->right.addDir("a/b");
            }
        });
        f_->boxPrompter.answers.script({MessageAnswer::Ignore});
        synchronise();

        QCOMPARE(boxes().size(), 1);
        QStringList entries;
        // Lists every entry below the right root, hidden ones and subfolders included, as sorted
        // relative paths.
        QDirIterator it(f_->right.root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) entries << QDir(f_->right.root()).relativeFilePath(it.next());
        entries.sort();
        QCOMPARE(entries, left);
        QCOMPARE(list().size(), 1);
    }

    // Retry after a failed copy into new folders makes again what the failure took back.
    void retryAfterAFailedCopyIntoNewFolders() {
        addRow("a/b/c.txt", "-->", "");  // the left file is put back before the Retry
        f_->boxPrompter.answers.script({MessageAnswer::Retry});
        // At the box, the folders made for the failed copy are already gone. Restoring the left
        // file lets the Retry make them again and copy.
        f_->boxPrompter.beforeAnswer = [&](int) {
            QVERIFY(!f_->right.exists("a"));
            f_->left.addFile("a/b/c.txt", "back");
        };
        synchronise();
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(f_->right.contents("a/b/c.txt"), QByteArray("back"));
        QCOMPARE(list().size(), 0);
    }

    // Left behind, an empty file would look newest at the next drop and be copied over
    // the original: a failed copy removes the one EnsureDir made, and the folder made for it.
    void failedCopyLeavesNoEmptyFile() {
        // Two failing rows, each ignored: neither the folder made on the right nor an empty file
        // on the left may stay.
        addRow("new/x.txt", "-->", "");       // the left file has gone since the drop
        addRow("old.txt", "<--", "old.txt");  // both files have gone since the drop
        f_->boxPrompter.answers.script({MessageAnswer::Ignore, MessageAnswer::Ignore});
        synchronise();
        QCOMPARE(boxes().size(), 2);
        QVERIFY(!f_->right.exists("new"));
        QVERIFY(!f_->left.exists("old.txt"));
        QCOMPARE(list().size(), 2);
    }

    // A later run removes the temporary files a killed run left in the folders it writes to,
    // once per folder and run; a file whose writer still holds its lock stays, and so does
    // every other file, and whatever lies in folders the run only reads.
    void leftoversRemovedWhereTheRunWrites() {
        // Names of the run's own temporary form with no live writer: both are expected to go.
        const QStringList abandoned{".kestrama-1a2b.tmp", ".kestrama-ff.tmp"};
        for (const QString& name : abandoned) f_->right.addFile("sub/" + name, "partial");
        f_->right.addFile("sub/.kestrama-3c4d.tmp", "being written");
        f_->right.addFile("sub/.hidden", "the user's");
        // Leftovers in a folder the run never writes to, or on a side it only reads from, are
        // expected to stay.
        f_->right.addFile("other/.kestrama-5e6f.tmp", "partial");  // not written to
        f_->left.addFile("sub/.kestrama-7a8b.tmp", "partial");     // only read from
        f_->left.addFile("sub/a.txt", "a");
        f_->left.addFile("sub/b.txt", "b");
        const QByteArray locked = QFile::encodeName(R("sub/.kestrama-3c4d.tmp"));
        // An exclusive flock held on an open descriptor marks this temporary as still being
        // written; the scope guard closes the descriptor, and with it the lock, when the test
        // ends.
        const int writer = ::open(locked.constData(), O_WRONLY | O_CLOEXEC);
        const auto closeWriter = qScopeGuard([&] { ::close(writer); });
        QVERIFY(writer >= 0 && ::flock(writer, LOCK_EX) == 0);
        addRow("sub/a.txt", "-->", "");
        addRow("sub/b.txt", "-->", "");
        // Appears after the folder was cleaned in this run: it waits for the next.
        f_->seamedFiles.onCheckpoint([&](kestrama::CopyCheckpoint reached) {
            if (reached == kestrama::CopyCheckpoint::BeforePublish &&
                !f_->right.exists("sub/b.txt"))
                f_->right.addFile("sub/.kestrama-9c.tmp", "partial");
        });
        synchronise();

        const auto hiddenIn = [](const QString& folder) {
            return QDir(folder).entryList({".*"}, QDir::Hidden | QDir::Files, QDir::Name);
        };
        QVERIFY(boxes().isEmpty());
        QCOMPARE(f_->right.contents("sub/a.txt"), QByteArray("a"));
        QCOMPARE(hiddenIn(R("sub")),
                 (QStringList{".hidden", ".kestrama-3c4d.tmp", ".kestrama-9c.tmp"}));
        QCOMPARE(f_->right.contents("sub/.kestrama-3c4d.tmp"), QByteArray("being written"));
        QCOMPARE(hiddenIn(R("other")), QStringList{".kestrama-5e6f.tmp"});
        QCOMPARE(hiddenIn(L("sub")), QStringList{".kestrama-7a8b.tmp"});

        // Drops the checkpoint hook so the second run does not add another leftover.
        f_->seamedFiles.onCheckpoint(nullptr);
        f_->left.addFile("sub/c.txt", "c");
        addRow("sub/c.txt", "-->", "");
        // A new run writing into sub removes the leftover added last time, while the locked file
        // still stays.
        synchronise();
        QCOMPARE(hiddenIn(R("sub")), (QStringList{".hidden", ".kestrama-3c4d.tmp"}));
    }

    // A cleaner beside the run (another run into the same folder) never takes the file a copy
    // is writing, whichever way the copy takes.
    void cleanerBesideTheRunLeavesALiveCopy_data() {
        QTest::addColumn<bool>("targetNamed");
        QTest::addColumn<bool>("withoutProc");
        QTest::newRow("new file, into the placeholder") << false << false;
        QTest::newRow("new file, placeholder made under a hidden name") << false << true;
        QTest::newRow("replacing a file") << true << false;
    }
    void cleanerBesideTheRunLeavesALiveCopy() {
        QFETCH(bool, targetNamed);
        QFETCH(bool, withoutProc);
        f_->left.addFile("a.bin", QByteArray(64 * 1024, 'a'));
        if (targetNamed) f_->right.addFile("a.bin", "old");
        addRow("a.bin", "-->", targetNamed ? "a.bin" : "");
        // With the link-to-name call failing with ENOENT, the copy must use a placeholder under a
        // hidden name.
        if (withoutProc) f_->seamedFiles.fail(FileCall::LinkOpenFile, ENOENT);
        // Starts at -1 so that a run that never reaches ChunkWritten fails the comparison with 0.
        int removed = -1;
        f_->seamedFiles.onCheckpoint([&](kestrama::CopyCheckpoint reached) {
            if (reached != kestrama::CopyCheckpoint::ChunkWritten) return;
            // Mid-copy, a second cleaner runs on the right root where a.bin is being written; it
            // must find nothing to remove.
            const kestrama::UniqueFd folder(
                ::open(f_->right.nativeRoot().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            removed = kestrama::posix_steps::removeLeftoverTemporaries(folder.get());
        });
        synchronise();
        QCOMPARE(removed, 0);
        QVERIFY(boxes().isEmpty());
        QCOMPARE(f_->right.contents("a.bin"), QByteArray(64 * 1024, 'a'));
    }

    // Into a side the user saw empty, a file that has appeared there is not replaced.
    void copyIntoEmptySideRefusesAnExistingFile() {
        f_->left.addFile("a.txt", "left");
        // The right file exists, but the row shows the right side empty; the copy refuses it with
        // a box and leaves its content as it was.
        f_->right.addFile("a.txt", "filtered out at the drop");
        addRow("a.txt", "-->", "");
        f_->boxPrompter.answers.script({MessageAnswer::Ignore});
        synchronise();
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(f_->right.contents("a.txt"), QByteArray("filtered out at the drop"));
    }

    void sameFolderOnBothSides() {
        f_->left.addFile("a.txt", "one");
        f_->left.addFile("b.txt", "two");
        // Both roots point to one folder, so each copy has the same file as source and target. The
        // content must stay as it was, with no box, and both rows are removed.
        f_->roots.root(Side::Right) = f_->roots.root(Side::Left);
        addRow("a.txt", "-->", "a.txt");
        addRow("b.txt", "<--", "b.txt");
        synchronise();
        QVERIFY(boxes().isEmpty());
        QCOMPARE(f_->left.contents("a.txt"), QByteArray("one"));
        QCOMPARE(f_->left.contents("b.txt"), QByteArray("two"));
        QCOMPARE(list().size(), 0);
    }

    // With the right root cleared, a right path would be just a relative name. Changing the
    // working directory to a tree holding victim.txt shows whether the run ever resolves such a
    // name there.
    void unsetRootFailsWithoutTouchingTheWorkingDirectory() {
        TempTree cwd;
        cwd.addFile("victim.txt", "cwd");
        f_->left.addFile("a.txt", "left");
        f_->roots.root(Side::Right).clear();
        addRow("victim.txt", "X->", "victim.txt");
        addRow("a.txt", "-->", "");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.root()));
        f_->boxPrompter.answers.script({MessageAnswer::Ignore, MessageAnswer::Ignore});
        synchronise();
        QVERIFY(QDir::setCurrent(previous));

        // The box for row 2 comes first, as rows run bottom up. Each names the bare relative path
        // on the unset side.
        QCOMPARE(boxes().size(), 2);
        const QString noRoot = "Für diese Seite wurde noch kein Ordner abgelegt.";
        QCOMPARE(boxes()[0].text, syncBoxText(copyDetail(L("a.txt"), "a.txt"), noRoot));
        QCOMPARE(boxes()[1].text, syncBoxText(deleteDetail("victim.txt"), noRoot));
        QCOMPARE(QDir(cwd.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"victim.txt"});
        QCOMPARE(list().size(), 2);
    }

    // sub on the right is a symlink to a folder outside the tree. Replacing, deleting and creating
    // through it must each be refused with a box.
    void linkInTargetTreeLeadingOutside() {
        TempTree outside;
        outside.addFile("v.txt", "outside");
        outside.addFile("w.txt", "outside");
        QVERIFY(::symlink(QFile::encodeName(outside.root()).constData(),
                          QFile::encodeName(R("sub")).constData()) == 0);
        f_->left.addFile("sub/v.txt", "left");
        addRow("sub/v.txt", "-->", "sub/v.txt");
        addRow("", "X->", "sub/w.txt");
        addRow("sub/v.txt", "-->", "");
        f_->boxPrompter.answers.script(
            {MessageAnswer::Ignore, MessageAnswer::Ignore, MessageAnswer::Ignore});
        synchronise();
        QCOMPARE(boxes().size(), 3);
        QCOMPARE(outside.contents("v.txt"), QByteArray("outside"));
        QCOMPARE(outside.contents("w.txt"), QByteArray("outside"));
        // Nothing was added outside, not even a hidden temporary.
        QCOMPARE(
            QDir(outside.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"v.txt", "w.txt"}));
    }

    // Names whose bytes are not valid UTF-8 must be handled as raw bytes on both sides and in the
    // box text.
    void namesThatAreNotUtf8() {
        const QByteArray copied("caf\xe9.txt");
        const QByteArray deleted("\xff\xfe.txt");
        const QByteArray missing("gone\xe9.txt");
        f_->left.addNativeFile(copied, "latin-1 name");
        f_->left.addNativeFile(deleted, "x");
        addRow(copied, "-->", "");
        addRow(deleted, "<-X", "");
        addRow("", "X->", missing);
        f_->boxPrompter.answers.script({MessageAnswer::Ignore});
        synchronise();

        // The copy is found by its raw byte path; reading it through POSIX calls avoids any name
        // conversion.
        const QByteArray copy = f_->right.nativeRoot() + '/' + copied;
        // The temporary folders cannot remove names that are not UTF-8 themselves.
        const auto removeNative = qScopeGuard([&] {
            ::unlink(copy.constData());
            ::unlink((f_->left.nativeRoot() + '/' + copied).constData());
        });
        char buffer[64] = {};
        const int fd = ::open(copy.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        QCOMPARE(QByteArray(buffer, int(got)), QByteArray("latin-1 name"));
        // The file marked "<-X" is gone from the left.
        QVERIFY(::access((f_->left.nativeRoot() + '/' + deleted).constData(), F_OK) != 0);
        QCOMPARE(boxes().size(), 1);
        // Only the delete of the missing right file raises a box; its path appears in the text as
        // converted by QString::fromUtf8.
        QCOMPARE(
            boxes()[0].text,
            syncBoxText(deleteDetail(QString::fromUtf8(f_->right.nativeRoot() + '/' + missing)),
                        kMissingReason));
        QCOMPARE(list().size(), 1);
    }

    // Four no-op rows give one yield each. The bar shows the rows before the yield (0, 25, 50, 75
    // for four rows), with the running status shown and the compare button disabled.
    void progressStatusAndYields() {
        for (const char* name : {"1", "2", "3", "4"}) addRow(name, "][", name);
        QList<int> progressAtYield;
        f_->yield.onYield = [&](int) {
            progressAtYield << progress();
            QCOMPARE(f_->view.panels[2], QStringLiteral("Status: Datenabgleich läuft ..."));
            QVERIFY(!f_->view.compareButtonEnabled);
        };
        synchronise();
        QCOMPARE(progressAtYield, (QList<int>{0, 25, 50, 75}));
        QCOMPARE(list().size(), 0);
        verifyEndSteps();
    }

    void speedCheckAndEmptyList() {
        // A speed check value of 1 leaves the run without any yield, yet it still clears the rows
        // and ends normally.
        f_->speed.checkValue = 1;
        for (const char* name : {"1", "2", "3"}) addRow(name, "][", name);
        synchronise();
        QCOMPARE(f_->yield.count, 0);
        QCOMPARE(list().size(), 0);
        verifyEndSteps();

        // An empty list still gives the end steps: the cleared status panel is written again, and
        // still no yield occurs.
        f_->speed.checkValue = 0;
        f_->view.panels[2].clear();
        synchronise();
        QCOMPARE(f_->yield.count, 0);
        verifyEndSteps();
    }

    void nothingWhileAnotherRunIsBusy() {
        f_->right.addFile("a.txt");
        addRow("a.txt", "X->", "a.txt");
        {
            // Holding the guard as another run would makes synchronise do nothing: the file and
            // the row stay, and the status panel stays empty.
            const kestrama::RunGuard::Scope other(f_->guard);
            synchronise();
        }
        QVERIFY(f_->right.exists("a.txt"));
        QCOMPARE(list().size(), 1);
        QCOMPARE(f_->view.panels[2], QString());
    }

    // Once the program is ending the run starts no further operation but still ends cleanly.
    void stopsWhenTheProgramEnds() {
        for (const char* name : {"1", "2", "3"}) {
            f_->right.addFile(QString(name) + ".txt");
            addRow(name + QByteArray(".txt"), "X->", name + QByteArray(".txt"));
        }
        // The stop is asked for at the first yield, which follows the deletion of 3.txt, the
        // bottom row. Rows 1 and 2 get no operation, and both stay in the list.
        f_->yield.onYield = [&](int) { f_->guard.requestStop(); };
        synchronise();
        QCOMPARE(f_->yield.count, 1);
        QVERIFY(f_->right.exists("1.txt") && f_->right.exists("2.txt") &&
                !f_->right.exists("3.txt"));
        QCOMPARE(list().size(), 2);
        verifyEndSteps();
    }
};

KESTRAMA_REGISTER_TEST(SyncRunTest);
#include "test_sync_run.moc"
