#include "sync/sync_messages.h"

#include "platform/native_path.h"

namespace kestrama {

namespace {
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
    MessageRequest box;
    const QString reasonLine =
        reason.isEmpty() ? QString() : kCr + QStringLiteral("Grund: ") + reason;
    box.text = QStringLiteral("Abgleichsfehler:") + kCr + kCr + detail + reasonLine + kCr + kCr +
               QStringLiteral("Bitte quittieren oder abbrechen");
    box.buttons = MessageButtons::AbortRetryIgnore;
    box.icon = MessageIcon::Critical;
    box.defaultButton = 1;  // Retry
    box.title = productName();
    return box;
}

MessageRequest flushFailedBox() {
    MessageRequest box;
    box.text = QStringLiteral(
                   "Beim abschließenden Schreiben auf den Datenträger ist ein Fehler "
                   "aufgetreten.") +
               kCr +
               QStringLiteral("Die Daten wurden möglicherweise nicht vollständig geschrieben.");
    box.buttons = MessageButtons::Ok;
    box.icon = MessageIcon::Critical;
    box.title = productName();
    return box;
}

}  // namespace kestrama
