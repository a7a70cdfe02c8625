#pragma once

#include <QString>

namespace kestrama {

struct RunContext;
struct ScanResult;

// Turns the files of a scan into rows. prefixLength is the length of the scanned root with
// its trailing '/'; filter the text a full path must contain (without regard to letter case)
// to be taken. Both move the progress from 50 to 100 and yield after every 64th path; both
// return false when a yield reported that the program is ending.

// A left drop: one new row per path, appended to the (emptied) list.
bool fillLeft(RunContext& ctx, const ScanResult& scan, int prefixLength, const QString& filter);
// A right drop: each path merges into the row of the same relative path, or gets a new one.
bool mergeRight(RunContext& ctx, const ScanResult& scan, int prefixLength, const QString& filter);

}  // namespace kestrama
