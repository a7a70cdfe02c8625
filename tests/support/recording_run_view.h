#pragma once

#include <QList>
#include <QString>
#include <array>

#include "platform/run_view.h"

namespace kestrama::testing {

// The main window as a run sees it, without a widget: records what the run shows and
// answers with the settings a test chose.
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
    QString filterText() const override { return filter; }
    int speedCheckValue() const override { return speedCheck; }
    int immediateStartCheckValue() const override { return immediateStart; }
    CompareMode selectedCompareMode() const override { return mode; }

    // The bar shows the whole-number part of the last value, 0 before any.
    int progressBarValue() const { return progress.isEmpty() ? 0 : int(progress.last()); }

    // What the run showed.
    std::array<QString, 3> panels;  // by panel number 1 and 2
    bool compareButtonEnabled = true;
    QList<bool> compareButtonStates;
    QList<double> progress;
    bool waitCursor = false;
    QList<bool> cursorStates;

    // What the run reads.
    QString filter;
    int speedCheck = 0;
    int immediateStart = 0;
    CompareMode mode = CompareMode::Binary;
};

}  // namespace kestrama::testing
