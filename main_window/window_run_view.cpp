/*
 * Forwards the run's view calls to widgets of the main window that it only references, so those
 * widgets must outlive it.
 */
#include "main_window/window_run_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "main_window/status_bar.h"

namespace kestrama {

WindowRunView::WindowRunView(QWidget& window, StatusBar& status, QProgressBar& progress,
                             QPushButton& compareButton)
    : window_(window), status_(status), progress_(progress), compareButton_(compareButton) {}

void WindowRunView::setPanelText(int panel, const QString& text) {
    status_.panel(panel)->setText(text);
}

void WindowRunView::setCompareButtonEnabled(bool enabled) {
    compareButton_.setEnabled(enabled);
}

// The fraction is cut off, not rounded: 99.9 shows as 99.
void WindowRunView::setProgress(double percent) {
    // The bar repaints only when its whole-number value changes.
    progress_.setValue(int(percent));
}

// Unsetting gives the window back its inherited cursor rather than a saved one.
void WindowRunView::setWaitCursor(bool waiting) {
    if (waiting)
        window_.setCursor(Qt::WaitCursor);
    else
        window_.unsetCursor();
}

}  // namespace kestrama
