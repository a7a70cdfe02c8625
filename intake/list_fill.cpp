#include "intake/list_fill.h"

#include <QLatin1String>

#include "intake/file_date_text.h"
#include "intake/right_merge_index.h"
#include "intake/scan_result.h"
#include "list/ascii_case.h"
#include "platform/native_path.h"
#include "run/pacer.h"
#include "run/run_context.h"
#include "shell/increment.h"

namespace kestrama {
namespace {

constexpr int kYieldEvery = 64;

// Whether a full path contains the filter text, without regard to letter case.
class PathFilter {
public:
    explicit PathFilter(const QString& text)
        : text_(text),
          latin1_(text.toLatin1()),
          asciiOnly_(isAscii(latin1_) && text == QLatin1String(latin1_)) {}

    bool takesEverything() const { return text_.isEmpty(); }
    bool passes(const QByteArray& path) const {
        if (text_.isEmpty()) return true;
        // Most paths are ASCII: compare them in place instead of converting each one.
        if (asciiOnly_ && isAscii(path))
            return QLatin1String(path).contains(QLatin1String(latin1_), Qt::CaseInsensitive);
        return displayName(path).contains(text_, Qt::CaseInsensitive);
    }

private:
    QString text_;
    QByteArray latin1_;
    bool asciiOnly_;
};

// The loop shared by fill and merge: progress, filter and yield rule for every found path;
// take(i) handles each path that passes. False when the program is ending.
template <typename Take>
bool forEachFoundFile(RunContext& ctx, const FoundFileList& files, const QString& filterText,
                      Take take) {
    const PathFilter filter(filterText);
    const int n = int(files.size()) - 1;
    const bool yields = Pacer::givesTurns(ctx);
    for (int i = 1; i <= n; ++i) {
        ctx.view.setProgress(50.0 + 50.0 * double(i) / double(n));
        if (filter.takesEverything() || filter.passes(files[std::size_t(i)])) take(i);
        if (i % kYieldEvery == 0 && yields && !ctx.yieldToUi()) return false;
    }
    return true;
}

// Names that differ only in letter case name one file only where a side's file system takes
// both spellings for the same file (FAT, exFAT, NTFS, SMB shares, case-folded ext4
// folders); elsewhere they are two files, and pairing them would let the run replace one
// with the other.
bool oneFileInBothSpellings(RunContext& ctx, const QByteArray& leftName,
                            const QByteArray& rightName) {
    const auto oneFile = [&](const QByteArray& root, const QByteArray& own,
                             const QByteArray& other) {
        if (root.isEmpty()) return false;
        const FileIdentity file = ctx.directories.identityOf(root + own, false);
        return file.isValid() && file == ctx.directories.identityOf(root + other, false);
    };
    return oneFile(ctx.roots.root(Side::Right), rightName, leftName) ||
           oneFile(ctx.roots.root(Side::Left), leftName, rightName);
}

// What the scan read of found file i, written into a row's side.
void writeReadings(ComparisonList& list, int row, Side side, const ScanResult& scan, int i,
                   LocalStampFormatter& stamps) {
    list.setStamp(row, side, stamps.format(scan.times[std::size_t(i)]));
    list.setFingerprint(row, side, scan.fingerprints[std::size_t(i)]);
}

// Writes a found file's right side into a row, or into a new row at the end (row -1).
class RightRows {
public:
    RightRows(ComparisonList& list, const ScanResult& scan) : list_(list), scan_(scan) {}
    void enter(int row, int i, const QByteArray& name) {
        if (row < 0) {
            row = list_.size();
            list_.appendRow();
        }
        list_.setName(row, Side::Right, name);
        writeReadings(list_, row, Side::Right, scan_, i, stamps_);
    }

private:
    ComparisonList& list_;
    const ScanResult& scan_;
    LocalStampFormatter stamps_;
};

// A found file whose name only a case variant among the rows could take.
struct CaseVariant {
    int i;
    QByteArray folded;
};

// The merge's second pass, in scan order: a case variant joins a row only where it is that
// file. False when the program is ending.
bool placeCaseVariants(RunContext& ctx, const FoundFileList& files, RightMergeIndex& index,
                       RightRows& rows, const std::vector<CaseVariant>& waiting, int prefixLength) {
    const bool yields = Pacer::givesTurns(ctx);
    for (std::size_t k = 0; k < waiting.size(); ++k) {
        const QByteArray name = files.relativePath(std::size_t(waiting[k].i), prefixLength);
        const int row = index.takeCaseVariant(waiting[k].folded, [&](int candidate) {
            return oneFileInBothSpellings(ctx, ctx.list.name(candidate, Side::Left), name);
        });
        rows.enter(row, waiting[k].i, name);
        if ((k + 1) % kYieldEvery == 0 && yields && !ctx.yieldToUi()) return false;
    }
    return true;
}

}  // namespace

bool fillLeft(RunContext& ctx, const ScanResult& scan, int prefixLength, const QString& filter) {
    ComparisonList& list = ctx.list;
    list.reserve(int(scan.files.size()) - 1);
    LocalStampFormatter stamps;
    qint32 rowCounter = 0;
    return forEachFoundFile(ctx, scan.files, filter, [&](int i) {
        QUENSAMMLUNG::Increment(rowCounter);
        const int row = rowCounter - 1;  // always the end of the list
        list.insertRow(row, scan.files.relativePath(std::size_t(i), prefixLength));
        writeReadings(list, row, Side::Left, scan, i, stamps);
    });
}

bool mergeRight(RunContext& ctx, const ScanResult& scan, int prefixLength, const QString& filter) {
    RightRows rows(ctx.list, scan);
    RightMergeIndex index(ctx.list);
    // First pass, in the loop of progress and yields: exact names, and files no row can
    // take. Files that only a case variant could take wait for the second pass.
    std::vector<CaseVariant> waiting;
    const bool finished = forEachFoundFile(ctx, scan.files, filter, [&](int i) {
        const QByteArray name = scan.files.relativePath(std::size_t(i), prefixLength);
        QByteArray folded = RightMergeIndex::foldedName(name);
        int row = -1;
        switch (index.matchExactly(name, folded, row)) {
            case RightMergeIndex::Match::Exact:
                rows.enter(row, i, name);
                break;
            case RightMergeIndex::Match::None:
                rows.enter(-1, i, name);
                break;
            case RightMergeIndex::Match::CaseVariant:
                waiting.push_back({i, std::move(folded)});
                break;
        }
    });
    return finished && placeCaseVariants(ctx, scan.files, index, rows, waiting, prefixLength);
}

}  // namespace kestrama
