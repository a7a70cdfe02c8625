/*
 * Gives the Qt event loop one turn, processing its pending events.
 */
#include "platform/qt_ui_yield.h"

#include <QCoreApplication>

namespace kestrama {

void QtUiYield::processPendingEvents() { QCoreApplication::processEvents(); }

}  // namespace kestrama
