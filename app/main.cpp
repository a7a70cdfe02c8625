#include <QApplication>

#include "main_window/form1.h"
#include "platform/german_translation.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrama"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(KESTRAMA_VERSION_MAJOR)
                                            .arg(KESTRAMA_VERSION_MINOR)
                                            .arg(KESTRAMA_VERSION_PATCH));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrama"));
    kestrama::installGermanTranslation(app);

    Form1 window;
    window.show();
    return QApplication::exec();
}
