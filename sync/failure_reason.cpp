/*
 * Turns a failed FileResult into the German text for the error box's cause line. The run's own
 * refusals are chosen by their cause; a system error is first checked for two EINVAL cases, told
 * apart by the failed path, and otherwise named by its error code through errorReason. An
 * abandoned operation yields empty text, so the box shows no cause line.
 */
#include "sync/failure_reason.h"

#include <cerrno>

#include "platform/native_path.h"
#include "run/error_reason.h"

namespace kestrama {

namespace {

// The file layer refuses a path without a file or without a root before the system sees
// it; those cases have words of their own.
QString systemReason(const FileResult& failure) {
    if (failure.code == EINVAL && failure.path.isEmpty())
        return QStringLiteral("Auf dieser Seite der Zeile gibt es keine Datei.");
    // Checked after the empty case, so only a non-empty path that does not start with '/' lands
    // here and counts as a side without a stored folder.
    if (failure.code == EINVAL && !failure.path.startsWith('/'))
        return QStringLiteral("Für diese Seite wurde noch kein Ordner abgelegt.");
    // Every other system error, an EINVAL on an absolute path included, is named by its code
    // alone.
    return errorReason(failure.code);
}

}  // namespace

QString failureReason(const FileResult& failure) {
    switch (failure.cause) {
        case FailureCause::ChangedSinceRead:
            return QStringLiteral("Die Datei wurde seit dem Einlesen verändert.");
        case FailureCause::RootReplaced:
            return QStringLiteral("Der Ordner ist nicht mehr der, der abgelegt wurde.");
        case FailureCause::SameEntry:
            return QStringLiteral("Beide Seiten sind dieselbe Datei.");
        case FailureCause::OtherSideUnknown:
            return QStringLiteral(
                "Die Datei auf der anderen Seite konnte nicht geprüft werden; sie könnte die "
                "einzige Kopie sein.");
        case FailureCause::FolderMoved:
            return QStringLiteral("Der Ordner wurde während des Abgleichs verschoben.");
        case FailureCause::Abandoned:
            return {};  // the program is ending: no box
        case FailureCause::NoSafeRename:
            return QStringLiteral(
                "Das Dateisystem kann der Datei ihren Namen nicht geben, ohne womöglich eine "
                "andere Datei zu ersetzen.");
        // For this cause and MovedAside, failure.path holds the hidden name, which is shown
        // through displayName.
        case FailureCause::OldNameStayed:
            return QStringLiteral(
                       "Die Datei liegt zusätzlich unter dem versteckten Namen '%1', der sich "
                       "nicht entfernen ließ.")
                .arg(displayName(failure.path));
        case FailureCause::MovedAside:
            return QStringLiteral(
                       "Eine Datei, die inzwischen am Ziel stand, liegt jetzt unter dem "
                       "versteckten Namen '%1'.")
                .arg(displayName(failure.path));
        case FailureCause::System:
            return systemReason(failure);
    }
    // Reached only for a cause value outside the enumerators: empty text, so no cause line.
    return {};
}

// The removal's result goes unused: the text is the same whatever the error was.
QString leftoverPlaceholderReason(const FileResult&) {
    return QStringLiteral(
        "Die leere Datei, die für die Kopie angelegt wurde, konnte nicht "
        "wieder entfernt werden.");
}

}  // namespace kestrama
