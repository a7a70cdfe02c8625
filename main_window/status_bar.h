#pragma once

#include <QWidget>

class QLabel;

namespace kestrama {

// The status bar: panel 1 (the file count) with a fixed width, panel 2 (status and hints)
// stretching to the bar's right edge.
class StatusBar final : public QWidget {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);
    // Panels are numbered 1 and 2.
    QLabel* panel(int number) const;

private:
    QLabel* panels_[2];
};

}  // namespace kestrama
