#include <QByteArray>
#include <stdexcept>

#include "anchor_tools.h"
#include "figures.h"
#include "main_window/form1.h"
#include "page_cache.h"
#include "window_session.h"

namespace bench {
namespace {

constexpr int kTreeFiles = 100'000;

std::vector<std::string> findCommand(const std::string& tree) {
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

    Samples find1, leftUnchecked, leftChecked, find2, right;
    double leftGap = 0, rightGap = 0;
    for (int run = 0; run < setup.runs; ++run) {
        warmMetadata(setup.tree1());
        find1.push_back(timeTool(findCommand(setup.tree1())));

        session.setSpeedCheck(false);
        warmMetadata(setup.tree1());
        leftUnchecked.push_back(session.dropLeft(tree1));
        leftGap = std::max(leftGap, session.lastLongestGapMs());
        expectRows(session, kTreeFiles, "the left drop");

        session.setSpeedCheck(true);
        warmMetadata(setup.tree1());
        leftChecked.push_back(session.dropLeft(tree1));
        session.setSpeedCheck(false);

        warmMetadata(setup.tree2());
        find2.push_back(timeTool(findCommand(setup.tree2())));
        warmMetadata(setup.tree2());
        right.push_back(session.dropRight(tree2));
        rightGap = std::max(rightGap, session.lastLongestGapMs());
        expectRows(session, kTreeFiles, "the right drop");
    }
    const std::string files = std::to_string(kTreeFiles) + " files";
    report.ratio("left drop " + files, leftUnchecked, "find", find1, 2.0, leftGap);
    report.ratio("right drop " + files + " (merge)", right, "find", find2, 2.0, rightGap);
    report.yieldCost("left drop", leftUnchecked, leftChecked, 10);
}

}  // namespace bench
