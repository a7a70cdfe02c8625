#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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
template <typename Result>
class OrderedRequests {
public:
    using Request = std::function<Result(int worker)>;

    explicit OrderedRequests(int inFlight) : inFlight_(inFlight < 1 ? 1 : inFlight) {}
    ~OrderedRequests() { stop(); }
    OrderedRequests(const OrderedRequests&) = delete;
    OrderedRequests& operator=(const OrderedRequests&) = delete;

    int inFlight() const { return inFlight_; }
    // Requests asked for whose results have not been taken yet.
    std::size_t outstanding() const {
        const std::lock_guard lock(mutex_);
        return order_.size();
    }
    // Whether asking for another one keeps the number of untaken results at the limit, the
    // results being memory the caller has not used yet.
    bool hasRoom() const { return outstanding() < std::size_t(inFlight_) * 2; }

    void ask(Request request) {
        auto slot = std::make_shared<Slot>();
        slot->request = std::move(request);
        const std::lock_guard lock(mutex_);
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
        // Workers start requests in the order asked, so those not started are the last.
        order_.resize(order_.size() - waiting_.size());
        waiting_.clear();
    }

    // Drops every request that has not started and waits for those running; their results
    // are dropped too. Requests may be asked again afterwards.
    void stop() {
        std::vector<std::thread> workers;
        {
            const std::lock_guard lock(mutex_);
            waiting_.clear();
            order_.clear();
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
        std::optional<Result> result;
        std::exception_ptr failure;
    };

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
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            --idle_;
            if (stopping_) return;
            const std::shared_ptr<Slot> slot = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(slot->request(worker));
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            slot->result = std::move(result);
            slot->failure = failure;
            done_.notify_all();
        }
    }

    int inFlight_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Slot>> order_;    // every untaken request, oldest first
    std::deque<std::shared_ptr<Slot>> waiting_;  // those no worker has started
    std::vector<std::thread> workers_;
    int idle_ = 0;
    bool stopping_ = false;
};

}  // namespace kestrama
