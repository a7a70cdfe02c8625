#pragma once

#include <chrono>

#include "main_window/comparison_list.h"
#include "platform/coarse_clock.h"

namespace kestrama {

// Holds a run's changes to the list back from the views between publications, on every
// way out. Each publication makes the views lay themselves out or repaint, which costs
// more than a row's work, so a run publishes at its yields once kEvery has passed; the
// coarse clock keeps that check cheap for a run that yields every few rows.
class ListBatch {
public:
    static constexpr std::chrono::milliseconds kEvery{50};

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
