#pragma once

#include "run/run_view.h"

class QProgressBar;
class QPushButton;
class QWidget;

namespace kestrama {

class StatusBar;

// The main window as the runs see it: its status panels, progress bar, compare button and
// cursor.
class WindowRunView final : public RunView {
public:
    WindowRunView(QWidget& window, StatusBar& status, QProgressBar& progress,
                  QPushButton& compareButton);

    void setPanelText(int panel, const QString& text) override;
    void setCompareButtonEnabled(bool enabled) override;
    void setProgress(double percent) override;
    void setWaitCursor(bool waiting) override;

private:
    QWidget& window_;
    StatusBar& status_;
    QProgressBar& progress_;
    QPushButton& compareButton_;
};

}  // namespace kestrama
