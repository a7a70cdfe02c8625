#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

#include "support/controls.h"
#include "support/drop_events.h"
#include "support/scripted_places.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::Side;
using kestrama::testing::ScriptedPlaces;
using kestrama::testing::TempTree;

namespace {

constexpr int kLeftX = 10;
const QString kRootMark = QStringLiteral("@ROOT@");

// Data as a file manager's drag carries it: each list as its bytes, a null one left out.
std::unique_ptr<QMimeData> listData(const QByteArray& uriList, const QByteArray& kdeList) {
    auto data = std::make_unique<QMimeData>();
    if (!uriList.isNull()) data->setData("text/uri-list", uriList);
    if (!kdeList.isNull()) data->setData("application/x-kde4-urilist", kdeList);
    return data;
}

QString unreachableText(const QString& shown) {
    return "Dieser Netzwerkort ist auf diesem Rechner nicht als Ordner erreichbar:\r" + shown +
           "\rBitte den Ort zuerst im Dateimanager öffnen und erneut ziehen.";
}

}  // namespace

// Network places dropped as URLs: found where the desktop mounts them (here the scripted
// mounts), or refused with a box that names them; the window answers while it looks.
class PlaceDropTest : public QObject {
    Q_OBJECT

private:
    kestrama::testing::WindowFixture w_;
    std::shared_ptr<ScriptedPlaces> places_;
    TempTree tree_;  // what the scripted mounts show: a folder "fotos" with two files

    void openWindow(std::chrono::milliseconds timeLimit = kestrama::PlaceLookup::kTimeLimit) {
        kestrama::PlatformServices services = w_.services();
        services.places = {places_, timeLimit};
        w_.form = std::make_unique<Form1>(services);
        w_.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.form.get()));
    }
    Qt::DropAction drop(const QMimeData& data) {
        return kestrama::testing::dropOn(
            kestrama::testing::control<QTableView>(w_.form.get(), "Liste")->viewport(), data,
            kLeftX);
    }
    QByteArray mounted() const { return tree_.nativeRoot() + "/fotos/"; }

    // What a refused drop must leave as it was.
    struct Snapshot {
        int rows;
        QString header1;
        QByteArray left;
        QString panel2;
        bool compareEnabled;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        return {w_.form->list().size(), w_.form->list().headerText(ListColumn::LeftName),
                w_.form->roots().root(Side::Left), kestrama::testing::panelText(w_.form.get(), 2),
                kestrama::testing::compareButton(w_.form.get())->isEnabled()};
    }
    void verifyIdle() {
        QVERIFY(w_.form->cursor().shape() != Qt::WaitCursor);
        QVERIFY(!w_.form->runGuard().isBusy());
    }

