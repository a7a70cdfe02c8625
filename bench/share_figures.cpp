#include <QByteArray>
#include <cstdio>
#include <stdexcept>

#include "anchor_tools.h"
#include "figures.h"
#include "main_window/form1.h"
#include "share_mount.h"
#include "sync_preparation.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace kestrama::bench {
namespace {

constexpr int kShareFiles = 20'000;
constexpr int kCopiedFiles = 5'000;
// 400 folders of 50 files of 1 to 8 KiB; the copy's source is a quarter of that.
const TreeShape kShareTree{400, 4, 50, 1024, 8192, 21};
const TreeShape kCopySource{100, 3, 50, 1024, 8192, 22};

// One run of a tool or of the program on the share: its time and the requests it caused.
struct ShareRun {
    Samples seconds;
    std::int64_t requests = 0;
};

bool debugging() {
    return qEnvironmentVariableIsSet("KESTRAMA_BENCH_DEBUG");
}

template <typename Run>
void measure(const ShareMount& share, ShareRun& into, Run run) {
    ShareMount::letCachesExpire();
    const std::int64_t before = share.requests();
    const std::string kindsBefore = debugging() ? share.requestsByKind() : std::string();
    into.seconds.push_back(run());
    into.requests = share.requests() - before;
    if (debugging())
        std::fprintf(stderr, "requests by kind, before:\n%safter:\n%s", kindsBefore.c_str(),
                     share.requestsByKind().c_str());
}

std::string perItem(std::int64_t requests, int items) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(requests) / items);
    return text;
}

void requestsLine(const std::string& name, const ShareRun& program, const std::string& tool,
                  const ShareRun& toolRun, int items, const char* unit) {
    std::printf("%s: %s requests per %s (%s %s)\n", name.c_str(),
                perItem(program.requests, items).c_str(), unit, tool.c_str(),
                perItem(toolRun.requests, items).c_str());
    std::fflush(stdout);
}

void expectRows(WindowSession& session, int rows, const char* after) {
    if (session.form().list().size() != rows)
        throw std::runtime_error(std::string("wrong number of rows after ") + after);
}

void figuresAt(Report& report, const BenchSetup& setup, unsigned latencyMicros) {
    const std::string store = setup.dataDir + "/share-store";
    ensureTree(store + "/left", kShareTree);
    ensureTree(store + "/right", kShareTree);
    removeTree(store + "/copies");
    makeDirectories(store + "/copies");
    ShareMount share(store, setup.dataDir + "/share", latencyMicros);
    const std::string left = share.path() + "/left";
    const std::string right = share.path() + "/right";
    char label[32];
    std::snprintf(label, sizeof label, "share %g ms: ", latencyMicros / 1000.0);
    const std::string at = label;

    WindowSession session;
    ShareRun find1, leftDrop, find2, rightDrop, diff, compare, cp, sync;
    for (int run = 0; run < setup.runs; ++run) {
        measure(share, find1, [&] { return timeTool({"find", left, "-type", "f"}); });
        measure(share, leftDrop, [&] { return session.dropLeft(QByteArray::fromStdString(left)); });
        expectRows(session, kShareFiles, "the left drop");
        measure(share, find2, [&] { return timeTool({"find", right, "-type", "f"}); });
        measure(share, rightDrop,
                [&] { return session.dropRight(QByteArray::fromStdString(right)); });
        expectRows(session, kShareFiles, "the right drop");

        session.selectModeOption(Form1::CompModeOptIndex::Binary);
        measure(share, diff, [&] { return timeTool({"diff", "-rq", left, right}); });
        measure(share, compare, [&] { return session.compare(); });
        if (!session.lastBoxText().contains(QStringLiteral("vollkommen identisch")))
            throw std::runtime_error("the share's trees did not compare identical");

        const std::string copies = share.path() + "/copies/" + std::to_string(run);
        measure(share, cp, [&] { return timeTool({"cp", "-a", setup.shareCopySource(), copies}); });
        prepareCopyToRight(session, setup.shareCopySource(), copies + "-sync");
        measure(share, sync, [&] { return session.synchronise(); });
        if (session.form().list().size() != 0 || countFiles(copies + "-sync") != kCopiedFiles)
            throw std::runtime_error("the synchronisation did not copy every file to the share");
    }
    const std::string files = std::to_string(kShareFiles) + " files";
    report.ratio(at + "left drop " + files, leftDrop.seconds, "find", find1.seconds, 0.5, -1);
    requestsLine(at + "left drop", leftDrop, "find", find1, kShareFiles, "file");
    report.ratio(at + "right drop " + files + " (merge)", rightDrop.seconds, "find", find2.seconds,
                 0.5, -1);
    requestsLine(at + "right drop", rightDrop, "find", find2, kShareFiles, "file");
    report.ratio(at + "binary comparison of " + std::to_string(kShareFiles) + " identical pairs",
                 compare.seconds, "diff -rq", diff.seconds, 0.1, -1);
    requestsLine(at + "binary comparison", compare, "diff -rq", diff, kShareFiles, "pair");
    report.ratio(
        at + "synchronisation copying " + std::to_string(kCopiedFiles) + " files onto the share",
        sync.seconds, "cp -a", cp.seconds, 0.15, -1);
    requestsLine(at + "synchronisation", sync, "cp -a", cp, kCopiedFiles, "file");
    removeTree(store + "/copies");
}

}  // namespace

void shareFigures(Report& report, const BenchSetup& setup) {
    const std::string reason = ShareMount::unavailableReason();
    if (!reason.empty()) {
        std::printf("share: skipped, %s\n", reason.c_str());
        return;
    }
    ensureTree(setup.shareCopySource(), kCopySource);
    for (unsigned latencyMicros : setup.shareLatenciesMicros)
        figuresAt(report, setup, latencyMicros);
}

}  // namespace kestrama::bench
