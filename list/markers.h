#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <iterator>
#include <optional>

namespace kestrama {

// What the synchronisation does with a row, chosen by its marker.
enum class RowAction {
    None,         // leave both files alone
    CopyToRight,  // the left file replaces or becomes the right one
    CopyToLeft,   // the right file replaces or becomes the left one
    DeleteRight,  // delete the right file
    DeleteLeft,   // delete the left file
    DeleteBoth,   // delete the left file, then the right one
};

// Every marker the marker column of the comparison list holds. The comparison writes its
// verdict there and the row menu the user's choice; the synchronisation reads it back and
// acts on it. The age comparison's proposals are the very markers the synchronisation
// copies by. The marker travels as this value; its text is made only where it is shown or
// exported, so that no text is ever read back as an action.
enum class Marker : quint8 {
    Empty,        // ""       not compared yet (a drop clears the column)
    Same,         // "="      binary: same length and contents; age: same minute
    Different,    // "<>"     binary: same length, different contents
    LeftShorter,  // "<"      binary: the left file is shorter
    LeftLonger,   // ">"      binary: the left file is longer
    Orphan,       // "?"      binary: a file on one side only
    OnlyLeft,     // "? -->"  age: a file on the left only
    OnlyRight,    // "? <--"  age: a file on the right only
    Unreadable,   // "!"      binary: a file could not be measured or read completely
    CopyToRight,  // "-->"    age: the left file is newer; menu: copy to the right
    CopyToLeft,   // "<--"    age: the right file is newer; menu: copy to the left
    DeleteRight,  // "X->"    menu: delete on the right
    DeleteLeft,   // "<-X"    menu: delete on the left
    DeleteBoth,   // "XX"     menu: delete on both sides
    Skip,         // "]["     menu: leave the row alone
};

// Who writes a marker into the list.
enum WrittenBy : quint8 {
    ByDrop = 1,
    ByBinaryComparison = 2,
    ByAgeComparison = 4,
    ByRowMenu = 8,
};

struct MarkerEntry {
    Marker marker;
    const char16_t* text;
    quint8 writtenBy;  // WrittenBy flags
    RowAction action;  // what the synchronisation does with the row
};

// The table itself, indexed by Marker.
inline constexpr MarkerEntry kMarkers[] = {
    {Marker::Empty, u"", ByDrop, RowAction::None},
    {Marker::Same, u"=", ByBinaryComparison | ByAgeComparison, RowAction::None},
    {Marker::Different, u"<>", ByBinaryComparison, RowAction::None},
    {Marker::LeftShorter, u"<", ByBinaryComparison, RowAction::None},
    {Marker::LeftLonger, u">", ByBinaryComparison, RowAction::None},
    {Marker::Orphan, u"?", ByBinaryComparison, RowAction::None},
    {Marker::OnlyLeft, u"? -->", ByAgeComparison, RowAction::None},
    {Marker::OnlyRight, u"? <--", ByAgeComparison, RowAction::None},
    {Marker::Unreadable, u"!", ByBinaryComparison, RowAction::None},
    {Marker::CopyToRight, u"-->", ByAgeComparison | ByRowMenu, RowAction::CopyToRight},
    {Marker::CopyToLeft, u"<--", ByAgeComparison | ByRowMenu, RowAction::CopyToLeft},
    {Marker::DeleteRight, u"X->", ByRowMenu, RowAction::DeleteRight},
    {Marker::DeleteLeft, u"<-X", ByRowMenu, RowAction::DeleteLeft},
    {Marker::DeleteBoth, u"XX", ByRowMenu, RowAction::DeleteBoth},
    {Marker::Skip, u"][", ByRowMenu, RowAction::None},
};

inline constexpr std::size_t kMarkerCount = std::size(kMarkers);

// The text of a marker (shared, not copied per call).
const QString& markerText(Marker marker);

// What the synchronisation does with a row of this marker.
constexpr RowAction actionOf(Marker marker) {
    return kMarkers[std::size_t(marker)].action;
}

// The marker whose text this is, compared exactly, character for character; none for any
// other text. Only the list's generic cell edge (a text written into the marker column)
// asks this: a run never turns a text back into a marker.
std::optional<Marker> markerOfText(QStringView text);

}  // namespace kestrama
