/*
 * Lays out two sunken plain-text labels side by side with no margins; the first has a fixed width,
 * the second takes the rest.
 */
#include "main_window/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrama {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("SbarPanel%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setIndent(2);
        panels_[i] = label;
    }
    panels_[0]->setFixedWidth(96);
    // Ignored keeps a long text from widening the window; it is cut instead.
    panels_[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(panels_[0]);
    layout->addWidget(panels_[1], 1);
}

QLabel* StatusBar::panel(int number) const {
    // Any number other than 1 yields the second panel.
    return number == 1 ? panels_[0] : panels_[1];
}

}  // namespace kestrama
