#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kestrama {

// Keeps up to `inFlight` requests to the file system running at once, on threads of its
// own, and hands their results back in the order they were asked for: on a network share
// each request is a round trip, and many of them waiting together cost about one. With
// inFlight 1 (a local disk) nothing runs beside the caller: a request runs when its result
// is taken, as if it had been made right there.
//
// A request is told which worker runs it (0 to inFlight - 1): no two requests running at
// once have the same, so each worker's own reader or file layer needs no lock.
//
// A request may name a group (the folder it changes): a worker starts the oldest of the
// waiting requests whose group has the fewest running. The server takes the changes to one
// folder one at a time, so requests spread over many folders wait together where those of
// one folder would queue.
//
// A request may wait for every request asked before it (one that destroys something must
// not run ahead of a row whose outcome is still open): it starts only once all of them have
// their results, while requests asked after it may start meanwhile.
//
// A result for which `holdsLater` is true (a failure the caller must ask about) holds back
// every request asked after it: none of them starts until the caller has taken that result
// and comes back for the next.
template <typename Result>
class OrderedRequests {
public:
    using Request = std::function<Result(int worker)>;

    // `window`: how many results may be asked for and not yet taken (see hasRoom); 0 is
    // twice inFlight.
    explicit OrderedRequests(int inFlight, std::size_t window = 0,
                             std::function<bool(const Result&)> holdsLater = {})
        : inFlight_(inFlight < 1 ? 1 : inFlight),
          window_(window ? window : std::size_t(inFlight_) * 2),
          holdsLater_(std::move(holdsLater)) {}
    ~OrderedRequests() { stop(); }
    OrderedRequests(const OrderedRequests&) = delete;
    OrderedRequests& operator=(const OrderedRequests&) = delete;

    int inFlight() const { return inFlight_; }
    // Requests asked for whose results have not been taken yet.
    std::size_t outstanding() const {
        const std::lock_guard lock(mutex_);
        return order_.size();
    }
    // Whether asking for another one keeps the number of untaken results within the window,
    // the results being memory the caller has not used yet.
    bool hasRoom() const { return outstanding() < window_; }

    void ask(Request request, std::size_t group = 0, bool afterEarlier = false) {
        auto slot = std::make_shared<Slot>();
        slot->request = std::move(request);
        slot->group = group;
        slot->afterEarlier = afterEarlier;
        const std::lock_guard lock(mutex_);
        slot->number = asked_++;
        order_.push_back(slot);
        if (inFlight_ == 1) return;
        waiting_.push_back(slot);
        if (workers_.size() < std::size_t(inFlight_) && waiting_.size() > std::size_t(idle_))
            startWorker();
        wake_.notify_one();
    }

    // Whether the oldest result can be taken without waiting.
    bool nextReady() const {
        const std::lock_guard lock(mutex_);
        return nextDone();
    }
    // Waits at most `timeout` for the oldest result; true when it can be taken.
    template <typename Duration>
    bool waitForNext(Duration timeout) {
        std::unique_lock lock(mutex_);
        releaseAnswered();
        return done_.wait_for(lock, timeout, [this] { return nextDone(); });
    }
    // The oldest result; while it is not there, whileWaiting is called every few
    // milliseconds (the window's turns). Empty when whileWaiting returns false: the caller
    // stops, and the result stays to be taken or dropped.
    std::optional<Result> takeNextWhileWaiting(const std::function<bool()>& whileWaiting) {
        while (!waitForNext(std::chrono::milliseconds(10)))
            if (!whileWaiting()) return std::nullopt;
        return takeNext();
    }

    // The oldest result, waiting for it if it is still running (with inFlight 1: running it
    // now). There must be one.
    Result takeNext() {
        std::shared_ptr<Slot> slot;
        {
            std::unique_lock lock(mutex_);
            releaseAnswered();
            slot = order_.front();
            order_.pop_front();
            if (inFlight_ > 1) {
                done_.wait(lock, [&slot] { return slot->result.has_value() || slot->failure; });
            }
        }
        if (inFlight_ == 1) return slot->request(0);
        if (slot->failure) std::rethrow_exception(slot->failure);
        return std::move(*slot->result);
    }

