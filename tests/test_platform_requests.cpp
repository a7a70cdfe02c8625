#include <QTest>
#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/file_system_kind.h"
#include "platform/ordered_requests.h"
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
