#pragma once

namespace kestrama {

// Knows whether a long run (drop, comparison, synchronisation) is in progress, so that a
// second one cannot start during its yields, and carries the request to stop when the
// program ends.
class RunGuard {
public:
    bool isBusy() const { return busy_; }
    bool stopRequested() const { return stopRequested_; }
    // Asks the run in progress to stop after its current operation; stays set.
    void requestStop() { stopRequested_ = true; }

    // Marks a run as started for its lifetime; converts to false when another run is in
    // progress, in which case this one must not start.
    class Scope {
    public:
        explicit Scope(RunGuard& guard) : guard_(guard), owns_(!guard.busy_) {
            if (owns_) guard_.busy_ = true;
        }
        ~Scope() { release(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        explicit operator bool() const { return owns_; }
        // Ends the busy state early (a drop ends it before it may start a comparison).
        void release() {
            if (owns_) guard_.busy_ = false;
            owns_ = false;
        }

    private:
        RunGuard& guard_;
        bool owns_;
    };

private:
    bool busy_ = false;
    bool stopRequested_ = false;
};

}  // namespace kestrama
