#pragma once

#include <QString>
#include <QStringList>

namespace kestrama::testing {

// The synchronisation's error box as the user reads it, written out here rather than taken
// from the program, so that a changed text fails the tests.

// Causes the box names on its line "Grund: ".
inline const char* const kChangedReason = "Die Datei wurde seit dem Einlesen verändert.";
inline const char* const kSameFileReason = "Beide Seiten sind dieselbe Datei.";
inline const char* const kMissingReason = "Die Datei oder der Ordner ist nicht vorhanden.";
inline const char* const kNoPermissionReason =
    "Keine Berechtigung für diese Datei oder diesen Ordner.";
inline const char* const kLeftoverPlaceholderReason =
    "Die leere Datei, die für die Kopie angelegt wurde, konnte nicht wieder entfernt werden.";

// What failed, with full paths as the box shows them: a copy from `from` to `to`, a delete.
QString copyDetail(const QString& from, const QString& to);
QString deleteDetail(const QString& path);

// The whole text of the box: the detail, then the line "Grund: " with the causes (one after
// the other, as the box names them), where there are any.
QString syncBoxText(const QString& detail, const QStringList& reasons);
QString syncBoxText(const QString& detail, const QString& reason = {});

}  // namespace kestrama::testing