private Q_SLOTS:
    void init() {
        w_.init(kestrama::testing::WindowFixture::NoWindow);
        w_.yield.waits = 0;  // the fixture starts only the yields afresh
        w_.yield.onWait = nullptr;
        places_ = std::make_shared<ScriptedPlaces>();
        tree_.addFile("fotos/a.jpg", "a");
        tree_.addFile("fotos/unter/b.jpg", "b");
    }
    void cleanup() {
        places_->release();
        w_.cleanup();
    }

    // Each file manager's way of sending a place: the URL the resolver is asked for is the
    // one dropped, byte for byte; the folder found is taken as a local drop would be.
    void placeFromEachFileManager_data() {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<QByteArray>("kdeList");
        QTest::addColumn<QString>("asked");  // empty: the resolver is not asked
        QTest::newRow("Dolphin: both lists hold the place")
            << QByteArray("smb://nas/fotos\r\n") << QByteArray("smb://nas/fotos\r\n")
            << "smb://nas/fotos";
        QTest::newRow("Dolphin: the most local form is a path")
            << QByteArray("file://@ROOT@/fotos\r\n") << QByteArray("smb://nas/fotos\r\n") << "";
        QTest::newRow("Dolphin: the KDE list alone")
            << QByteArray() << QByteArray("fish://nas/home/fotos\r\n") << "fish://nas/home/fotos";
        QTest::newRow("a web link beside its webdav place")
            << QByteArray("https://nas/fotos\r\n") << QByteArray("webdav://nas/fotos\r\n")
            << "webdav://nas/fotos";
        QTest::newRow("user, port, encoded blank, trailing slash")
            << QByteArray("sftp://anna@nas:2222/home/anna/Fotos%20alt/\r\n") << QByteArray()
            << "sftp://anna@nas:2222/home/anna/Fotos%20alt/";
        QTest::newRow("IPv6 host") << QByteArray("smb://[2001:db8::7]/fotos\r\n") << QByteArray()
                                   << "smb://[2001:db8::7]/fotos";
        QTest::newRow("name that is not UTF-8")
            << QByteArray("sftp://nas/caf%E9\r\n") << QByteArray() << "sftp://nas/caf%E9";
        QTest::newRow("comment and bare line feeds")
            << QByteArray("# Thunar\nftp://nas/pub\n") << QByteArray() << "ftp://nas/pub";
    }
    void placeFromEachFileManager() {
        QFETCH(QByteArray, uriList);
        QFETCH(QByteArray, kdeList);
        QFETCH(QString, asked);
        openWindow();
        // Mounted under a path in a loose form: the root is taken in its plain one.
        if (!asked.isEmpty()) places_->answer(asked, tree_.nativeRoot() + "//fotos/./");
        uriList.replace(kRootMark.toLatin1(), tree_.nativeRoot());
        QCOMPARE(drop(*listData(uriList, kdeList)), Qt::CopyAction);

        QCOMPARE(places_->asked(), asked.isEmpty() ? QStringList() : QStringList{asked});
        QVERIFY2(w_.prompter.asked.isEmpty(), qPrintable(w_.prompter.asked.value(0).text));
        QCOMPARE(w_.form->roots().root(Side::Left), mounted());
        QCOMPARE(w_.form->list().headerText(ListColumn::LeftName), QString::fromUtf8(mounted()));
        QCOMPARE(w_.form->list().size(), 2);
        verifyIdle();
    }

    // A place with no local path, and a scheme no one serves: one box naming it (never its
    // password), and nothing changed.
    void placeWithoutAPathIsRefused_data() {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not mounted") << QByteArray("sftp://nas/home/anna/Fotos%20alt/\r\n")
                                     << "sftp://nas/home/anna/Fotos alt/";
        QTest::newRow("password") << QByteArray("ftp://anna:geheim@nas/pub\r\n")
                                  << "ftp://anna@nas/pub";
        QTest::newRow("the trash") << QByteArray("trash:///fotos\r\n") << "trash:///fotos";
    }
    void placeWithoutAPathIsRefused() {
        QFETCH(QByteArray, uriList);
        QFETCH(QString, shown);
        openWindow();
        kestrama::testing::compareButton(w_.form.get())->setEnabled(false);
        const Snapshot before = snapshot();
        QCOMPARE(drop(*listData(uriList, {})), Qt::CopyAction);
        QCOMPARE(places_->asked().size(), 1);
        QCOMPARE(w_.prompter.asked.size(), 1);
        const kestrama::MessageRequest& box = w_.prompter.asked.first();
        QCOMPARE(box.text, unreachableText(shown));
        QCOMPARE(box.buttons, kestrama::MessageButtons::Ok);
        QCOMPARE(box.title, "Kestrama");
        QVERIFY(snapshot() == before);
        verifyIdle();
    }

    // Two places are two folders: the drop's own box, and no network is asked.
    void twoPlacesAreTwoFolders() {
        openWindow();
        drop(*listData("smb://nas/a\r\nsmb://nas/b\r\n", {}));
        QVERIFY(places_->asked().isEmpty());
        QCOMPARE(w_.prompter.asked.size(), 1);
        QCOMPARE(w_.prompter.asked.first().text,
                 "Bitte jeweils nur ein einzelnes Verzeichnis in die Liste ziehen!");
    }

    // A place mounted as a file is no folder: the drop's own box for a file.
    void placeThatIsAFile() {
        openWindow();
        places_->answer("smb://nas/a.jpg", tree_.nativeRoot() + "/fotos/a.jpg");
        drop(*listData("smb://nas/a.jpg\r\n", {}));
        QCOMPARE(w_.prompter.asked.size(), 1);
        QCOMPARE(w_.prompter.asked.first().text,
                 "Bitte nur Verzeichnisse (keine Einzeldateien) in die Liste ziehen!");
        QCOMPARE(w_.form->roots().root(Side::Left), QByteArray());
    }

    // A drag without any URL cannot bring a folder: the cursor says no, and the drop that
    // comes anyway changes nothing (not even the compare button).
    void dragWithoutAUrlIsRefused_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain text") << "text/plain" << QByteArray("/tmp");
        QTest::newRow("html") << "text/html" << QByteArray("<a href=\"smb://nas/x\">x</a>");
        QTest::newRow("a list with a comment only") << "text/uri-list" << QByteArray("# leer\r\n");
        QTest::newRow("an empty KDE list") << "application/x-kde4-urilist" << QByteArray("");
    }
    void dragWithoutAUrlIsRefused() {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        openWindow();
        kestrama::testing::compareButton(w_.form.get())->setEnabled(false);
        const Snapshot before = snapshot();
        QMimeData data;
        data.setData(format, bytes);
        QCOMPARE(drop(data), Qt::IgnoreAction);
        // Moved on, and delivered all the same: still no, and nothing.
        QWidget* rows = kestrama::testing::control<QTableView>(w_.form.get(), "Liste")->viewport();
        QDragMoveEvent move(QPoint(kLeftX + 5, 20), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(rows, &move);
        QVERIFY(!move.isAccepted());
        QDropEvent event(QPointF(kLeftX, 20), Qt::CopyAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(rows, &event);
        QCoreApplication::processEvents();
        QVERIFY(!event.isAccepted());
        QVERIFY(snapshot() == before);
        QVERIFY(w_.prompter.asked.isEmpty());
    }

    // A network that does not answer: the window keeps its turns (events run, the wait
    // cursor shows, a second drag is refused) until the time limit, then the box.
    void silentNetworkEndsInTheBox() {
        openWindow(std::chrono::milliseconds(300));
        places_->hold();
        bool eventRan = false;
        bool secondDragRefused = false;
        bool waitCursor = false;
        w_.yield.onWait = [&](int wait) {
            if (wait == 1) {
                QTimer::singleShot(0, w_.form.get(), [&] { eventRan = true; });
                waitCursor = w_.form->cursor().shape() == Qt::WaitCursor;
                secondDragRefused = drop(*listData("smb://nas/b\r\n", {})) == Qt::IgnoreAction;
            }
        };
        drop(*listData("sftp://nas/fotos\r\n", {}));
        QVERIFY(eventRan);
        QVERIFY(waitCursor);
        QVERIFY(secondDragRefused);
        QVERIFY(w_.yield.waits > 1);
        QCOMPARE(places_->asked(), QStringList{"sftp://nas/fotos"});
        QCOMPARE(w_.prompter.asked.size(), 1);
        QCOMPARE(w_.prompter.asked.first().text, unreachableText("sftp://nas/fotos"));
        QCOMPARE(w_.form->roots().root(Side::Left), QByteArray());
        verifyIdle();
    }

    // "&Ende" while the network is silent ends at once: no box, nothing taken.
    void endWhileLookingUp() {
        openWindow(std::chrono::seconds(60));  // were "&Ende" not heard, the box would come
        places_->hold();
        w_.yield.onWait = [&](int wait) {
            if (wait == 3) kestrama::testing::button(w_.form.get(), Form1::BtnIndex::End)->click();
        };
        drop(*listData("sftp://nas/fotos\r\n", {}));
        QCOMPARE(w_.yield.waits, 3);
        QVERIFY(!w_.form->isVisible());
        QVERIFY(w_.prompter.asked.isEmpty());
        QCOMPARE(w_.form->roots().root(Side::Left), QByteArray());
        verifyIdle();
    }
};

KESTRAMA_REGISTER_TEST(PlaceDropTest);

#include "test_intake_places.moc"
