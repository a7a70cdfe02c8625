#pragma once

#include <cstdint>
#include <string>

#include "measure.h"

namespace kestrama::bench {

struct BenchSetup;

// One file copied by the synchronisation against `cp`, alternately, in the same invocation.
struct FileCopyRuns {
    Samples cp, program;
    double longestGapMs = 0;            // the program's, over every run
    std::int64_t programAllocated = 0;  // at the target, the most of any run
    std::int64_t cpAllocated = 0;
};

// Copies dir/source/<name> (which must be the source folder's only entry) to a fresh
// folder below dir for every run and removes each copy once measured.
FileCopyRuns measureFileCopy(const BenchSetup& setup, const std::string& dir,
                             const std::string& name);

}  // namespace kestrama::bench
