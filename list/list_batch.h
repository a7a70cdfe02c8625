#pragma once

#include <chrono>

#include "list/comparison_list.h"
#include "platform/coarse_clock.h"

namespace kestrama {

// Holds a run's changes to the list back from the views between publications, on every
// way out. A publication of removed rows makes the view lay itself out and repaint all it
// shows (wherever the rows were), half a millisecond: every 50 ms that was 3 % of a
// synchronisation of small files. So a run publishes at its yields once kEvery has passed;
// the progress bar moves meanwhile. The coarse clock keeps the check cheap.
class ListBatch {
public:
    static constexpr std::chrono::milliseconds kEvery{200};

    explicit ListBatch(ComparisonList& list) : list_(list), lastPublished_(coarseNow()) {
        list_.beginBatch();
    }
    ~ListBatch() { list_.endBatch(); }
    ListBatch(const ListBatch&) = delete;
    ListBatch& operator=(const ListBatch&) = delete;

    void publishWhenDue() {
        const std::chrono::nanoseconds now = coarseNow();
        if (now - lastPublished_ < kEvery) return;
        list_.publishChanges();
        lastPublished_ = now;
    }

private:
    ComparisonList& list_;
    std::chrono::nanoseconds lastPublished_;
};

}  // namespace kestrama
