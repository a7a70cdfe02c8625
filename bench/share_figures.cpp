#include <unistd.h>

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
constexpr int kMixedRows = 5'000;  // half of them copies, half deletes
// 400 folders of 50 files of 1 to 8 KiB; the copy's source is a quarter of that.
const TreeShape kShareTree{400, 4, 50, 1024, 8192, 21};
const TreeShape kCopySource{100, 3, 50, 1024, 8192, 22};

TreeShape keeping(TreeShape shape, TreeShape::Kept kept) {
    shape.kept = kept;
    return shape;
}

// The copy source's files split in two, in the same folders with their names in turns:
// the even ones are copied onto the share, the odd ones stand there to be deleted.
const TreeShape kMixedCopies = keeping(kCopySource, TreeShape::Kept::Even);
const TreeShape kMixedDeletes = keeping(kCopySource, TreeShape::Kept::Odd);

// One run of a tool or of the program on the share: its time and the requests it caused
// (those of the last run).
struct ShareRun {
    Samples seconds;
    ShareCounts caused;
};

bool debugging() {
    return qEnvironmentVariableIsSet("KESTRAMA_BENCH_DEBUG");
}

template <typename Run>
void measure(const ShareMount& share, ShareRun& into, Run run) {
    ShareMount::letCachesExpire();
    const ShareCounts before = share.counts();
    const std::string kindsBefore = debugging() ? share.requestsByKind() : std::string();
    into.seconds.push_back(run());
    const ShareCounts after = share.counts();
    into.caused = {after.requests - before.requests, after.fileFsyncs - before.fileFsyncs,
                   after.folderFsyncs - before.folderFsyncs};
    if (debugging())
        std::fprintf(stderr, "requests by kind, before:\n%safter:\n%s", kindsBefore.c_str(),
                     share.requestsByKind().c_str());
}

std::string perItem(std::int64_t requests, int items, const char* format = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, format, double(requests) / items);
    return text;
}

std::string requestsText(const std::string& name, const ShareRun& program, const std::string& tool,
                         const ShareRun& toolRun, int items, const char* unit) {
    return name + ": " + perItem(program.caused.requests, items) + " requests per " + unit + " (" +
           tool + " " + perItem(toolRun.caused.requests, items) + ")";
}

void requestsLine(const std::string& name, const ShareRun& program, const std::string& tool,
                  const ShareRun& toolRun, int items, const char* unit) {
    std::printf("%s\n", requestsText(name, program, tool, toolRun, items, unit).c_str());
    std::fflush(stdout);
}

void expectRows(WindowSession& session, int rows, const char* after) {
    if (session.form().list().size() != rows)
        throw std::runtime_error(std::string("wrong number of rows after ") + after);
}

// What a copy left in target (a folder of the share's store) must be the source's files.
void expectSameFiles(const std::string& source, const std::string& target, const char* after) {
    if (filesBelow(target) != filesBelow(source))
        throw std::runtime_error(std::string("after ") + after + ", " + target +
                                 " does not hold the files of " + source);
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
    // The synchronisation onto the folder `onto` of the share, its rows marked by prepare;
    // the folder must then hold the source's files, and the list no row.
    const auto synchronise = [&](ShareRun& into, auto prepare, const std::string& source,
                                 const std::string& onto, int rows) {
        prepare(session, source, share.path() + onto);
        expectRows(session, rows, "marking the rows to synchronise");
        measure(share, into, [&] { return session.synchronise(); });
        expectRows(session, 0, "the synchronisation onto the share");
        expectSameFiles(source, store + onto, "the synchronisation onto the share");
    };
    ShareRun find1, leftDrop, find2, rightDrop, diff, compare, cp, sync, cpRm, mixedSync;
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

        const std::string copies = "/copies/" + std::to_string(run);
        measure(share, cp, [&] {
            return timeTool({"cp", "-a", setup.shareCopySource(), share.path() + copies});
        });
        expectSameFiles(setup.shareCopySource(), store + copies, "cp -a");
        synchronise(sync, prepareCopyToRight, setup.shareCopySource(), copies + "-sync",
                    kCopiedFiles);

        // The files to delete are made in the store, past the share, as they would stand
        // on a server already.
        const std::string mixed = copies + "-mixed";
        makeTree(store + mixed + "-cp", kMixedDeletes);
        makeTree(store + mixed + "-sync", kMixedDeletes);
        ::sync();  // their write-back must not fall into a measurement
        std::vector<std::string> rm{"rm"};
        for (const std::string& file : filesBelow(store + mixed + "-cp"))
            rm.push_back(share.path() + mixed + "-cp/" + file);
        measure(share, cpRm, [&] {
            return timeTool({"cp", "-a", setup.shareMixedSource() + "/.",
                             share.path() + mixed + "-cp"}) +
                   timeTool(rm);
        });
        expectSameFiles(setup.shareMixedSource(), store + mixed + "-cp", "cp -a and rm");
        synchronise(mixedSync, prepareCopiesAmongDeletes, setup.shareMixedSource(), mixed + "-sync",
                    kMixedRows);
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
    // Each copy published on a share is flushed on its own before it takes its name; a
    // folder's flush does not bring a file's data to the disk, so it is told apart.
    report.atLeast(requestsText(at + "synchronisation", sync, "cp -a", cp, kCopiedFiles, "file"),
                   "fsync/copy", double(sync.caused.fileFsyncs) / kCopiedFiles, 1.0,
                   "fsyncdir/copy " + perItem(sync.caused.folderFsyncs, kCopiedFiles, "%.2f"));
    report.ratio(at + "synchronisation of " + std::to_string(kMixedRows) +
                     " rows, copies onto new names and deletes on the share in turns",
                 mixedSync.seconds, "cp -a and rm", cpRm.seconds, 1.0, -1);
    requestsLine(at + "copies and deletes", mixedSync, "cp -a and rm", cpRm, kMixedRows, "row");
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
    ensureTree(setup.shareMixedSource(), kMixedCopies);
    for (unsigned latencyMicros : setup.shareLatenciesMicros)
        figuresAt(report, setup, latencyMicros);
}

}  // namespace kestrama::bench
