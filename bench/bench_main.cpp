// The benchmark: drives the real main window against the standard tools on synthetic
// trees and exits non-zero when a figure misses its target. See README.md, "Benchmark".
#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <set>
#include <sstream>

#include "figures.h"
#include "measure.h"
#include "platform/qt/german_translation.h"
#include "synthetic_trees.h"

namespace bench = kestrama::bench;

namespace {

// Printed to standard error when parse rejects the command line; main then exits with 2.
const char kUsage[] =
    "usage: kestrama_bench [--data DIR] [--runs N] [--only GROUP,...] [--share-latency MS,...]\n"
    "data: below the user's cache folder unless DIR is given\n"
    "groups: intake, binary, large, age, sort, sync, largecopy, sparse, ending, memory, share,\n"
    "        cold\n";

// What the command line asks for: the shared setup, the groups to run (empty means all), and, for
// the two child modes, the tree or folder that child works on.
struct Options {
    bench::BenchSetup setup;
    std::set<std::string> only;
    std::string memoryChildTree;
    std::string endingChildDir;
};

// Fills options from argv. Returns false on an unknown argument or on an option given last without
// its value, so the caller prints the usage.
bool parse(int argc, char* argv[], Options& options) {
    // Child runs start this same executable again through the /proc link.
    options.setup.self = "/proc/self/exe";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--data" && hasValue) {
            options.setup.dataDir = argv[++i];
        } else if (arg == "--runs" && hasValue) {
            // atoi gives 0 for text that is not a number, so at least one run is made, e.g.
            // "--runs x" means 1.
            options.setup.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && hasValue) {
            std::stringstream groups(argv[++i]);
            // e.g. "--only sort,sync" selects both groups; a name not in main's table matches no
            // group.
            for (std::string group; std::getline(groups, group, ',');) options.only.insert(group);
        } else if (arg == "--share-latency" && hasValue) {
            std::stringstream values(argv[++i]);
            // Given latencies replace the defaults rather than adding to them, and milliseconds
            // become microseconds, e.g. "0.5,2" gives 500 and 2000.
            options.setup.shareLatenciesMicros.clear();
            for (std::string ms; std::getline(values, ms, ',');)
                options.setup.shareLatenciesMicros.push_back(
                    unsigned(std::atof(ms.c_str()) * 1000));
        } else if (arg == "--memory-child" && hasValue) {
            options.memoryChildTree = argv[++i];
        } else if (arg == "--ending-child" && hasValue) {
            options.endingChildDir = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace kestrama::bench {

// Calls ensureTree for each tree with its shape and notes on standard error when it returns true;
// the million-file tree is skipped unless withMillion is set.
void prepareTrees(const BenchSetup& setup, bool withMillion) {
    const TreeShape hundredThousand{1000, 6, 100, 1024, 4096, 11};
    const TreeShape million{1000, 6, 1000, 0, 0, 12};
    const TreeShape syncSource{100, 3, 100, 4096, 4096, 13};
    const struct {
        std::string root;
        const TreeShape& shape;
    } trees[] = {{setup.tree1(), hundredThousand},
                 {setup.tree2(), hundredThousand},
                 {setup.million(), million},
                 {setup.syncSource(), syncSource}};
    for (const auto& tree : trees) {
        if (!withMillion && tree.root == setup.million()) continue;
        std::fprintf(stderr, "tree %s ...\n", tree.root.c_str());
        if (ensureTree(tree.root, tree.shape)) std::fprintf(stderr, "  made\n");
    }
}

}  // namespace kestrama::bench

int main(int argc, char* argv[]) {
    // The window runs offscreen unless told otherwise; it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only a default: a font folder already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", "/usr/share/fonts/truetype");
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Qt is given only the program name, so the benchmark's own options never reach its argument
    // parsing.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrama_bench"));
    // The groups check German report texts such as "vollkommen identisch".
    kestrama::installGermanTranslation(app);
    if (options.setup.dataDir.empty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (cache.isEmpty()) {
            std::fputs("no cache folder known: give --data DIR\n", stderr);
            return 2;
        }
        options.setup.dataDir = QFile::encodeName(cache).toStdString() + "/bench-data";
    }

    try {
        // A child mode does only that child's work and exits with its code; no trees are prepared
        // and no report is printed.
        if (!options.memoryChildTree.empty()) return bench::memoryChild(options.memoryChildTree);
        if (!options.endingChildDir.empty()) return bench::endingChild(options.endingChildDir);

        const bench::BenchSetup& setup = options.setup;
        bench::makeDirectories(setup.dataDir);
        // The share group makes its own trees.
        if (options.only != std::set<std::string>{"share"})
            bench::prepareTrees(setup, options.only.empty() || options.only.count("memory"));
        bench::Report report;
        const std::pair<const char*, std::function<void()>> groups[] = {
            {"intake", [&] { bench::intakeFigures(report, setup); }},
            {"binary", [&] { bench::binaryFigures(report, setup); }},
            {"large", [&] { bench::largeFileFigures(report, setup); }},
            {"age", [&] { bench::ageComparisonFigure(report, setup); }},
            {"sort", [&] { bench::sortFigures(report, setup); }},
            {"sync", [&] { bench::synchronisationFigure(report, setup); }},
            {"largecopy", [&] { bench::largeCopyFigures(report, setup); }},
            {"sparse", [&] { bench::sparseCopyFigures(report, setup); }},
            {"ending", [&] { bench::endingFigure(report, setup); }},
            {"memory", [&] { bench::memoryFigure(report, setup); }},
            {"share", [&] { bench::shareFigures(report, setup); }},
            {"cold", [&] { bench::coldFigures(report, setup); }},
        };
        for (const auto& [name, run] : groups) {
            if (!options.only.empty() && !options.only.count(name)) continue;
            // A throwing group is recorded as a failure in the report, and the remaining groups
            // still run.
            try {
                run();
            } catch (const std::exception& error) {
                report.failure(std::string(name) + ": " + error.what());
            }
        }
        std::printf("%s\n", report.allMet()
                                ? "all targets met"
                                : (std::to_string(report.missed()) + " target(s) missed").c_str());
        // Exit 1 when targets are missed, 2 for usage errors or a failure outside the groups, 0
        // otherwise.
        return report.allMet() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 2;
    }
}
