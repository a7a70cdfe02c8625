#include "sync/failure_reason.h"

#include "platform/error_reason.h"

namespace kestrama {

QString failureReason(const FileResult& failure) {
    switch (failure.cause) {
        case FailureCause::ChangedSinceRead:
            return QStringLiteral("Die Datei wurde seit dem Einlesen verändert.");
        case FailureCause::RootReplaced:
            return QStringLiteral("Der Ordner ist nicht mehr der, der abgelegt wurde.");
        case FailureCause::SameEntry:
            return QStringLiteral("Beide Seiten sind dieselbe Datei.");
        case FailureCause::Abandoned:
            return {};  // the program is ending: no box
        case FailureCause::System:
            return errorReason(failure.code);
    }
    return {};
}

QString leftoverPlaceholderReason(const FileResult&) {
    return QStringLiteral(
        "Die leere Datei, die für die Kopie angelegt wurde, konnte nicht "
        "wieder entfernt werden.");
}

}  // namespace kestrama
