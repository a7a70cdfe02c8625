#include "platform/qt/qt_ui_yield.h"

#include <QCoreApplication>

namespace kestrama {

void QtUiYield::takeTurn() {
    QCoreApplication::processEvents();
    // Counted from its end: a long turn (a box, the row menu) gives the run its full time.
    ticker_.turnTaken();
}

}  // namespace kestrama
