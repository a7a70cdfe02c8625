#include <fcntl.h>
#include <unistd.h>
#include <QCheckBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <memory>

#include "main_window/form1.h"
#include "support/counting_yield.h"
#include "support/recording_shell.h"
#include "support/scripted_prompter.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "test_sync_fixture.h"

using kestrama::MessageAnswer;
using kestrama::testing::TempTree;

namespace {

const QString kCr(QChar(13));
using kestrama::testing::copyDetail;
using kestrama::testing::deleteDetail;
using kestrama::testing::FixingPrompter;

}  // namespace

class SyncRunTest : public QObject {
    Q_OBJECT

private:
    FixingPrompter prompter_;
    kestrama::testing::RecordingShell shell_;
    kestrama::testing::CountingYield yield_;
    std::unique_ptr<TempTree> left_;
    std::unique_ptr<TempTree> right_;
    std::unique_ptr<Form1> form_;

    kestrama::ComparisonList& list() { return form_->list(); }
    QString L(const QString& relative) const { return left_->path(relative); }
    QString R(const QString& relative) const { return right_->path(relative); }

    void addRow(const QByteArray& left, const QString& marker, const QByteArray& right) {
        list().appendRow(left);
        list().setMarker(list().size() - 1, marker);
        list().setRightNative(list().size() - 1, right);
    }
    // Starts the run as the user does: age mode, then the synchronise button.
    void synchronise() {
        form_->findChild<QRadioButton*>("CompModeOpt1")->click();
        form_->findChild<QPushButton*>("Btn7")->click();
    }
    QStringList markers() {
        QStringList result;
        for (int row = 0; row < list().size(); ++row)
            result << list().text(row, kestrama::ListColumn::LeftName) + "|" + list().marker(row);
        return result;
    }
    QList<kestrama::MessageRequest>& boxes() { return prompter_.answers.asked; }
    int progress() { return form_->findChild<QProgressBar*>("Pbar")->value(); }
    void verifyEndSteps() {
        QCOMPARE(progress(), 0);
        QCOMPARE(form_->panelText(2), QStringLiteral("Status: Datenabgleich beendet."));
        QVERIFY(form_->isCompareButtonEnabled());
        QVERIFY(!form_->runGuard().isBusy());
    }

private Q_SLOTS:
    void init() {
        prompter_.answers = {};
        prompter_.beforeAnswer = nullptr;
        yield_.count = 0;
        yield_.onYield = nullptr;
        left_ = std::make_unique<TempTree>();
        right_ = std::make_unique<TempTree>();
        form_ = std::make_unique<Form1>(
            kestrama::PlatformServices{&prompter_, &shell_, nullptr, &yield_});
        form_->roots() = {left_->nativeRoot() + '/', right_->nativeRoot() + '/'};
    }
    void cleanup() { form_.reset(); }

    void everyActionByExactMarker() {
        const QDateTime old(QDate(2000, 1, 1), QTime(8, 0));
        const QDateTime young(QDate(2020, 6, 1), QTime(9, 30, 15));
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
            left_->addFile(QString(name) + ".txt", QByteArray("L") + name, young);
            right_->addFile(QString(name) + ".txt", QByteArray("R") + name, old);
        }
        const char* rows[][2] = {{"a", "-->"},   {"b", "<--"}, {"c", "X->"}, {"d", "<-X"},
                                 {"e", "XX"},    {"f", "]["},  {"g", "="},   {"h", ""},
                                 {"i", "? -->"}, {"j", " -->"}};
        for (const auto& row : rows)
            addRow(QByteArray(row[0]) + ".txt", row[1], QByteArray(row[0]) + ".txt");
        synchronise();

