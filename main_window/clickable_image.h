#pragma once

#include <QLabel>

namespace kestrama {

// A picture that reports a click with the left button.
class ClickableImage final : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace kestrama
