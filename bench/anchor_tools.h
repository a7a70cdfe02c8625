#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kestrama::bench {

// Runs a standard tool with its output thrown away and returns its wall-clock time in
// seconds. Throws std::runtime_error when it cannot start or ends with an exit code that
// is not among the expected ones.
double timeTool(const std::vector<std::string>& argv, std::vector<int> expectedExitCodes = {0});

// A copying tool's time until its copy is on disk: the tool, then `sync -f` on the file
// system of target. The synchronisation ends with a flush of its own and is timed with it,
// so both figures are the time until the data is safe.
double timeCopyToDisk(const std::vector<std::string>& argv, const std::string& target);

// What a child process did, as seen by its parent.
struct ChildRun {
    std::string output;                           // its standard output
    std::chrono::steady_clock::time_point ended;  // when it was reaped
};

// Runs a command to its end. Throws std::runtime_error, with the command's output, when
// it does not exit with 0.
ChildRun runChild(const std::vector<std::string>& argv);

}  // namespace kestrama::bench
