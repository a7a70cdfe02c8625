/*
 * Times the program and a standard tool with each run started from an emptied page cache, so reads
 * come from the disk. Tool and program runs alternate. coldRun drops the cache, brackets the run
 * with a DiskWatch and keeps the largest bytes read and reads in flight, while the session's
 * longest gap is tracked beside it. After each program run, the row count, the report text or the
 * copied files are checked. Each figure goes to the report as a ratio against the tool, with the
 * disk activity as a note.
 */
#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "anchor_tools.h"
#include "disk_watch.h"
#include "figures.h"
#include "main_window/form1.h"
#include "sync_preparation.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace kestrama::bench {
namespace {

// Rows that each drop must leave in the list.
constexpr int kTreeFiles = 100'000;
// Files that the synchronisation must leave in each run's target.
constexpr int kSyncFiles = 10'000;

// The runs of one figure, the program's and the tool's, each started with an empty cache.
struct ColdRuns {
    Samples program, tool;
    DiskActivity programDisk, toolDisk;  // the most of any run
    // Largest of the session's longest gaps in milliseconds over the program runs.
    double longestGapMs = 0;
};

// The cache is dropped before the watch starts, so its write-back and dropping are neither timed
// by run nor counted. most keeps each field's maximum on its own, e.g. runs reading 900 and 1000
// MiB leave 1000.
template <typename Run>
double coldRun(DiskWatch& watch, DiskActivity& most, Run run) {
    dropPageCache();
    watch.start();
    const double seconds = run();
    const DiskActivity activity = watch.stop();
    most.bytesRead = std::max(most.bytesRead, activity.bytesRead);
    most.mostReadsInFlight = std::max(most.mostReadsInFlight, activity.mostReadsInFlight);
    return seconds;
}

std::string activityText(const DiskActivity& activity) {
    char text[96];
    // Bytes are shown in whole MiB, e.g. 1073741824 bytes print as "read 1024 MiB".
    std::snprintf(text, sizeof text, "read %.0f MiB, up to %d reads in flight",
                  double(activity.bytesRead) / (1 << 20), activity.mostReadsInFlight);
    return text;
}

void reportRuns(Report& report, const std::string& name, const ColdRuns& runs,
                const std::string& tool, double maxRatio) {
    // The note gives the program's disk activity first, then the tool's under the tool's name.
    report.ratio(name, runs.program, tool, runs.tool, maxRatio, runs.longestGapMs,
                 activityText(runs.programDisk) + "; " + tool + " " + activityText(runs.toolDisk));
}

void expectRows(WindowSession& session, int rows, const char* after) {
    if (session.form().list().size() != rows)
        throw std::runtime_error(std::string("wrong number of rows after ") + after + ": " +
                                 std::to_string(session.form().list().size()));
}

void expectReport(WindowSession& session, const char* words) {
    if (!session.lastBoxText().contains(QString::fromUtf8(words)))
        throw std::runtime_error("unexpected report: " + session.lastBoxText().toStdString());
}

std::vector<std::string> findCommand(const std::string& tree) {
    // find walks the tree and prints each file's modification time, size and path; timeTool throws
    // the output away.
    return {"find", tree, "-type", "f", "-printf", "%T@ %s %p\\n"};
}

void intake(Report& report, const BenchSetup& setup, DiskWatch& watch) {
    WindowSession session;
    const QByteArray tree1 = QByteArray::fromStdString(setup.tree1());
    const QByteArray tree2 = QByteArray::fromStdString(setup.tree2());
    ColdRuns left, right;
    // Tool and program alternate within a run, so each meets a freshly emptied cache.
    for (int run = 0; run < setup.runs; ++run) {
        left.tool.push_back(
            coldRun(watch, left.toolDisk, [&] { return timeTool(findCommand(setup.tree1())); }));
        left.program.push_back(
            coldRun(watch, left.programDisk, [&] { return session.dropLeft(tree1); }));
        left.longestGapMs = std::max(left.longestGapMs, session.lastLongestGapMs());
        expectRows(session, kTreeFiles, "the left drop");

        right.tool.push_back(
            coldRun(watch, right.toolDisk, [&] { return timeTool(findCommand(setup.tree2())); }));
        // Onto the left tree's rows, so each right drop merges the same way.
        session.dropLeft(tree1);
        // The cache is dropped after the untimed left drop, so the timed right drop starts cold
        // too.
        right.program.push_back(
            coldRun(watch, right.programDisk, [&] { return session.dropRight(tree2); }));
        right.longestGapMs = std::max(right.longestGapMs, session.lastLongestGapMs());
        expectRows(session, kTreeFiles, "the right drop");
    }
    const std::string files = std::to_string(kTreeFiles) + " files";
    reportRuns(report, "cold left drop " + files, left, "find", 0.7);
    reportRuns(report, "cold right drop " + files + " (merge)", right, "find", 0.7);
}

void binaryTrees(Report& report, const BenchSetup& setup, DiskWatch& watch) {
    WindowSession session;
    // These drops are untimed; only the comparison below runs cold.
    session.dropLeft(QByteArray::fromStdString(setup.tree1()));
    session.dropRight(QByteArray::fromStdString(setup.tree2()));
    session.selectModeOption(Form1::CompModeOptIndex::Binary);
    ColdRuns runs;
    for (int run = 0; run < setup.runs; ++run) {
        runs.tool.push_back(coldRun(watch, runs.toolDisk, [&] {
            return timeTool({"diff", "-rq", setup.tree1(), setup.tree2()});
        }));
        runs.program.push_back(coldRun(watch, runs.programDisk, [&] { return session.compare(); }));
        runs.longestGapMs = std::max(runs.longestGapMs, session.lastLongestGapMs());
        // A comparison of identical trees must end with a report containing "vollkommen
        // identisch".
        expectReport(session, "vollkommen identisch");
    }
    reportRuns(report, "cold binary comparison of 100000 identical pairs", runs, "diff -rq", 0.5);
}

void binaryLargeFiles(Report& report, const BenchSetup& setup, DiskWatch& watch) {
    // Two 1 GiB files made with the same arguments, inside a scratch folder under the large-files
    // path.
    const ScratchFolder scratch(setup.largeFiles());
    const std::string left = scratch.path() + "/left", right = scratch.path() + "/right";
    makeDirectories(left);
    makeDirectories(right);
    makeLargeFile(left + "/daten.bin", 1LL << 30, 7);
    makeLargeFile(right + "/daten.bin", 1LL << 30, 7);
    WindowSession session;
    session.dropLeft(QByteArray::fromStdString(left));
    session.dropRight(QByteArray::fromStdString(right));
    session.selectModeOption(Form1::CompModeOptIndex::Binary);
    ColdRuns runs;
    for (int run = 0; run < setup.runs; ++run) {
        runs.tool.push_back(coldRun(watch, runs.toolDisk, [&] {
            return timeTool({"cmp", left + "/daten.bin", right + "/daten.bin"});
        }));
        runs.program.push_back(coldRun(watch, runs.programDisk, [&] { return session.compare(); }));
        runs.longestGapMs = std::max(runs.longestGapMs, session.lastLongestGapMs());
        expectReport(session, "vollkommen identisch");
    }
    reportRuns(report, "cold binary comparison of two identical 1 GiB files", runs, "cmp", 0.8);
}

void synchronisation(Report& report, const BenchSetup& setup, DiskWatch& watch) {
    WindowSession session;
    ColdRuns runs;
    // Each run copies into a folder of its own, removed only at the end (see sync_figure.cpp).
    removeTree(setup.copyTarget());
    removeTree(setup.syncTarget());
    makeDirectories(setup.copyTarget());
    for (int run = 0; run < setup.runs; ++run) {
        // cp copies into a fresh subfolder each run, e.g. run 2 into copyTarget/2, and sync -f
        // then flushes copyTarget's file system.
        const std::string cpTarget = setup.copyTarget() + "/" + std::to_string(run);
        runs.tool.push_back(coldRun(watch, runs.toolDisk, [&] {
            return timeCopyToDisk({"cp", "-a", setup.syncSource(), cpTarget}, setup.copyTarget());
        }));
        const std::string target = setup.syncTarget() + "/" + std::to_string(run);
        // The preparation is outside coldRun, so only synchronise is timed and watched.
        prepareCopyToRight(session, setup.syncSource(), target);
        runs.program.push_back(
            coldRun(watch, runs.programDisk, [&] { return session.synchronise(); }));
        runs.longestGapMs = std::max(runs.longestGapMs, session.lastLongestGapMs());
        // Success means an empty list afterwards and exactly kSyncFiles files in the target.
        if (session.form().list().size() != 0 || countFiles(target) != kSyncFiles)
            throw std::runtime_error("the synchronisation did not copy every file");
    }
    removeTree(setup.copyTarget());
    removeTree(setup.syncTarget());
    reportRuns(report, "cold synchronisation copying " + std::to_string(kSyncFiles) + " files",
               runs, "cp -a and sync -f", 1.0);
}

}  // namespace

void coldFigures(Report& report, const BenchSetup& setup) {
    // A non-empty reason means not root or an unwritable drop_caches; then no cold figure is
    // measured.
    const std::string reason = pageCacheDropUnavailableReason();
    if (!reason.empty()) {
        std::printf("cold: skipped, %s\n", reason.c_str());
        return;
    }
    // Watches the device that holds the data folder. If there is none, reads in flight stay 0, but
    // bytes read are still counted.
    DiskWatch watch(setup.dataDir);
    if (watch.device().empty())
        std::printf(
            "cold: the data's folder lies on no block device: no reads in flight are seen\n");
    intake(report, setup, watch);
    binaryTrees(report, setup, watch);
    binaryLargeFiles(report, setup, watch);
    synchronisation(report, setup, watch);
}

}  // namespace kestrama::bench
