#include <QTest>
#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/file_system_kind.h"
#include "run/ordered_requests.h"
#include "support/temp_tree.h"
#include "support/test_registry.h"

using kestrama::FileSystemKind;
using kestrama::OrderedRequests;

namespace {

// Busy-waits (with yields) until done() holds: the tests wait for other threads without a
// clock, so a slow machine only makes them slower.
template <typename Done>
void waitUntil(Done done) {
    while (!done()) std::this_thread::yield();
}

}  // namespace

class PlatformRequestsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultsComeInTheOrderAskedWhileRequestsFinishOutOfOrder() {
        OrderedRequests<int> requests(4);
        std::atomic<int> finished{0};
        std::vector<int> finishOrder(4, -1);
        std::atomic<int> nextSlot{0};
        std::array<int, 4> workers{};
        for (int i = 0; i < 4; ++i) {
            requests.ask([&, i](int worker) {
                workers[std::size_t(i)] = worker;
                // The first waits for the other three: it can end only if they ran beside it.
                if (i == 0) waitUntil([&] { return finished.load() == 3; });
                finishOrder[std::size_t(nextSlot++)] = i;
                ++finished;
                return i * 10;
            });
        }
        for (int i = 0; i < 4; ++i) QCOMPARE(requests.takeNext(), i * 10);
        QCOMPARE(finishOrder.back(), 0);
        QCOMPARE(requests.outstanding(), std::size_t(0));
        // The first ran all along beside the others: its worker was none of theirs.
        for (int i = 1; i < 4; ++i) QVERIFY(workers[std::size_t(i)] != workers[0]);
        for (const int worker : workers) QVERIFY(worker >= 0 && worker < 4);
    }

    void oneInFlightRunsEachRequestWhereItsResultIsTaken() {
        OrderedRequests<std::thread::id> requests(1);
        int ran = 0;
        requests.ask([&ran](int) {
            ++ran;
            return std::this_thread::get_id();
        });
        QVERIFY(requests.nextReady());
        QCOMPARE(ran, 0);
        QCOMPARE(requests.takeNext(), std::this_thread::get_id());
        QCOMPARE(ran, 1);
    }

    void stopDropsWhatHasNotStartedAndWaitsForWhatRuns() {
        OrderedRequests<int> requests(2);
        std::atomic<bool> release{false};
        std::atomic<int> running{0};
        std::atomic<int> late{0};
        for (int i = 0; i < 2; ++i) {
            requests.ask([&](int) {
                ++running;
                waitUntil([&] { return release.load(); });
                return 0;
            });
        }
        for (int i = 0; i < 5; ++i) requests.ask([&late](int) { return ++late; });
        waitUntil([&] { return running.load() == 2; });

        std::thread stopper([&requests] { requests.stop(); });
        waitUntil([&] { return requests.outstanding() == 0; });
        release = true;
        stopper.join();
        QCOMPARE(late.load(), 0);

        // Asked again, it works again.
        requests.ask([](int) { return 7; });
        QCOMPARE(requests.takeNext(), 7);
    }

    void aFailedRequestFailsWhereItsResultIsTaken() {
        for (int inFlight : {1, 3}) {
            OrderedRequests<int> requests(inFlight);
            requests.ask([](int) { return 1; });
            requests.ask([](int) -> int { throw std::runtime_error("gone"); });
            requests.ask([](int) { return 3; });
            QCOMPARE(requests.takeNext(), 1);
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, requests.takeNext());
            QCOMPARE(requests.takeNext(), 3);
        }
    }

    // A worker starts the oldest request of a group with none running before the next of a
    // busy group; the results still come in the order asked, and dropping those not
    // started keeps the ones that did.
    void requestsSpreadOverGroupsAndComeBackInOrder() {
        OrderedRequests<int> requests(2, 16);
        std::atomic<bool> release{false};
        std::mutex startedMutex;
        std::vector<int> started;
        const auto request = [&](int id, bool waits) {
            return [&, id, waits](int) {
                {
                    const std::lock_guard lock(startedMutex);
                    started.push_back(id);
                }
                if (waits) waitUntil([&] { return release.load(); });
                return id;
            };
        };
        const auto startedSoFar = [&] {
            const std::lock_guard lock(startedMutex);
            return started;
        };
        std::atomic<bool> allAsked{false};
        // Both workers busy while the rest is asked: one with group 1, one with group 3.
        requests.ask(request(10, true), 1);
        requests.ask(
            [&](int worker) {
                waitUntil([&] { return allAsked.load(); });
                return request(30, false)(worker);
            },
            3);
        waitUntil([&] { return startedSoFar().size() == 1; });
        requests.ask(request(11, true), 1);
        requests.ask(request(12, true), 1);
        requests.ask(request(20, true), 2);
        allAsked = true;
        // The worker set free takes the one of group 2, though two of group 1 came first.
        waitUntil([&] { return startedSoFar().size() == 3; });
        QCOMPARE(startedSoFar(), (std::vector<int>{10, 30, 20}));
        requests.dropWaiting();
        QCOMPARE(requests.outstanding(), std::size_t(3));
        release = true;
        for (int id : {10, 30, 20}) QCOMPARE(requests.takeNext(), id);
        QCOMPARE(startedSoFar().size(), std::size_t(3));
    }

    // A result that holds: nothing asked after it starts until the caller has taken it and
    // comes back for the next (in the synchronisation: until the failure's box is answered).
    void aHoldingResultHoldsBackWhatComesAfterItUntilTheCallerIsBack() {
        OrderedRequests<int> requests(3, 16, [](int result) { return result < 0; });
        std::atomic<int> laterStarted{0};
        requests.ask([](int) { return -1; });
        while (!requests.waitForNext(std::chrono::seconds(1))) {
        }
        for (int result : {3, 4})
            requests.ask([&laterStarted, result](int) {
                ++laterStarted;
                return result;
            });
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        QCOMPARE(laterStarted.load(), 0);
        QCOMPARE(requests.takeNext(), -1);
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        QCOMPARE(laterStarted.load(), 0);  // the caller asks the user now
        QCOMPARE(requests.takeNext(), 3);
        QCOMPARE(requests.takeNext(), 4);
        QCOMPARE(laterStarted.load(), 2);
    }

    // A request that waits for those asked before it (a delete behind a copy still running)
    // starts only once they have all ended, while those asked after it go on meanwhile.
    void aRequestAfterEarlierOnesWaitsForThemWhileLaterOnesRun() {
        OrderedRequests<int> requests(3, 16);
        std::atomic<bool> release{false};
        std::atomic<bool> waitingRan{false};
        std::atomic<bool> laterRan{false};
        requests.ask([&release](int) {
            waitUntil([&release] { return release.load(); });
            return 1;
        });
        requests.ask(
            [&waitingRan](int) {
                waitingRan = true;
                return 2;
            },
            0, true);
        requests.ask([&laterRan](int) {
            laterRan = true;
            return 3;
        });
        waitUntil([&laterRan] { return laterRan.load(); });
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        QVERIFY(!waitingRan.load());
        release = true;
        for (int result : {1, 2, 3}) QCOMPARE(requests.takeNext(), result);
        QVERIFY(waitingRan.load());
    }

    void fileSystemKinds_data() {
        QTest::addColumn<long>("type");
        QTest::addColumn<bool>("remote");
        QTest::newRow("NFS") << 0x6969L << true;
        QTest::newRow("CIFS") << long(0xFF534D42) << true;
        QTest::newRow("SMB2") << long(0xFE534D42) << true;
        QTest::newRow("FUSE") << 0x65735546L << true;
        QTest::newRow("ext4") << 0xEF53L << false;
        QTest::newRow("tmpfs") << 0x01021994L << false;
        QTest::newRow("btrfs") << 0x9123683EL << false;
    }

    void fileSystemKinds() {
        QFETCH(long, type);
        QFETCH(bool, remote);
        QCOMPARE(kestrama::fileSystemKindOfType(type) == FileSystemKind::Remote, remote);
        QCOMPARE(kestrama::requestsInFlightFor(kestrama::fileSystemKindOfType(type)) > 1, remote);
    }

    void aLocalFolderAndAMissingOneAreLocal() {
        kestrama::testing::TempTree tree;
        QCOMPARE(kestrama::fileSystemKindAt(tree.root().toUtf8()), FileSystemKind::Local);
        QCOMPARE(kestrama::fileSystemKindAt("/nirgends/hier"), FileSystemKind::Local);
    }
};

KESTRAMA_REGISTER_TEST(PlatformRequestsTest);

#include "test_platform_requests.moc"
