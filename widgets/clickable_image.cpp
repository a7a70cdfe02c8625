/*
 * Shows a link cursor whose hot spot is at (6, 1) of its picture, and reports clicks with the left
 * button.
 */
#include "widgets/clickable_image.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>

namespace kestrama {

ClickableImage::ClickableImage(QWidget* parent) : QLabel(parent) {
    setCursor(QCursor(QPixmap(QStringLiteral(":/kestrama/link_cursor.png")), 6, 1));
}

void ClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    // Checked on release, so a press dragged off the label is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace kestrama
