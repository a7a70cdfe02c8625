#pragma once

#include <QLabel>

namespace kestrama {

// A picture that is a link: it shows the program's own link cursor and reports a click
// with the left button.
class ClickableImage final : public QLabel {
    Q_OBJECT

public:
    explicit ClickableImage(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace kestrama
