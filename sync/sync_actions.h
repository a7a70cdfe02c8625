#pragma once

#include <QString>

namespace kestrama {

// What the synchronisation does with a row, chosen by its marker.
enum class RowAction {
    None,         // any other marker ("][", "=", "", ...): leave both files alone
    CopyToRight,  // "-->": the left file replaces or becomes the right one
    CopyToLeft,   // "<--": the right file replaces or becomes the left one
    DeleteRight,  // "X->": delete the right file
    DeleteLeft,   // "<-X": delete the left file
    DeleteBoth,   // "XX": delete the left file, then the right one
};

// The action of a marker, compared exactly, character for character.
RowAction actionForMarker(const QString& marker);

// The marker that item `index` (1 to 10) of the row menu writes; empty for the separators,
// "&Abbrechen" and any other index.
QString markerForMenuItem(qint16 index);

}  // namespace kestrama
