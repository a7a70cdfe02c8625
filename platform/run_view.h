#pragma once

#include <QString>

#include "run/compare_mode.h"

namespace kestrama {

// What a long run may see and change of the main window: the status panels, the progress
// bar, the compare button, the cursor, and the values of the settings it reads.
// The main window implements it; the runs never touch a widget.
class RunView {
public:
    virtual ~RunView() = default;

    // Sets the raw text of status panel 1 or 2 (no prefix added here).
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual void setCompareButtonEnabled(bool enabled) = 0;
    // Percent from 0 to 100; the bar shows the whole-number part.
    virtual void setProgress(double percent) = 0;
    virtual void setWaitCursor(bool waiting) = 0;

    virtual QString filterText() const = 0;
    // Check box values: 0 unchecked, 1 checked, 2 grey.
    virtual int speedCheckValue() const = 0;
    virtual int immediateStartCheckValue() const = 0;
    virtual CompareMode selectedCompareMode() const = 0;
};

}  // namespace kestrama
