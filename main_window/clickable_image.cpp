/*
 * Emits clicked only when a left-button press is released inside the picture.
 */
#include "main_window/clickable_image.h"

#include <QMouseEvent>

namespace kestrama {

void ClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace kestrama
