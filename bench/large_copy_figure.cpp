/*
 * Makes a 1 GiB file in a scratch folder below largeFiles, times copying it by synchronisation
 * against `cp`, and reports the ratio and the longest gap between yields.
 */
#include "figures.h"
#include "file_copy_runs.h"
#include "synthetic_trees.h"

namespace kestrama::bench {

void largeCopyFigures(Report& report, const BenchSetup& setup) {
    FileCopyRuns runs;
    {
        const ScratchFolder scratch(setup.largeFiles());
        makeDirectories(scratch.path() + "/source");
        // 1LL << 30 is 1073741824 bytes, 1 GiB.
        makeLargeFile(scratch.path() + "/source/daten.bin", 1LL << 30, 8);
        runs = measureFileCopy(setup, scratch.path(), "daten.bin");
    }
    // A limit of 1.0 means the synchronisation must be no slower than `cp`.
    report.ratio("synchronisation copying one 1 GiB file", runs.program, "cp and sync -f", runs.cp,
                 1.0, runs.longestGapMs);
    report.yieldGap("synchronisation copying one 1 GiB file", runs.longestGapMs, kMaxGapMs);
}

}  // namespace kestrama::bench
