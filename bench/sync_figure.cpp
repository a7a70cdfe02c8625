#include <unistd.h>
#include <QByteArray>
#include <stdexcept>

#include "anchor_tools.h"
#include "figures.h"
#include "main_window/form1.h"
#include "page_cache.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace bench {
namespace {

constexpr int kSyncFiles = 10'000;

// Each run copies into a folder of its own. Nothing is deleted until the figure is done:
// on a file system without a journal, ext4 skips the inodes freed in the last few minutes
// when it allocates new ones, so files removed just before would slow down whichever copy
// comes next, the tool's or the program's.
std::string runFolder(const std::string& base, int run) {
    return base + "/" + std::to_string(run);
}

// Lists the source against an empty target and marks every row that has only a left name
// to be copied to the right, as a user would after an age comparison.
void prepareRun(WindowSession& session, const BenchSetup& setup, const std::string& target) {
    makeDirectories(target);
    session.dropLeft(QByteArray::fromStdString(setup.syncSource()));
    session.dropRight(QByteArray::fromStdString(target));
    session.selectAgeMode(true);
    session.compare();
    kestrama::ComparisonList& list = session.form().list();
    for (int row = 0; row < list.size(); ++row)
        if (list.rightNative(row).isEmpty()) list.setMarker(row, QStringLiteral("-->"));
}

}  // namespace

void synchronisationFigure(Report& report, const BenchSetup& setup) {
    WindowSession session;
    Samples copy, ours;
    double gap = 0;
    removeTree(setup.copyTarget());
    removeTree(setup.syncTarget());
    makeDirectories(setup.copyTarget());
    for (int run = 0; run < setup.runs; ++run) {
        ::sync();  // write-back of the previous run must not fall into this one
        warmContents(setup.syncSource());
        copy.push_back(
            timeTool({"cp", "-a", setup.syncSource(), runFolder(setup.copyTarget(), run)}));

        const std::string target = runFolder(setup.syncTarget(), run);
        prepareRun(session, setup, target);
        ::sync();
        warmContents(setup.syncSource());
        ours.push_back(session.synchronise());
        gap = std::max(gap, session.lastLongestGapMs());
        if (session.form().list().size() != 0 || countFiles(target) != kSyncFiles)
            throw std::runtime_error("the synchronisation did not copy every file");
    }
    removeTree(setup.copyTarget());
    removeTree(setup.syncTarget());
    ::sync();
    report.ratio("synchronisation copying " + std::to_string(kSyncFiles) + " files of 4 KiB", ours,
                 "cp -a", copy, 2.5, gap);
}

}  // namespace bench
