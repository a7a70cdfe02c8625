#pragma once

#include <QString>

#include "run/compare_mode.h"

namespace kestrama {

// What the runs work by of the window's settings, taken as a run starts, so that no run
// reads a control. Check box values: 0 unchecked, 1 checked, 2 grey.
struct RunSettings {
    QString filter;                          // FilterTB: the names a drop takes
    CompareMode mode = CompareMode::Binary;  // the selected CompModeOpt
    int immediateStart = 0;                  // SofortStartCheck: a drop starts the comparison
};

// SpeedCheck, the one setting a run reads during its course: the window keeps it current as
// the box changes, and the pacer reads it at each turn, so that a change made during a turn
// counts from the next.
struct SpeedSetting {
    int checkValue = 0;
    // Whether the runs give the window its turns: only while the box is unchecked.
    bool givesTurns() const { return checkValue == 0; }
};

}  // namespace kestrama
