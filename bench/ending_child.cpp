#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "figures.h"
#include "sync_preparation.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace bench {
namespace {

// The click comes once this much of the copy has reached the target.
constexpr std::int64_t kClickAfterBytes = 256 << 20;

// The bytes in the folder's entries, hidden ones included.
std::int64_t bytesIn(const std::string& folder) {
    std::int64_t bytes = 0;
    for (const FolderEntry& entry : folderEntries(folder)) bytes += entry.size;
    return bytes;
}

// On the clock every process shares, so that the parent can take the time to the end.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int endingChild(const std::string& dir) {
    WindowSession session;
    const std::string target = dir + "/target";
    prepareCopyToRight(session, dir + "/source", target);

    // The user, who clicks "&Ende" while the copy runs. Like a real click, it waits in the
    // queue until the window next processes events.
    std::atomic<bool> runOver{false};
    std::atomic<std::int64_t> clickedAt{0};
    QPushButton* endButton = session.button(9);
    std::thread user([&] {
        for (; !runOver; std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
            if (bytesIn(target) < kClickAfterBytes) continue;
            clickedAt = nowNs();
            QMetaObject::invokeMethod(endButton, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
    });
    std::int64_t runEndedAt = 0;
    QTimer::singleShot(0, endButton, [&] {
        session.button(7)->click();
        runEndedAt = nowNs();
        runOver = true;
        if (clickedAt == 0) QCoreApplication::quit();  // no click came: nothing would end it
    });
    QApplication::exec();
    user.join();

    if (clickedAt == 0 || clickedAt > runEndedAt) {
        std::printf("the copy was over before the click\n");
        return 3;
    }
    if (std::getenv("KESTRAMA_BENCH_DEBUG"))
        std::fprintf(stderr, "  from the click to the run's end %.3f s\n",
                     double(runEndedAt - clickedAt) / 1e9);
    std::printf("%lld\n", static_cast<long long>(clickedAt));
    return 0;
}

}  // namespace bench
