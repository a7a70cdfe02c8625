#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <functional>

#include "list/markers.h"
#include "platform/qt/qt_ui_yield.h"
#include "support/controls.h"
#include "support/test_registry.h"
#include "support/window_fixture.h"

using kestrama::ListColumn;
using kestrama::QtUiYield;

namespace {

// Arrives as a click from outside the run does: queued, for the next turn of the event loop.
void queue(std::function<void()> event) {
    QMetaObject::invokeMethod(qApp, std::move(event), Qt::QueuedConnection);
}

}  // namespace

// The program's own yield gives the event loop a turn only every few milliseconds, so that
// a run can reach its yield points millions of times a second; what is pending still gets
// its turn, without any event loop but the yields.
class UiYieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstYieldTakesATurn() {
        bool handled = false;
        queue([&] { handled = true; });
        QtUiYield yield;
        yield.processPendingEvents();
        QVERIFY(handled);
    }

    void eventArrivingDuringARunIsHandledAtALaterYield() {
        QtUiYield yield;
        yield.processPendingEvents();
        bool handled = false;
        queue([&] { handled = true; });
        // A run that does nothing but reach its yield points.
        QElapsedTimer run;
        run.start();
        while (!handled && run.elapsed() < 10'000) yield.processPendingEvents();
        QVERIFY(handled);
    }

    void yieldAfterTheIntervalTakesATurn() {
        QtUiYield yield;
        yield.processPendingEvents();
        bool handled = false;
        queue([&] { handled = true; });
        // Longer than the interval and than any tick of the coarse clock.
        QThread::msleep(std::chrono::milliseconds(QtUiYield::kTurnEvery).count() + 30);
        yield.processPendingEvents();
        QVERIFY(handled);
    }

    // The real window with its own yield: "&Ende" clicked before the comparison's first
    // yield stops the run there, without a report.
    void endClickedDuringAComparisonStopsItAtTheNextYield() {
        kestrama::testing::WindowFixture w;
        w.uiYield = nullptr;  // the real one
        w.init(kestrama::testing::WindowFixture::Hidden);
        kestrama::ComparisonList& list = w.form->list();
        for (int row = 0; row < 64; ++row) list.appendRow(QByteArray::number(row));
        auto* end = kestrama::testing::button(w.form.get(), Form1::BtnIndex::End);
        queue([end] { end->click(); });
        w.form->Btn_Click(Form1::BtnIndex::Compare);
        QVERIFY(w.form->runGuard().stopRequested());
        QVERIFY(w.prompter.asked.isEmpty());
        QCOMPARE(list.text(7, ListColumn::Marker), kestrama::markerText(kestrama::Marker::Orphan));
        QCOMPARE(list.text(8, ListColumn::Marker), QString());
    }
};

KESTRAMA_REGISTER_TEST(UiYieldTest);

#include "test_platform_ui_yield.moc"
