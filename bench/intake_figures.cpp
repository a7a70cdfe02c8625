/*
 * Times dropping each synthetic tree onto the window against `find` listing the same tree, and
 * repeats each drop with SpeedCheck checked to measure what yielding costs. Every timed step is
 * preceded by warming the tree's metadata, so `find` and the drop both read from cache. A right
 * drop always starts by dropping the left tree again, unchecked and untimed, so each merge begins
 * from the same rows. The medians go to the report as ratio and yield-cost lines.
 */
#include <QByteArray>
#include <stdexcept>

#include "anchor_tools.h"
#include "figures.h"
#include "main_window/form1.h"
#include "page_cache.h"
#include "window_session.h"

namespace kestrama::bench {
namespace {

// Every drop must leave exactly this many rows; a tree of another size makes the figure throw.
constexpr int kTreeFiles = 100'000;

std::vector<std::string> findCommand(const std::string& tree) {
    // Prints each file's modification time, size and path, the data a drop reads, so `find` does
    // comparable work. The doubled backslash passes `\n` to `find`, which turns it into a newline.
    return {"find", tree, "-type", "f", "-printf", "%T@ %s %p\\n"};
}

void expectRows(WindowSession& session, int rows, const char* after) {
    if (session.form().list().size() != rows)
        throw std::runtime_error(std::string("wrong number of rows after ") + after + ": " +
                                 std::to_string(session.form().list().size()));
}

}  // namespace

void intakeFigures(Report& report, const BenchSetup& setup) {
    WindowSession session;
    const QByteArray tree1 = QByteArray::fromStdString(setup.tree1());
    const QByteArray tree2 = QByteArray::fromStdString(setup.tree2());
    const auto dropLeft = [&](bool speedCheck) {
        session.setSpeedCheck(speedCheck);
        warmMetadata(setup.tree1());
        const double seconds = session.dropLeft(tree1);
        expectRows(session, kTreeFiles, "the left drop");
        return seconds;
    };
    // Onto the left tree's rows, so each right drop merges the same way.
    const auto dropRight = [&](bool speedCheck) {
        // The left drop's time is discarded; only the right drop is timed.
        dropLeft(false);
        session.setSpeedCheck(speedCheck);
        warmMetadata(setup.tree2());
        const double seconds = session.dropRight(tree2);
        expectRows(session, kTreeFiles, "the right drop");
        return seconds;
    };

    Samples find1, leftUnchecked, leftChecked, find2, rightUnchecked, rightChecked;
    double leftGap = 0, rightGap = 0;
    for (int run = 0; run < setup.runs; ++run) {
        warmMetadata(setup.tree1());
        find1.push_back(timeTool(findCommand(setup.tree1())));
        leftUnchecked.push_back(dropLeft(false));
        // Read before the checked drop, which would replace the session's last gap.
        leftGap = std::max(leftGap, session.lastLongestGapMs());
        leftChecked.push_back(dropLeft(true));

        warmMetadata(setup.tree2());
        find2.push_back(timeTool(findCommand(setup.tree2())));
        rightUnchecked.push_back(dropRight(false));
        // dropRight ends with the right drop, so this is the right drop's gap, not the left's.
        rightGap = std::max(rightGap, session.lastLongestGapMs());
        rightChecked.push_back(dropRight(true));
    }
    session.setSpeedCheck(false);
    const std::string files = std::to_string(kTreeFiles) + " files";
    // The merge may take up to 1.4 times `find`, the plain left drop 1.2: a drop of 0.60 s against
    // `find` at 0.50 s gives 1.20, which meets the left target.
    report.ratio("left drop " + files, leftUnchecked, "find", find1, 1.2, leftGap);
    report.ratio("right drop " + files + " (merge)", rightUnchecked, "find", find2, 1.4, rightGap);
    report.yieldCost("left drop", leftUnchecked, leftChecked, 3);
    report.yieldCost("right drop", rightUnchecked, rightChecked, 3);
}

}  // namespace kestrama::bench
