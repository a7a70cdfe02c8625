#pragma once

#include <string>
#include <vector>

namespace bench {

// Runs a standard tool with its output thrown away and returns its wall-clock time in
// seconds. Throws std::runtime_error when it cannot start or ends with an exit code that
// is not among the expected ones.
double timeTool(const std::vector<std::string>& argv, std::vector<int> expectedExitCodes = {0});

// Runs a command to its end and returns the child's peak resident set in bytes; its
// standard output is appended to `output`.
long long runForPeakMemory(const std::vector<std::string>& argv, std::string& output);

}  // namespace bench
