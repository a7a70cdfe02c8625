#pragma once

#include <algorithm>
#include <limits>
#include <vector>

namespace kestrama {

// The rows a synchronisation has taken. A run takes rows from the last towards the first.
// From the moment a row is taken its action is under way or done: a marker changed then
// would not be what is carried out. A row the run kept (Ignore) is open again: its marker
// is what the next run carries out. Removing rows keeps both on the rows they name.
class TakenRows {
public:
    void takeFrom(int row) { takenFrom_ = std::min(takenFrom_, row); }
    void reopen(int row);
    void release();
    bool isTaken(int row) const;
    // The row at position is gone; the rows after it move up by one.
    void rowRemoved(int position);

private:
    static constexpr int kNoneTaken = std::numeric_limits<int>::max();

    int takenFrom_ = kNoneTaken;  // the first row a run has taken
    std::vector<int> reopened_;   // rows from there on that are open again, ascending
};

}  // namespace kestrama
