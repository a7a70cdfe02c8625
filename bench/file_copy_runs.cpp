/*
 * Measures copying one file with `cp` and with the program's synchronisation, taking turns within
 * each run so both face the same machine state. Each run syncs and warms the source before each
 * timed copy, records each copy's time and the space it takes at the target, and checks that the
 * synchronisation handled every row and produced the same contents. Both targets are removed at
 * the end of each run, so every run copies into folders that do not exist yet.
 */
#include "file_copy_runs.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "anchor_tools.h"
#include "figures.h"
#include "main_window/form1.h"
#include "page_cache.h"
#include "sync_preparation.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace kestrama::bench {
namespace {

// A faster copy counts only when it is the same copy: cmp exits with 1 when it is not.
void expectSameContents(const std::string& copy, const std::string& source) {
    // The returned time is discarded; only how `cmp` ends matters here.
    timeTool({"cmp", "-s", source, copy});
}

}  // namespace

FileCopyRuns measureFileCopy(const BenchSetup& setup, const std::string& dir,
                             const std::string& name) {
    const std::string sourceDir = dir + "/source";
    const std::string source = sourceDir + "/" + name;
    const std::string cpTarget = dir + "/cp-target", syncTarget = dir + "/sync-target";
    FileCopyRuns runs;
    WindowSession session;
    for (int run = 0; run < setup.runs; ++run) {
        // `cp` does not create missing parent folders, so the target folder is made before each
        // run.
        makeDirectories(cpTarget);
        ::sync();  // write-back of the previous run must not fall into this one
        warmFile(source);
        runs.cp.push_back(timeCopyToDisk({"cp", source, cpTarget + "/" + name}, cpTarget));
        // Keeps the largest allocation seen over the runs: runs of 1024 and 1030 MiB leave 1030
        // MiB.
        runs.cpAllocated = std::max(runs.cpAllocated, allocatedBytes(cpTarget + "/" + name));

        // The previous run removed syncTarget, so the window's rows are prepared again each run.
        prepareCopyToRight(session, sourceDir, syncTarget);
        ::sync();
        warmFile(source);
        runs.program.push_back(session.synchronise());
        runs.longestGapMs = std::max(runs.longestGapMs, session.lastLongestGapMs());
        // Any row left over fails the whole figure instead of recording a time.
        if (session.form().list().size() != 0)
            throw std::runtime_error("the synchronisation left rows behind");
        expectSameContents(syncTarget + "/" + name, source);
        runs.programAllocated =
            std::max(runs.programAllocated, allocatedBytes(syncTarget + "/" + name));
        // Removed after measuring, so the next run's copies start from empty folders.
        removeTree(cpTarget);
        removeTree(syncTarget);
    }
    ::sync();
    return runs;
}

}  // namespace kestrama::bench
