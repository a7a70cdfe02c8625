#pragma once

#include <QList>
#include <QString>
#include <array>

#include "run/run_view.h"

namespace kestrama::testing {

// The main window as a run sees it, without a widget: records what the run shows.
class RecordingRunView final : public RunView {
public:
    void setPanelText(int panel, const QString& text) override {
        panels.at(std::size_t(panel)) = text;
    }
    void setCompareButtonEnabled(bool enabled) override {
        compareButtonEnabled = enabled;
        compareButtonStates << enabled;
    }
    void setProgress(double percent) override { progress << percent; }
    void setWaitCursor(bool waiting) override {
        waitCursor = waiting;
        cursorStates << waiting;
    }

    // The bar shows the whole-number part of the last value, 0 before any.
    int progressBarValue() const { return progress.isEmpty() ? 0 : int(progress.last()); }

    // What the run showed.
    std::array<QString, 3> panels;  // by panel number 1 and 2
    bool compareButtonEnabled = true;
    QList<bool> compareButtonStates;
    QList<double> progress;
    bool waitCursor = false;
    QList<bool> cursorStates;
};

}  // namespace kestrama::testing
