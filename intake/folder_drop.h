#pragma once

#include <QByteArray>
#include <QList>

#include "list/side.h"

namespace kestrama {

struct RunContext;

// What a drop did, for the window to decide what follows.
enum class DropOutcome {
    Ignored,     // another run was busy: nothing happened, silently
    Refused,     // a box told why; nothing changed
    Unfinished,  // the fill ended early: the program is ending, or the list is full
    TookLeft,    // the left tree: the list waits for the right one
    TookRight,   // the right tree, merged into the list
    NoFolder,    // the drop carried no location at all
};

// Whether the immediate comparison may follow the drop: only a folder taken as the left
// tree waits for the right one; any other finished drop (one without a folder too) may
// start it.
bool mayStartComparison(DropOutcome outcome);

// What a drop on one side of the list does (the window tells the side from where the drop
// landed and finds the local path of a network place): takes the one dropped folder as that
// side's tree and fills the list from it. The paths are local, in any form; the root is
// taken in its plain one.
DropOutcome takeDroppedFolder(RunContext& ctx, const QList<QByteArray>& paths, Side side);

}  // namespace kestrama
