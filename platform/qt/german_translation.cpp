/*
 * Makes Qt's standard texts German: sets the default locale, then loads and installs Qt's base
 * translation.
 */
#include "platform/qt/german_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrama {

bool installGermanTranslation(QCoreApplication& app) {
    // Set first, so the locale stays German even when the load fails.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_de"), dir)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace kestrama
