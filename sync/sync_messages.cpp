/*
 * Builds the German texts of the synchronisation's error boxes: the detail of a failed copy or
 * delete, which syncErrorBox wraps with an optional reason into an Abort/Retry/Ignore box, and the
 * notice that the final flush failed. Every line break in these texts is a carriage return (kCr),
 * and each path is passed through displayName before it is shown.
 */
#include "sync/sync_messages.h"

#include "platform/native_path.h"

namespace kestrama {

namespace {
// Character 13, the only line break used in every text built here.
const QChar kCr(13);
}

QString copyFailureText(const QByteArray& sourcePath, const QByteArray& targetPath) {
    return QStringLiteral("Die Datei '") + displayName(sourcePath) + QLatin1Char('\'') + kCr +
           QStringLiteral("konnte nicht nach '") + displayName(targetPath) + QLatin1Char('\'') +
           kCr + QStringLiteral("kopiert werden.");
}

QString deleteFailureText(const QByteArray& path) {
    return QStringLiteral("Die Datei '") + displayName(path) + QLatin1Char('\'') + kCr +
           QStringLiteral("konnte nicht gelöscht werden.");
}

MessageRequest syncErrorBox(const QString& detail, const QString& reason) {
    // An empty reason adds no line at all, so the detail is followed directly by the blank line
    // before the closing request.
    const QString reasonLine =
        reason.isEmpty() ? QString() : kCr + QStringLiteral("Grund: ") + reason;
    return productBox(QStringLiteral("Abgleichsfehler:") + kCr + kCr + detail + reasonLine + kCr +
                          kCr + QStringLiteral("Bitte quittieren oder abbrechen"),
                      MessageIcon::Critical, MessageButtons::AbortRetryIgnore, 1 /* Retry */);
}

MessageRequest flushFailedBox(const QByteArray& folder) {
    const QString where = folder.isEmpty() ? QString()
                                           : kCr + QStringLiteral("Betroffen ist der Ordner '") +
                                                 displayName(folder) + QLatin1Char('\'');
    return productBox(
        QStringLiteral("Beim abschließenden Schreiben auf den Datenträger ist ein "
                       "Fehler aufgetreten.") +
            kCr + QStringLiteral("Die Daten wurden möglicherweise nicht vollständig geschrieben.") +
            where,
        MessageIcon::Critical);
}

}  // namespace kestrama
