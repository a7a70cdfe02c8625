/*
 * Turns measured samples into report lines. Each public method reduces its samples to one number,
 * a median or a maximum, builds the text, and hands print the line, whether the target was met,
 * the target's text and the shortfall's text. print counts each miss, and failure counts one
 * directly; both write to standard output and flush at once, so each line appears as soon as its
 * figure is known. A negative gap passed to print leaves the gap note off the line.
 */
#include "measure.h"

#include <algorithm>
#include <cstdio>

namespace kestrama::bench {
namespace {

// The 64-byte buffer holds any single number these patterns print; longer text would be cut off.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string secondsText(double seconds) {
    // Short times keep three decimals: 0.0456 prints as "0.046 s", 1.234 as "1.23 s".
    return format(seconds < 0.1 ? "%.3f s" : "%.2f s", seconds);
}

// A target factor with the digits it was set with: 0.85, 1.2, 1.0.
std::string factorText(double factor) {
    std::string text = format("%.2f", factor);
    // Drops only one trailing zero: 1.20 gives "1.2", 1.00 gives "1.0", 0.85 stays.
    if (text.back() == '0') text.pop_back();
    return text;
}

std::string mebibytesText(long long bytes) {
    // 1 << 20 is 1048576, so 1073741824 bytes print as "1024 MiB".
    return format("%.0f MiB", double(bytes) / (1 << 20));
}

}  // namespace

// Taken by value, so sorting leaves the caller's samples in their order. An even count averages
// the middle two: {4, 1, 3, 2} gives 2.5.
double median(Samples samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

void Report::ratio(const std::string& name, const Samples& program, const std::string& tool,
                   const Samples& toolRuns, double maxRatio, double longestGapMs,
                   const std::string& detail) {
    const double ours = median(program);
    const double theirs = median(toolRuns);
    // The shortfall below is in the same units: 1.35 against a limit of 1.2 is missed by "0.15 x".
    const double factor = ours / theirs;
    print(name + ": " + secondsText(ours) + " = " + format("%.2f", factor) + " x " + tool + " (" +
              tool + " " + secondsText(theirs) + ", median of " + std::to_string(program.size()) +
              (detail.empty() ? "" : "; " + detail) + ")",
          factor <= maxRatio, "<= " + factorText(maxRatio) + " x",
          format("%.2f x", factor - maxRatio), longestGapMs);
}

void Report::yieldCost(const std::string& name, const Samples& unchecked, const Samples& checked,
                       double maxPercent) {
    const double with = median(unchecked);
    const double without = median(checked);
    // A positive percent means the unchecked run was slower: 1.03 s against 1.00 s gives +3.0 %,
    // which still meets a limit of 3.
    const double percent = (with / without - 1) * 100;
    print(name + ", SpeedCheck unchecked against checked: " + secondsText(with) + " against " +
              secondsText(without) + " = " + format("%+.1f %%", percent) + " for the yields",
          percent <= maxPercent, format("<= %.0f %%", maxPercent),
          format("%.1f points", percent - maxPercent), -1);
}

void Report::seconds(const std::string& name, const Samples& runs, double maxSeconds,
                     double longestGapMs) {
    const double value = median(runs);
    print(name + ": " + secondsText(value) + " (median of " + std::to_string(runs.size()) + ")",
          value <= maxSeconds, "<= " + secondsText(maxSeconds), secondsText(value - maxSeconds),
          longestGapMs);
}

void Report::longestSeconds(const std::string& name, const Samples& runs, double maxSeconds) {
    // A figure that must hold every time is judged by its worst run; with no runs it reads 0.
    const double value = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
    print(name + ": " + secondsText(value) + " (longest of " + std::to_string(runs.size()) + ")",
          value <= maxSeconds, "<= " + secondsText(maxSeconds), secondsText(value - maxSeconds),
          -1);
}

void Report::yieldGap(const std::string& name, double longestGapMs, double maxMs) {
    print(name + ", longest gap between yields: " + format("%.1f ms", longestGapMs),
          longestGapMs <= maxMs, format("<= %.0f ms", maxMs),
          format("%.1f ms", longestGapMs - maxMs), -1);
}

void Report::megabytes(const std::string& name, double megabytes, double maxMegabytes,
                       const std::string& detail) {
    print(name + ": " + format("%.0f MB", megabytes) + (detail.empty() ? "" : " (" + detail + ")"),
          megabytes <= maxMegabytes, format("<= %.0f MB", maxMegabytes),
          format("%.0f MB", megabytes - maxMegabytes), -1);
}

void Report::allocated(const std::string& name, long long bytes, long long sourceBytes,
                       const std::string& detail) {
    // The target is met only when the copy takes no more space than its source.
    print(name + ": " + mebibytesText(bytes) + " allocated at the target, " +
              mebibytesText(sourceBytes) + " at the source" +
              (detail.empty() ? "" : " (" + detail + ")"),
          bytes <= sourceBytes, "<= the source's", mebibytesText(bytes - sourceBytes), -1);
}

void Report::atLeast(const std::string& line, const std::string& what, double value, double minimum,
                     const std::string& detail) {
    // Here the shortfall runs the other way, minimum minus value, since the value must reach the
    // minimum.
    print(line + ", " + what + format(" %.2f", value) + (detail.empty() ? "" : " (" + detail + ")"),
          value >= minimum, what + " >= " + factorText(minimum), format("%.2f", minimum - value),
          -1);
}

void Report::failure(const std::string& what) {
    ++missed_;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
}

void Report::print(const std::string& line, bool met, const std::string& target,
                   const std::string& shortfall, double longestGapMs) {
    // A miss turns allMet false for the rest of the report.
    if (!met) ++missed_;
    std::string text =
        line + "; target " + target + ": " + (met ? "met" : "MISSED by " + shortfall);
    // Callers pass -1 where a figure has no yields to report.
    if (longestGapMs >= 0) text += format("; longest gap between yields %.1f ms", longestGapMs);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace kestrama::bench
