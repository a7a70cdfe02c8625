/*
 * Opens a URL with the desktop's default handler; a failure is not reported.
 */
#include "platform/qt/qt_desktop_shell.h"

#include <QDesktopServices>

namespace kestrama {

void QtDesktopShell::open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

}  // namespace kestrama
