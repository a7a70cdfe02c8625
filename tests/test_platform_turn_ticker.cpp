#include <QTest>
#include <chrono>
#include <thread>

#include "platform/turn_ticker.h"
#include "support/test_registry.h"

using kestrama::TurnTicker;
using namespace std::chrono_literals;

namespace {

// Asks until a turn is due, as a run's yield points do; false if none came in ten seconds.
bool becomesDue(TurnTicker& ticker) {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (ticker.due()) return true;
        std::this_thread::sleep_for(100us);
    }
    return false;
}

}  // namespace

// Whether a run's yield gives the event loop a turn: the first ask does, then one a period
// after each turn, also once the ticking thread went idle between runs and had to start again.
class TurnTickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notDueAgainBeforeThePeriod() {
        TurnTicker ticker(1h, 1h);  // its thread waits for an hour: ending must not
        QVERIFY(ticker.mayBeDue());
        QVERIFY(ticker.due());
        ticker.turnTaken();
        QVERIFY(ticker.mayBeDue());  // no thread yet: only due() can tell, and starts one
        for (int ask = 0; ask < 100'000; ++ask) QVERIFY(!ticker.due());
        QVERIFY(!ticker.mayBeDue());  // ticking: a yield point needs no call
    }

    void dueAgainAfterThePeriod_data() {
        QTest::addColumn<bool>("idleBetween");
        QTest::newRow("during a run") << false;
        QTest::newRow("after a pause between runs") << true;
    }
    void dueAgainAfterThePeriod() {
        QFETCH(bool, idleBetween);
        TurnTicker ticker(2ms, 20ms);
        QVERIFY(ticker.due());
        ticker.turnTaken();
        QVERIFY(becomesDue(ticker));
        QVERIFY(ticker.mayBeDue());
        if (idleBetween) std::this_thread::sleep_for(200ms);  // nobody takes the turn
        QVERIFY(ticker.due());
        ticker.turnTaken();
        QVERIFY(becomesDue(ticker));
        ticker.turnTaken();
        QVERIFY(becomesDue(ticker));
    }
};

KESTRAMA_REGISTER_TEST(TurnTickerTest);

#include "test_platform_turn_ticker.moc"
