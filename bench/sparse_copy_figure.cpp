/*
 * Makes a sparse 1 GiB file holding 64 MiB of data in a scratch folder below setup.largeFiles()
 * and records how much space it takes. measureFileCopy then times the synchronisation's copy of it
 * against cp, and the report gives the time ratio and the space each copy takes.
 */
#include "figures.h"
#include "file_copy_runs.h"
#include "synthetic_trees.h"

namespace kestrama::bench {

void sparseCopyFigures(Report& report, const BenchSetup& setup) {
    FileCopyRuns runs;
    std::int64_t sourceAllocated = 0;
    {
        // The scratch folder and its source go when this block ends, before the report. Only the
        // runs and the source's allocation outlive it.
        const ScratchFolder scratch(setup.largeFiles());
        const std::string source = scratch.path() + "/source/lueckenhaft.bin";
        makeDirectories(scratch.path() + "/source");
        makeSparseFile(source, 1LL << 30, 64LL << 20, 9);
        sourceAllocated = allocatedBytes(source);
        runs = measureFileCopy(setup, scratch.path(), "lueckenhaft.bin");
    }
    const std::string name = "sparse 1 GiB file holding 64 MiB of data, copied";
    report.ratio(name + " by the synchronisation", runs.program, "cp and sync -f", runs.cp, 1.0,
                 runs.longestGapMs);
    report.allocated(name, runs.programAllocated, sourceAllocated,
                     "cp's copy: " + std::to_string(runs.cpAllocated >> 20) + " MiB");
}

}  // namespace kestrama::bench
