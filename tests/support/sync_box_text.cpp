/*
 * Builds the expected error box text from fixed German lines joined by carriage returns, with the
 * detail in the middle and an optional reason line after it.
 */
#include "support/sync_box_text.h"

#include <QChar>

namespace kestrama::testing {

namespace {
const QString kCr(QChar(13));
}

QString copyDetail(const QString& from, const QString& to) {
    return "Die Datei '" + from + "'" + kCr + "konnte nicht nach '" + to + "'" + kCr +
           "kopiert werden.";
}

QString deleteDetail(const QString& path) {
    return "Die Datei '" + path + "'" + kCr + "konnte nicht gelöscht werden.";
}

QString syncBoxText(const QString& detail, const QStringList& reasons) {
    // An empty list adds no Grund line at all, and several reasons are joined by single spaces.
    const QString reasonLine = reasons.isEmpty() ? QString() : kCr + "Grund: " + reasons.join(' ');
    return "Abgleichsfehler:" + kCr + kCr + detail + reasonLine + kCr + kCr +
           "Bitte quittieren oder abbrechen";
}

QString syncBoxText(const QString& detail, const QString& reason) {
    // An empty reason counts as none.
    return syncBoxText(detail, reason.isEmpty() ? QStringList() : QStringList{reason});
}

}  // namespace kestrama::testing
