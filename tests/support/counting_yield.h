#pragma once

#include <QCoreApplication>
#include <functional>

#include "platform/ui_yield.h"

namespace kestrama::testing {

// Counts the turns a run gives the user interface, still processing events at each,
// and lets a test act during a chosen turn.
class CountingYield final : public UiYield {
public:
    void processPendingEvents() override {
        ++count;
        if (onYield) onYield(count);
        QCoreApplication::processEvents();
    }
    // Turns while the run waits, counted apart: a run's yield points stay countable however
    // long the disk takes.
    void whileWaiting() override {
        ++waits;
        if (onWait) onWait(waits);
        QCoreApplication::processEvents();
    }
    int count = 0;
    std::function<void(int)> onYield;
    int waits = 0;
    std::function<void(int)> onWait;
};

}  // namespace kestrama::testing
