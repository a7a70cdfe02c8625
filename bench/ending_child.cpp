#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "figures.h"
#include "sync_preparation.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace kestrama::bench {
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

// The user, who clicks "&Ende" once the copy has put kClickAfterBytes into the target. Like
// a real click, it waits in the queue until the window next processes events.
class ImpatientUser {
public:
    ImpatientUser(QPushButton* endButton, std::string target)
        : endButton_(endButton), target_(std::move(target)), thread_([this] { watch(); }) {}
    ~ImpatientUser() { stopWatching(); }
    ImpatientUser(const ImpatientUser&) = delete;
    ImpatientUser& operator=(const ImpatientUser&) = delete;

    void stopWatching() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // 0 while it has not clicked.
    std::int64_t clickedAt() const { return clickedAt_; }

private:
    void watch() {
        for (; !stop_; std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
            if (bytesIn(target_) < kClickAfterBytes) continue;
            clickedAt_ = nowNs();
            QMetaObject::invokeMethod(endButton_, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
    }

    QPushButton* endButton_;
    const std::string target_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> clickedAt_{0};
    std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace

int endingChild(const std::string& dir) {
    WindowSession session;
    const std::string target = dir + "/target";
    prepareCopyToRight(session, dir + "/source", target);
    const int boxes = session.boxCount();
    ImpatientUser user(session.button(Form1::BtnIndex::End), target);
    QPushButton* synchronise = session.button(Form1::BtnIndex::Synchronise);
    std::int64_t runEndedAt = 0;
    QTimer::singleShot(0, synchronise, [&] {
        synchronise->click();
        runEndedAt = nowNs();
        user.stopWatching();
        if (user.clickedAt() == 0) QCoreApplication::quit();  // nothing else would end it
    });
    QApplication::exec();

    if (user.clickedAt() == 0 || user.clickedAt() > runEndedAt) {
        std::printf("the copy was over before the click\n");
        return 3;
    }
    // A box would keep a real user waiting; the scripted one answers at once.
    if (session.boxCount() != boxes) {
        std::printf("the program asked after the click: %s\n",
                    session.lastBoxText().toLocal8Bit().constData());
        return 3;
    }
    if (std::getenv("KESTRAMA_BENCH_DEBUG"))
        std::fprintf(stderr, "  from the click to the run's end %.3f s\n",
                     double(runEndedAt - user.clickedAt()) / 1e9);
    std::printf("%lld\n", static_cast<long long>(user.clickedAt()));
    return 0;
}

}  // namespace kestrama::bench
