/*
 * Measures how quickly the program ends after a click on "&Ende" during a 1.5 GiB copy. Each run
 * starts the benchmark's ending child with no target and a warm source. The child prints when it
 * clicked on the shared steady clock, and the parent takes the time from then to reaping it.
 * Afterwards the target must hold nothing or the whole copy.
 */
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "anchor_tools.h"
#include "figures.h"
#include "measure.h"
#include "page_cache.h"
#include "synthetic_trees.h"

namespace kestrama::bench {
namespace {

// From the click, as the child reported it, to the child's exit.
double secondsFromClick(const ChildRun& child) {
    const std::chrono::steady_clock::time_point clicked(
        std::chrono::nanoseconds(std::stoll(child.output)));
    return std::chrono::duration<double>(child.ended - clicked).count();
}

// A stopped copy leaves the target as it was (here: nothing) or the whole copy.
void expectNoPartialCopy(const std::string& target, std::int64_t size) {
    std::string left;
    // Any entry other than a complete daten.bin is listed, e.g. a daten.bin of 268435456 bytes.
    for (const FolderEntry& entry : folderEntries(target))
        if (entry.name != "daten.bin" || entry.size != size)
            left += " " + entry.name + " (" + std::to_string(entry.size) + " bytes)";
    if (!left.empty()) throw std::runtime_error("the stopped copy left" + left + " behind");
}

}  // namespace

void endingFigure(Report& report, const BenchSetup& setup) {
    const ScratchFolder scratch(setup.largeFiles());
    const std::string& dir = scratch.path();
    const std::string source = dir + "/source/daten.bin";
    constexpr std::int64_t kSize = 3LL << 29;  // 1.5 GiB
    makeDirectories(dir + "/source");
    makeLargeFile(source, kSize, 10);

    Samples ends;
    for (int run = 0; run < setup.runs; ++run) {
        removeTree(dir + "/target");
        ::sync();
        warmFile(source);
        const ChildRun child = runChild({setup.self, "--ending-child", dir});
        ends.push_back(secondsFromClick(child));
        expectNoPartialCopy(dir + "/target", kSize);
    }
    report.longestSeconds("end of the program after a click on \"&Ende\" during a 1.5 GiB copy",
                          ends, 2.0);
}

}  // namespace kestrama::bench
