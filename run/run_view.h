#pragma once

#include <QString>

namespace kestrama {

// What a long run shows in the main window: the status panels, the progress bar, the
// compare button, the cursor. The window implements it; the runs never touch a widget, and
// what they read of its settings they are given (RunSettings).
class RunView {
public:
    virtual ~RunView() = default;

    // Sets the raw text of status panel 1 or 2 (no prefix added here).
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual void setCompareButtonEnabled(bool enabled) = 0;
    // Percent from 0 to 100; the bar shows the whole-number part.
    virtual void setProgress(double percent) = 0;
    virtual void setWaitCursor(bool waiting) = 0;
};

}  // namespace kestrama
