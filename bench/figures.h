#pragma once

#include <string>
#include <vector>

namespace kestrama::bench {

class Report;

// Where the benchmark's data lives and how often each figure is measured.
struct BenchSetup {
    std::string dataDir;
    int runs = 5;
    std::string self;  // this program, for the figures measured in a child process
    std::vector<unsigned> shareLatenciesMicros{1000, 5000};  // per request, on the share

    std::string tree1() const { return dataDir + "/tree1"; }
    std::string tree2() const { return dataDir + "/tree2"; }
    std::string million() const { return dataDir + "/million"; }
    std::string syncSource() const { return dataDir + "/sync-source"; }
    std::string syncTarget() const { return dataDir + "/sync-target"; }
    std::string copyTarget() const { return dataDir + "/cp-target"; }
    // The local folder the share figures copy onto the share.
    std::string shareCopySource() const { return dataDir + "/share-copy-source"; }
    // The local folder whose files the share figure of copies among deletes copies.
    std::string shareMixedSource() const { return dataDir + "/share-mixed-source"; }
    // Each large file's figure works below here and removes it when done.
    std::string largeFiles() const { return dataDir + "/large"; }
};

// The longest the window may go without a turn at the event loop inside one large file.
constexpr double kMaxGapMs = 100;

// Makes the synthetic trees that are missing (the large files are made and removed by
// their own figures); the tree of a million files only when asked.
void prepareTrees(const BenchSetup& setup, bool withMillion);

// Each group drives a fresh main window and adds its lines to the report.
void intakeFigures(Report& report, const BenchSetup& setup);
void binaryFigures(Report& report, const BenchSetup& setup);
void largeFileFigures(Report& report, const BenchSetup& setup);
void synchronisationFigure(Report& report, const BenchSetup& setup);
void largeCopyFigures(Report& report, const BenchSetup& setup);
void sparseCopyFigures(Report& report, const BenchSetup& setup);
void endingFigure(Report& report, const BenchSetup& setup);
void ageComparisonFigure(Report& report, const BenchSetup& setup);
void sortFigures(Report& report, const BenchSetup& setup);
void memoryFigure(Report& report, const BenchSetup& setup);
// On a simulated network share, at 1 ms and at 5 ms per request; skipped with a line where
// no FUSE file system can be mounted.
void shareFigures(Report& report, const BenchSetup& setup);
// With nothing in the page cache: the scan, the binary comparison and the synchronisation
// against the standard tools, each started after the cache was dropped. Root only; skipped
// with a line elsewhere.
void coldFigures(Report& report, const BenchSetup& setup);

// The child process of memoryFigure: fills the list with the tree's files on both sides,
// runs an age comparison, and prints what it did on standard output.
int memoryChild(const std::string& tree);

// The child process of endingFigure: the program itself, from the start of a copy of the
// large file in dir/source to dir/target to its end after a click on "&Ende".
int endingChild(const std::string& dir);

}  // namespace kestrama::bench
