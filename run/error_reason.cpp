/*
 * Maps an errno value to a German sentence by a linear search through a fixed table; 0 yields an
 * empty string, and any value not in the table yields a generic text with its number.
 */
#include "run/error_reason.h"

#include <cerrno>

namespace kestrama {
namespace {

// One table entry: an errno code and its UTF-8 text.
struct Reason {
    int code;
    const char* text;
};

// The causes people meet when copying onto sticks, network folders and full disks.
constexpr Reason kReasons[] = {
    {ENOSPC, "Der Datenträger ist voll."},
    {EDQUOT, "Der Datenträger ist voll: Das Speicherkontingent ist erschöpft."},
    {EFBIG, "Die Datei ist zu groß für diesen Datenträger."},
    {EACCES, "Keine Berechtigung für diese Datei oder diesen Ordner."},
    {EPERM, "Keine Berechtigung: Der Vorgang ist nicht erlaubt."},
    {EROFS, "Der Datenträger ist schreibgeschützt."},
    {ENOENT, "Die Datei oder der Ordner ist nicht vorhanden."},
    {ENAMETOOLONG, "Der Name ist zu lang."},
    {EIO, "Ein-/Ausgabefehler: Der Datenträger konnte nicht gelesen oder beschrieben werden."},
    {EISDIR, "Dort steht ein Ordner im Weg."},
    {ENOTDIR, "Ein Teil des Pfads ist kein Ordner, sondern eine Datei."},
    {EEXIST, "Dort steht bereits eine Datei oder ein Ordner gleichen Namens."},
    {ETXTBSY, "Die Datei wird gerade benutzt."},
    {EBUSY, "Die Datei oder der Datenträger wird gerade benutzt."},
    // O_NOFOLLOW gives ELOOP too: the walk refuses to pass through a link.
    {ELOOP, "Der Pfad führt über eine symbolische Verknüpfung oder über zu viele davon."},
    {EINVAL, "Der Name oder der Vorgang ist auf diesem Datenträger nicht zulässig."},
    {EOPNOTSUPP, "Der Vorgang wird von diesem Dateisystem nicht unterstützt."},
    {EXDEV, "Das Ziel liegt auf einem anderen Datenträger."},
    {ENODEV, "Der Datenträger ist nicht mehr verfügbar."},
    {ENXIO, "Der Datenträger ist nicht mehr verfügbar."},
    {ESTALE, "Die Verbindung zum Netzwerkordner ist veraltet."},
    {EMFILE, "Zu viele Dateien sind gleichzeitig geöffnet."},
    {ENFILE, "Zu viele Dateien sind gleichzeitig geöffnet."},
    {ENOMEM, "Nicht genug Arbeitsspeicher."},
};

}  // namespace

QString errorReason(int errnoValue) {
    // Zero means no error, so the caller gets an empty reason.
    if (errnoValue == 0) return {};
    // The first matching entry wins; ENODEV and ENXIO, like EMFILE and ENFILE, are separate
    // entries that share one text.
    for (const Reason& reason : kReasons)
        if (reason.code == errnoValue) return QString::fromUtf8(reason.text);
    // Example: an unlisted value such as 1234 gives "Systemfehler 1234.".
    return QStringLiteral("Systemfehler %1.").arg(errnoValue);
}

}  // namespace kestrama
