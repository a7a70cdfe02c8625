#include <unistd.h>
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

constexpr int kSyncFiles = 10'000;

// Each run copies into a folder of its own. Nothing is deleted until the figure is done:
// on a file system without a journal, ext4 skips the inodes freed in the last few minutes
// when it allocates new ones, so files removed just before would slow down whichever copy
// comes next, the tool's or the program's.
std::string runFolder(const std::string& base, int run, const char* kind = "") {
    return base + "/" + std::to_string(run) + kind;
}

}  // namespace

void synchronisationFigure(Report& report, const BenchSetup& setup) {
    WindowSession session;
    const auto synchronise = [&](const std::string& target, bool speedCheck) {
        prepareCopyToRight(session, setup.syncSource(), target);
        session.setSpeedCheck(speedCheck);
        ::sync();  // write-back of the previous run must not fall into this one
        warmContents(setup.syncSource());
        const double seconds = session.synchronise();
        session.setSpeedCheck(false);
        if (session.form().list().size() != 0 || countFiles(target) != kSyncFiles)
            throw std::runtime_error("the synchronisation did not copy every file");
        return seconds;
    };

    Samples copy, unchecked, checked;
    double gap = 0;
    removeTree(setup.copyTarget());
    removeTree(setup.syncTarget());
    makeDirectories(setup.copyTarget());
    for (int run = 0; run < setup.runs; ++run) {
        ::sync();
        warmContents(setup.syncSource());
        copy.push_back(
            timeCopyToDisk({"cp", "-a", setup.syncSource(), runFolder(setup.copyTarget(), run)},
                           setup.copyTarget()));
        unchecked.push_back(synchronise(runFolder(setup.syncTarget(), run), false));
        gap = std::max(gap, session.lastLongestGapMs());
        checked.push_back(synchronise(runFolder(setup.syncTarget(), run, "-checked"), true));
    }
    removeTree(setup.copyTarget());
    removeTree(setup.syncTarget());
    ::sync();
    report.ratio("synchronisation copying " + std::to_string(kSyncFiles) + " files of 4 KiB",
                 unchecked, "cp -a and sync -f", copy, 1.5, gap);
    report.yieldCost("synchronisation", unchecked, checked, 3);
}

}  // namespace kestrama::bench