    // Drops every request that has not started; the results of those running can still be
    // taken (with inFlight 1, every request is dropped: none has started).
    void dropWaiting() {
        const std::lock_guard lock(mutex_);
        if (inFlight_ == 1) {
            order_.clear();
            return;
        }
        std::erase_if(order_, [](const std::shared_ptr<Slot>& slot) { return !slot->started; });
        waiting_.clear();
        holds_.clear();
    }

    // Drops every request that has not started and waits for those running; their results
    // are dropped too. Requests may be asked again afterwards.
    void stop() {
        std::vector<std::thread> workers;
        {
            const std::lock_guard lock(mutex_);
            waiting_.clear();
            order_.clear();
            holds_.clear();
            stopping_ = true;
            workers.swap(workers_);
            wake_.notify_all();
        }
        for (std::thread& worker : workers) worker.join();
        const std::lock_guard lock(mutex_);
        stopping_ = false;
        idle_ = 0;
    }

private:
    // With the lock held.
    bool nextDone() const {
        return !order_.empty() &&
               (inFlight_ == 1 || order_.front()->result.has_value() || order_.front()->failure);
    }

    struct Slot {
        Request request;
        std::size_t group = 0;
        bool afterEarlier = false;  // starts only once every request before it has ended
        std::uint64_t number = 0;   // in the order asked
        bool started = false;
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    // With the lock held: the caller is back for the oldest result, so every hold by a result
    // taken before it has been answered.
    void releaseAnswered() {
        if (order_.empty() || holds_.empty() || *holds_.begin() >= order_.front()->number) return;
        holds_.erase(holds_.begin(), holds_.lower_bound(order_.front()->number));
        wake_.notify_all();
    }

    // With the lock held: the oldest request that has no result yet.
    std::uint64_t oldestUnended() const {
        for (const std::shared_ptr<Slot>& slot : order_)
            if (!slot->result && !slot->failure) return slot->number;
        return std::numeric_limits<std::uint64_t>::max();
    }

    // With the lock held: the waiting request to start next, or end() when none may.
    auto nextToStart() {
        const std::uint64_t heldFrom =
            holds_.empty() ? std::numeric_limits<std::uint64_t>::max() : *holds_.begin();
        auto best = waiting_.end();
        int fewest = std::numeric_limits<int>::max();
        std::optional<std::uint64_t> oldest;
        for (auto slot = waiting_.begin(); slot != waiting_.end(); ++slot) {
            if ((*slot)->number > heldFrom) break;  // waiting are in the order asked
            if ((*slot)->afterEarlier) {
                if (!oldest) oldest = oldestUnended();
                if ((*slot)->number != *oldest) continue;
            }
            const auto found = running_.find((*slot)->group);
            const int running = found == running_.end() ? 0 : found->second;
            if (running < fewest) {
                best = slot;
                fewest = running;
                if (running == 0) break;
            }
        }
        return best;
    }

    void startWorker() {
        try {
            workers_.emplace_back([this, worker = int(workers_.size())] { work(worker); });
        } catch (const std::system_error&) {
            // No more threads: those running serve the rest; with none, the caller does.
            if (workers_.empty()) inFlight_ = 1;
        }
    }

    void work(int worker) {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            auto next = waiting_.end();
            wake_.wait(lock, [this, &next] {
                if (stopping_) return true;
                next = nextToStart();
                return next != waiting_.end();
            });
            --idle_;
            if (stopping_) return;
            const std::shared_ptr<Slot> slot = *next;
            waiting_.erase(next);
            slot->started = true;
            ++running_[slot->group];
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(slot->request(worker));
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (--running_[slot->group] == 0) running_.erase(slot->group);
            if (result && holdsLater_ && holdsLater_(*result)) holds_.insert(slot->number);
            slot->result = std::move(result);
            slot->failure = failure;
            done_.notify_all();
            wake_.notify_all();  // a group with one fewer running may let another start
        }
    }

    int inFlight_;
    std::size_t window_;
    std::function<bool(const Result&)> holdsLater_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Slot>> order_;       // every untaken request, oldest first
    std::deque<std::shared_ptr<Slot>> waiting_;     // those no worker has started
    std::unordered_map<std::size_t, int> running_;  // requests running, by group
    std::set<std::uint64_t> holds_;                 // results holding back those after them
    std::uint64_t asked_ = 0;
    std::vector<std::thread> workers_;
    int idle_ = 0;
    bool stopping_ = false;
};

}  // namespace kestrama