        QVERIFY(boxes().isEmpty());
        QCOMPARE(list().size(), 0);
        QCOMPARE(right_->contents("a.txt"), QByteArray("La"));
        QCOMPARE(QFileInfo(R("a.txt")).lastModified(), young);
        QCOMPARE(left_->contents("b.txt"), QByteArray("Rb"));
        QCOMPARE(QFileInfo(L("b.txt")).lastModified(), old);
        QVERIFY(left_->exists("c.txt") && !right_->exists("c.txt"));
        QVERIFY(!left_->exists("d.txt") && right_->exists("d.txt"));
        QVERIFY(!left_->exists("e.txt") && !right_->exists("e.txt"));
        for (const char* untouched : {"f.txt", "g.txt", "h.txt", "i.txt", "j.txt"}) {
            QCOMPARE(left_->contents(untouched), "L" + QByteArray(untouched).left(1));
            QCOMPARE(right_->contents(untouched), "R" + QByteArray(untouched).left(1));
        }
        QCOMPARE(QDir(right_->root()).entryList({".*"}, QDir::Hidden | QDir::Files), QStringList());
        verifyEndSteps();
    }

    // A file on one side only is created on the other under its own relative name.
    void copyIntoNewNestedFolders() {
        left_->addFile("a/b/c.txt", "left only");
        right_->addFile("x/y/z.txt", "right only");
        addRow("a/b/c.txt", "-->", "");
        addRow("", "<--", "x/y/z.txt");
        synchronise();
        QVERIFY(boxes().isEmpty());
        QCOMPARE(right_->contents("a/b/c.txt"), QByteArray("left only"));
        QCOMPARE(left_->contents("x/y/z.txt"), QByteArray("right only"));
        QCOMPARE(list().size(), 0);
    }

    void errorBox_data() {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("leftName");
        QTest::addColumn<QString>("rightName");
        QTest::addColumn<QString>("detail");  // {L} and {R} stand for the roots
        QTest::addColumn<QString>("reason");  // the line "Grund: " names the system's cause
        const QString missing = "Die Datei oder der Ordner ist nicht vorhanden.";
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
    void errorBox() {
        QFETCH(QString, marker);
        QFETCH(QString, leftName);
        QFETCH(QString, rightName);
        QFETCH(QString, detail);
        QFETCH(QString, reason);
        left_->addFile("l.txt", "left");
        left_->addFile("both.txt");
        right_->addFile("r.txt", "right");
        addRow(leftName.toUtf8(), marker, rightName.toUtf8());
        prompter_.answers.script({MessageAnswer::Ignore});
        synchronise();

        QCOMPARE(boxes().size(), 1);
        const kestrama::MessageRequest& box = boxes().first();
        detail.replace("{L}", left_->root() + "/").replace("{R}", right_->root() + "/");
        QCOMPARE(box.text, "Abgleichsfehler:" + kCr + kCr + detail + kCr + "Grund: " + reason +
                               kCr + kCr + "Bitte quittieren oder abbrechen");
        QCOMPARE(box.buttons, kestrama::MessageButtons::AbortRetryIgnore);
        QCOMPARE(box.defaultButton, 1);
        QCOMPARE(box.icon, kestrama::MessageIcon::Critical);
        QCOMPARE(box.title, QStringLiteral("Kestrama"));
        // Ignored: the row stays with its marker, and the files as they were.
        QCOMPARE(markers(), QStringList{leftName + "|" + marker});
        QCOMPARE(left_->contents("l.txt"), QByteArray("left"));
        QCOMPARE(right_->contents("r.txt"), QByteArray("right"));
        QVERIFY(!left_->exists("gone/n.txt"));
        verifyEndSteps();
    }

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
        if (leftThere) left_->addFile("f.txt");
        if (rightThere) right_->addFile("f.txt");
        addRow("f.txt", "XX", "f.txt");
        for (MessageAnswer answer : answers) prompter_.answers.script({answer});
        // Before a Retry the user puts the missing file back, so the repeat succeeds.
        prompter_.beforeAnswer = [&](int box) {
            if (answers[box - 1] != MessageAnswer::Retry) return;
            (namedPaths[box - 1] == "L" ? *left_ : *right_).addFile("f.txt");
        };
        synchronise();

        QCOMPARE(boxes().size(), answers.size());
        for (int i = 0; i < answers.size(); ++i)
            QVERIFY(boxes()[i].text.contains(namedPaths[i] == "L" ? L("f.txt") : R("f.txt")));
        QCOMPARE(list().size(), rowKept ? 1 : 0);
        QVERIFY(!left_->exists("f.txt"));
        const bool aborted = answers.last() == MessageAnswer::Abort;
        QCOMPARE(right_->exists("f.txt"), aborted);
        verifyEndSteps();
    }

    // Rows n down to k+1 are done; row k and those above it stay with their markers.
    void abortAtRowK() {
        for (const char* name : {"1", "2", "3", "4", "5"}) {
            left_->addFile(QString(name) + ".txt");
            if (QByteArray(name) != "3") right_->addFile(QString(name) + ".txt");
            addRow(QByteArray(name) + ".txt", "X->", QByteArray(name) + ".txt");
        }
        list().setMarker(3, "][");  // row 4 needs no file operation
        QList<int> progressAtYield;
        yield_.onYield = [&](int) { progressAtYield << progress(); };
        prompter_.answers.script({MessageAnswer::Abort});
        synchronise();

        QCOMPARE(boxes().size(), 1);
        QCOMPARE(markers(), (QStringList{"1.txt|X->", "2.txt|X->", "3.txt|X->"}));
        QVERIFY(right_->exists("1.txt") && right_->exists("2.txt") && right_->exists("4.txt"));
        QVERIFY(!right_->exists("5.txt"));
        QCOMPARE(progressAtYield, (QList<int>{0, 20}));
        verifyEndSteps();
    }

    // Retry repeats the copy alone: the folder EnsureDir could not make is not made now.
    void retryRepeatsOnlyTheCopy() {
        left_->addFile("a/c.txt", "new");
        right_->addFile("a", "a file where a folder belongs");
        addRow("a/c.txt", "-->", "");
        prompter_.answers.script({MessageAnswer::Retry, MessageAnswer::Abort});
        prompter_.beforeAnswer = [&](int box) {
            if (box == 1) QFile::remove(R("a"));
        };
        synchronise();
        QCOMPARE(boxes().size(), 2);
        // The same operation both times; only its cause changed with the folder gone.
        const QStringList first = boxes()[0].text.split(kCr);
        const QStringList second = boxes()[1].text.split(kCr);
        QCOMPARE(first.size(), 8);
        QCOMPARE(first[5], "Grund: Ein Teil des Pfads ist kein Ordner, sondern eine Datei.");
        QCOMPARE(second[5], "Grund: Die Datei oder der Ordner ist nicht vorhanden.");
        QCOMPARE(second.mid(0, 5), first.mid(0, 5));
        QVERIFY(!right_->exists("a"));
        QCOMPARE(list().size(), 1);
    }

    // Left behind, an empty file would look newest at the next drop and be copied over
    // the original: a failed copy removes the one EnsureDir made.
    void failedCopyLeavesNoEmptyFile() {
        addRow("new/x.txt", "-->", "");       // the left file has gone since the drop
        addRow("old.txt", "<--", "old.txt");  // both files have gone since the drop
        prompter_.answers.script({MessageAnswer::Ignore, MessageAnswer::Ignore});
        synchronise();
        QCOMPARE(boxes().size(), 2);
        QVERIFY(QFileInfo(R("new")).isDir());
        QVERIFY(QDir(R("new")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(!left_->exists("old.txt"));
        QCOMPARE(list().size(), 2);
    }

    // Into a side the user saw empty, a file that has appeared there is not replaced.
    void copyIntoEmptySideRefusesAnExistingFile() {
        left_->addFile("a.txt", "left");
        right_->addFile("a.txt", "filtered out at the drop");
        addRow("a.txt", "-->", "");
        prompter_.answers.script({MessageAnswer::Ignore});
        synchronise();
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(right_->contents("a.txt"), QByteArray("filtered out at the drop"));
    }

    void sameFolderOnBothSides() {
        left_->addFile("a.txt", "one");
        left_->addFile("b.txt", "two");
        form_->roots().RightDir = form_->roots().LeftDir;
        addRow("a.txt", "-->", "a.txt");
        addRow("b.txt", "<--", "b.txt");
        synchronise();
        QVERIFY(boxes().isEmpty());
        QCOMPARE(left_->contents("a.txt"), QByteArray("one"));
        QCOMPARE(left_->contents("b.txt"), QByteArray("two"));
        QCOMPARE(list().size(), 0);
    }

    void unsetRootFailsWithoutTouchingTheWorkingDirectory() {
        TempTree cwd;
        cwd.addFile("victim.txt", "cwd");
        left_->addFile("a.txt", "left");
        form_->roots().RightDir.clear();
        addRow("victim.txt", "X->", "victim.txt");
        addRow("a.txt", "-->", "");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.root()));
        prompter_.answers.script({MessageAnswer::Ignore, MessageAnswer::Ignore});
        synchronise();
        QVERIFY(QDir::setCurrent(previous));

        QCOMPARE(boxes().size(), 2);
        QVERIFY(boxes()[0].text.contains(copyDetail(L("a.txt"), "a.txt")));
        QVERIFY(boxes()[1].text.contains(deleteDetail("victim.txt")));
        QCOMPARE(QDir(cwd.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"victim.txt"});
        QCOMPARE(list().size(), 2);
    }

    void linkInTargetTreeLeadingOutside() {
        TempTree outside;
        outside.addFile("v.txt", "outside");
        outside.addFile("w.txt", "outside");
        QVERIFY(::symlink(QFile::encodeName(outside.root()).constData(),
                          QFile::encodeName(R("sub")).constData()) == 0);
        left_->addFile("sub/v.txt", "left");
        addRow("sub/v.txt", "-->", "sub/v.txt");
        addRow("", "X->", "sub/w.txt");
        addRow("sub/v.txt", "-->", "");
        prompter_.answers.script(
            {MessageAnswer::Ignore, MessageAnswer::Ignore, MessageAnswer::Ignore});
        synchronise();
        QCOMPARE(boxes().size(), 3);
        QCOMPARE(outside.contents("v.txt"), QByteArray("outside"));
        QCOMPARE(outside.contents("w.txt"), QByteArray("outside"));
        QCOMPARE(
            QDir(outside.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"v.txt", "w.txt"}));
    }

    void namesThatAreNotUtf8() {
        const QByteArray copied("caf\xe9.txt");
        const QByteArray deleted("\xff\xfe.txt");
        const QByteArray missing("gone\xe9.txt");
        left_->addNativeFile(copied, "latin-1 name");
        left_->addNativeFile(deleted, "x");
        addRow(copied, "-->", "");
        addRow(deleted, "<-X", "");
        addRow("", "X->", missing);
        prompter_.answers.script({MessageAnswer::Ignore});
        synchronise();

        const QByteArray copy = right_->nativeRoot() + '/' + copied;
        // The temporary folders cannot remove names that are not UTF-8 themselves.
        const auto removeNative = qScopeGuard([&] {
            ::unlink(copy.constData());
            ::unlink((left_->nativeRoot() + '/' + copied).constData());
        });
        char buffer[64] = {};
        const int fd = ::open(copy.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        QCOMPARE(QByteArray(buffer, int(got)), QByteArray("latin-1 name"));
        QVERIFY(::access((left_->nativeRoot() + '/' + deleted).constData(), F_OK) != 0);
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes()[0].text.contains(
            deleteDetail(QString::fromUtf8(right_->nativeRoot() + '/' + missing))));
        QCOMPARE(list().size(), 1);
    }

    void progressStatusAndYields() {
        for (const char* name : {"1", "2", "3", "4"}) addRow(name, "][", name);
        QList<int> progressAtYield;
        yield_.onYield = [&](int) {
            progressAtYield << progress();
            QCOMPARE(form_->panelText(2), QStringLiteral("Status: Datenabgleich läuft ..."));
            QVERIFY(!form_->isCompareButtonEnabled());
        };
        synchronise();
        QCOMPARE(progressAtYield, (QList<int>{0, 25, 50, 75}));
        QCOMPARE(list().size(), 0);
        verifyEndSteps();
    }

    void speedCheckAndEmptyList() {
        form_->findChild<QCheckBox*>("SpeedCheck")->setChecked(true);
        for (const char* name : {"1", "2", "3"}) addRow(name, "][", name);
        synchronise();
        QCOMPARE(yield_.count, 0);
        QCOMPARE(list().size(), 0);
        verifyEndSteps();

        form_->findChild<QCheckBox*>("SpeedCheck")->setChecked(false);
        form_->setPanelText(2, {});
        synchronise();
        QCOMPARE(yield_.count, 0);
        verifyEndSteps();
    }

    void nothingWhileAnotherRunIsBusy() {
        right_->addFile("a.txt");
        addRow("a.txt", "X->", "a.txt");
        {
            const kestrama::RunGuard::Scope other(form_->runGuard());
            synchronise();
        }
        QVERIFY(right_->exists("a.txt"));
        QCOMPARE(list().size(), 1);
        QCOMPARE(form_->panelText(2), QString());
    }

    // Once the program is ending the run starts no further operation but still ends cleanly.
    void stopsWhenTheProgramEnds() {
        for (const char* name : {"1", "2", "3"}) {
            right_->addFile(QString(name) + ".txt");
            addRow(name + QByteArray(".txt"), "X->", name + QByteArray(".txt"));
        }
        yield_.onYield = [&](int) { form_->runGuard().requestStop(); };
        synchronise();
        QCOMPARE(yield_.count, 1);
        QVERIFY(right_->exists("1.txt") && right_->exists("2.txt") && !right_->exists("3.txt"));
        QCOMPARE(list().size(), 2);
        verifyEndSteps();
    }
};

KESTRAMA_REGISTER_TEST(SyncRunTest);
#include "test_sync_run.moc"
