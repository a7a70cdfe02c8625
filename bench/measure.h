#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kestrama::bench {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

using Samples = std::vector<double>;
double median(Samples samples);

// Prints one line per figure as soon as it is known, and remembers whether every target
// was met.
class Report {
public:
    // program against a standard tool run on the same data in the same invocation; detail,
    // when given, closes the parenthesis after the tool's time.
    void ratio(const std::string& name, const Samples& program, const std::string& tool,
               const Samples& toolRuns, double maxRatio, double longestGapMs,
               const std::string& detail = {});
    // The same run with SpeedCheck unchecked (yielding) against checked (not yielding).
    void yieldCost(const std::string& name, const Samples& unchecked, const Samples& checked,
                   double maxPercent);
    void seconds(const std::string& name, const Samples& runs, double maxSeconds,
                 double longestGapMs);
    // The longest of the runs, for a figure that must hold every time.
    void longestSeconds(const std::string& name, const Samples& runs, double maxSeconds);
    // The longest gap between yields over every run of a figure.
    void yieldGap(const std::string& name, double longestGapMs, double maxMs);
    void megabytes(const std::string& name, double megabytes, double maxMegabytes,
                   const std::string& detail);
    // Disk space a copy took, against what its source takes.
    void allocated(const std::string& name, long long bytes, long long sourceBytes,
                   const std::string& detail);
    // A number per item that must reach minimum, said after line as
    // "<line>, <what> 0.50 (<detail>)".
    void atLeast(const std::string& line, const std::string& what, double value, double minimum,
                 const std::string& detail);
    // A failed check of what a run did: counts as a missed target.
    void failure(const std::string& what);

    bool allMet() const { return missed_ == 0; }
    int missed() const { return missed_; }

private:
    void print(const std::string& line, bool met, const std::string& target,
               const std::string& shortfall, double longestGapMs);

    int missed_ = 0;
};

}  // namespace kestrama::bench
