#pragma once

#include <string>

namespace bench {

class Report;

// Where the benchmark's data lives and how often each figure is measured.
struct BenchSetup {
    std::string dataDir;
    int runs = 5;
    std::string self;  // this program, for the figure measured in a child process

    std::string tree1() const { return dataDir + "/tree1"; }
    std::string tree2() const { return dataDir + "/tree2"; }
    std::string million() const { return dataDir + "/million"; }
    std::string syncSource() const { return dataDir + "/sync-source"; }
    std::string syncTarget() const { return dataDir + "/sync-target"; }
    std::string copyTarget() const { return dataDir + "/cp-target"; }
    std::string largeFiles() const { return dataDir + "/large"; }
};

// Makes the synthetic trees that are missing (the two 1 GiB files are made and removed by
// their own figure).
void prepareTrees(const BenchSetup& setup);

// Each group drives a fresh main window and adds its lines to the report.
void intakeFigures(Report& report, const BenchSetup& setup);
void binaryFigures(Report& report, const BenchSetup& setup);
void largeFileFigures(Report& report, const BenchSetup& setup);
void synchronisationFigure(Report& report, const BenchSetup& setup);
void ageComparisonFigure(Report& report, const BenchSetup& setup);
void sortFigures(Report& report, const BenchSetup& setup);
void memoryFigure(Report& report, const BenchSetup& setup);

// The child process of memoryFigure: fills the list with the tree's files on both sides,
// runs an age comparison, and prints what it did on standard output.
int memoryChild(const std::string& tree);

}  // namespace bench
