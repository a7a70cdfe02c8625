#pragma once

namespace kestrama {

// The six columns of the comparison list, 0-based (the window shows them as columns 1 to 6).
// A header click, the sort and the cells all name a column by this; only the view turns its
// header section into one.
enum class ListColumn {
    LeftName = 0,    // left relative path; empty when the file exists only on the right
    Marker = 1,      // relation or action marker
    RightName = 2,   // right relative path; empty when the file exists only on the left
    Spare = 3,       // always empty; exists so the header reaches past the visible width
    LeftStamp = 4,   // left modification time "yyyy.mm.dd hh:mm:ss"
    RightStamp = 5,  // right modification time, same form
};
inline constexpr int kListColumnCount = 6;

// Every column, in order.
inline constexpr ListColumn kListColumns[kListColumnCount] = {
    ListColumn::LeftName, ListColumn::Marker,    ListColumn::RightName,
    ListColumn::Spare,    ListColumn::LeftStamp, ListColumn::RightStamp};

}  // namespace kestrama
