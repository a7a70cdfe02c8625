#include <QByteArray>
#include <stdexcept>
#include <unistd.h>

#include "anchor_tools.h"
#include "figures.h"
#include "main_window/form1.h"
#include "page_cache.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace bench {
namespace {

constexpr int kSyncFiles = 10'000;

// Lists the source against an empty target and marks every row that has only a left name
// to be copied to the right, as a user would after an age comparison.
void prepareRun(WindowSession& session, const BenchSetup& setup) {
    removeTree(setup.syncTarget());
    makeDirectories(setup.syncTarget());
    session.dropLeft(QByteArray::fromStdString(setup.syncSource()));
    session.dropRight(QByteArray::fromStdString(setup.syncTarget()));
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
    for (int run = 0; run < setup.runs; ++run) {
        removeTree(setup.copyTarget());
        ::sync();  // write-back of the previous run must not fall into this one
        warmContents(setup.syncSource());
        copy.push_back(timeTool({"cp", "-a", setup.syncSource(), setup.copyTarget()}));

        prepareRun(session, setup);
        ::sync();
        warmContents(setup.syncSource());
        ours.push_back(session.synchronise());
        gap = std::max(gap, session.lastLongestGapMs());
        if (session.form().list().size() != 0 || countFiles(setup.syncTarget()) != kSyncFiles)
            throw std::runtime_error("the synchronisation did not copy every file");
    }
    removeTree(setup.copyTarget());
    removeTree(setup.syncTarget());
    report.ratio("synchronisation copying " + std::to_string(kSyncFiles) + " files of 4 KiB", ours,
                 "cp -a", copy, 2.5, gap);
}

}  // namespace bench
