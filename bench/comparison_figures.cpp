/*
 * Times binary comparisons in the window against diff and cmp, with both sides warmed into the
 * page cache before each timed step so that all figures compare warm reads. binaryFigures times a
 * tree pair with the speed check off and on, and reports the ratio to diff -rq and what the check
 * costs. largeFileFigures times two 1 GiB files against cmp, first identical and then differing in
 * the last byte, and reports the longest gap over both.
 */
#include <QByteArray>
#include <stdexcept>

#include "anchor_tools.h"
#include "figures.h"
#include "page_cache.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace kestrama::bench {
namespace {

void expectReport(WindowSession& session, const char* words) {
    if (!session.lastBoxText().contains(QString::fromUtf8(words)))
        throw std::runtime_error("unexpected report: " + session.lastBoxText().toStdString());
}

void warmBoth(const std::string& a, const std::string& b, bool tree) {
    if (tree) {
        warmContents(a);
        warmContents(b);
    } else {
        warmFile(a);
        warmFile(b);
    }
}

}  // namespace

void binaryFigures(Report& report, const BenchSetup& setup) {
    WindowSession session;
    session.dropLeft(QByteArray::fromStdString(setup.tree1()));
    session.dropRight(QByteArray::fromStdString(setup.tree2()));
    session.selectModeOption(Form1::CompModeOptIndex::Binary);

    Samples diff, unchecked, checked;
    double gap = 0;
    for (int run = 0; run < setup.runs; ++run) {
        // Warmed again before each of the three timed steps, so each starts with both trees
        // cached, whatever the step before did to the cache.
        warmBoth(setup.tree1(), setup.tree2(), true);
        diff.push_back(timeTool({"diff", "-rq", setup.tree1(), setup.tree2()}));

        // The check is off for the figure against diff, on only for its own timing, then off
        // again, so every run starts the same way.
        session.setSpeedCheck(false);
        warmBoth(setup.tree1(), setup.tree2(), true);
        unchecked.push_back(session.compare());
        // Only the unchecked runs' gaps go into the ratio against diff.
        gap = std::max(gap, session.lastLongestGapMs());
        expectReport(session, "vollkommen identisch");

        session.setSpeedCheck(true);
        warmBoth(setup.tree1(), setup.tree2(), true);
        checked.push_back(session.compare());
        expectReport(session, "vollkommen identisch");
        session.setSpeedCheck(false);
    }
    report.ratio("binary comparison of 100000 identical pairs", unchecked, "diff -rq", diff, 0.85,
                 gap);
    report.yieldCost("binary comparison", unchecked, checked, 3);
}

void largeFileFigures(Report& report, const BenchSetup& setup) {
    const ScratchFolder scratch(setup.largeFiles());
    const std::string left = scratch.path() + "/left";
    const std::string right = scratch.path() + "/right";
    const std::string leftFile = left + "/daten.bin";
    const std::string rightFile = right + "/daten.bin";
    constexpr long long kSize = 1LL << 30;
    makeDirectories(left);
    makeDirectories(right);
    makeLargeFile(leftFile, kSize, 7);
    makeLargeFile(rightFile, kSize, 7);

    WindowSession session;
    session.dropLeft(QByteArray::fromStdString(left));
    session.dropRight(QByteArray::fromStdString(right));
    session.selectModeOption(Form1::CompModeOptIndex::Binary);

    double longestGap = 0;
    const auto measure = [&](const char* name, int cmpExit, const char* verdict) {
        Samples cmp, ours;
        double gap = 0;
        for (int run = 0; run < setup.runs; ++run) {
            warmBoth(leftFile, rightFile, false);
            // cmp exits 0 for identical files and 1 when they differ; any other code throws.
            cmp.push_back(timeTool({"cmp", leftFile, rightFile}, {cmpExit}));
            warmBoth(leftFile, rightFile, false);
            ours.push_back(session.compare());
            gap = std::max(gap, session.lastLongestGapMs());
            expectReport(session, verdict);
        }
        report.ratio(name, ours, "cmp", cmp, 1.0, gap);
        longestGap = std::max(longestGap, gap);
    };
    measure("binary comparison of two identical 1 GiB files", 0, "vollkommen identisch");
    // The second measurement runs on the same files after the flip, so it must follow the first.
    flipLastByte(rightFile);
    measure("binary comparison of two 1 GiB files differing in the last byte", 1,
            "1 Dateien sind zwar gleich groß, aber nicht identisch");
    report.yieldGap("binary comparison of two 1 GiB files", longestGap, kMaxGapMs);
}

}  // namespace kestrama::bench
