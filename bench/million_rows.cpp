#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numeric>
#include <random>
#include <stdexcept>

#include "anchor_tools.h"
#include "figures.h"
#include "main_window/form1.h"
#include "page_cache.h"
#include "window_session.h"

namespace kestrama::bench {
namespace {

constexpr int kRows = 1'000'000;

// A relative path as a scan of a deep tree would report it.
QByteArray nameFor(int i) {
    char text[96];
    const int a = i % 997, b = i % 89, c = i % 13;
    switch (i % 4) {
        case 0:
            std::snprintf(text, sizeof text, "Datei_%07d.bin", i);
            break;
        case 1:
            std::snprintf(text, sizeof text, "Ordner_%04d/Datei_%07d.bin", a, i);
            break;
        case 2:
            std::snprintf(text, sizeof text, "Ordner_%04d/Bilder_%02d/datei_%07d.jpg", a, b, i);
            break;
        default:
            std::snprintf(text, sizeof text, "Ordner_%04d/Projekte_%02d/Teil_%02d/Datei_%07d.txt",
                          a, b, c, i);
    }
    return QByteArray(text);
}

kestrama::StampText stampFor(std::int64_t seconds) {
    const time_t t = time_t(seconds);
    tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return kestrama::StampText::fromLatin1(text, 19);
}

// A million rows in random order: most files on both sides (a third of them newer on the
// left, a third newer on the right), a few on one side only; marked as an age comparison
// would mark them.
void fillRows(kestrama::ComparisonList& list) {
    using kestrama::Marker;
    using kestrama::Side;
    std::vector<int> order(kRows);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    std::mt19937 random(4);
    list.clear();
    list.reserve(kRows);
    list.beginBatch();
    for (int row = 0; row < kRows; ++row) {
        const int i = order[std::size_t(row)];
        const QByteArray name = nameFor(i);
        const bool leftOnly = i % 50 == 0, rightOnly = i % 50 == 1;
        const std::int64_t time = 1577836800 + random() % 100'000'000;
        list.appendRow(rightOnly ? QByteArray() : name);
        if (!rightOnly) list.setStamp(row, Side::Left, stampFor(time));
        if (leftOnly) {
            list.setMarker(row, Marker::OnlyLeft);
            continue;
        }
        list.setName(row, Side::Right, name);
        list.setStamp(row, Side::Right,
                      stampFor(time + (i % 3 == 0   ? 0
                                       : i % 3 == 1 ? 3600
                                                    : -3600)));
        list.setMarker(row, rightOnly    ? Marker::OnlyRight
                            : i % 3 == 0 ? Marker::Same
                            : i % 3 == 1 ? Marker::CopyToLeft
                                         : Marker::CopyToRight);
    }
    list.endBatch();
}

bool sortedByLeftName(const kestrama::ComparisonList& list) {
    for (int row = 1; row < list.size(); row += 997)
        if (list.text(row - 1, kestrama::ListColumn::LeftName)
                .compare(list.text(row, kestrama::ListColumn::LeftName), Qt::CaseInsensitive) > 0)
            return false;
    return true;
}

}  // namespace

void ageComparisonFigure(Report& report, const BenchSetup& setup) {
    WindowSession session;
    fillRows(session.form().list());
    session.selectModeOption(Form1::CompModeOptIndex::Age);

    const auto compare = [&session] {
        const double seconds = session.compare();
        if (!session.lastBoxText().contains(QStringLiteral("von 1000000 Dateien")))
            throw std::runtime_error("unexpected report: " + session.lastBoxText().toStdString());
        return seconds;
    };
    // A run takes some 50 ms, where the machine's jitter alone is a few per cent: each
    // sample is the mean of several runs, taken in turns with the other kind.
    constexpr int kRunsPerSample = 10;
    Samples unchecked, checked;
    double gap = 0;
    for (int run = 0; run < setup.runs; ++run) {
        double uncheckedSum = 0, checkedSum = 0;
        for (int repeat = 0; repeat < kRunsPerSample; ++repeat) {
            session.setSpeedCheck(false);
            uncheckedSum += compare();
            gap = std::max(gap, session.lastLongestGapMs());
            session.setSpeedCheck(true);
            checkedSum += compare();
        }
        unchecked.push_back(uncheckedSum / kRunsPerSample);
        checked.push_back(checkedSum / kRunsPerSample);
    }
    session.setSpeedCheck(false);
    report.seconds("age comparison of 1000000 rows", unchecked, 0.25, gap);
    report.yieldCost("age comparison", unchecked, checked, 3);
}

void sortFigures(Report& report, const BenchSetup& setup) {
    WindowSession session;
    fillRows(session.form().list());
    Samples byName, byMarker;
    for (int run = 0; run < setup.runs; ++run) {
        session.clickHeader(
            ListColumn::LeftStamp);  // a random order again: the left times are random
        byName.push_back(session.clickHeader(kestrama::ListColumn::LeftName));
        if (!sortedByLeftName(session.form().list()))
            throw std::runtime_error("not sorted by column 1");
        byMarker.push_back(session.clickHeader(kestrama::ListColumn::Marker));
    }
    report.seconds("sorting 1000000 rows by column 1", byName, 0.25, -1);
    report.seconds("sorting 1000000 rows by column 2", byMarker, 0.6, -1);
}

namespace {

// The first line of the memory child's output: its own peak in KiB.
constexpr char kPeakLine[] = "peak KiB ";

// A field of this process's status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long long statusKiB(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    long long kib = -1;
    char line[256];
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (!std::strncmp(line, field, length) && line[length] == ':')
            kib = std::atoll(line + length + 1);
    std::fclose(status);
    return kib;
}

// With KESTRAMA_BENCH_DEBUG set, the child tells its resident size after each step.
void traceResidentSize(const char* step) {
    if (!std::getenv("KESTRAMA_BENCH_DEBUG")) return;
    std::fprintf(stderr, "  after %s: VmHWM %lld kB, VmRSS %lld kB\n", step, statusKiB("VmHWM"),
                 statusKiB("VmRSS"));
}

}  // namespace

// The child tells its own peak. The peak its wait status reports (ru_maxrss) would be the
// larger of the child's and the benchmark's: at its start the child still runs in the
// benchmark's memory, and the kernel keeps that memory's peak as the child's.
void memoryFigure(Report& report, const BenchSetup& setup) {
    warmMetadata(setup.million());
    ChildRun child = runChild({setup.self, "--memory-child", setup.million()});
    std::string& output = child.output;
    if (output.rfind(kPeakLine, 0) != 0) throw std::runtime_error("no peak from the child");
    const long long peakKiB = std::atoll(output.c_str() + std::strlen(kPeakLine));
    output.erase(0, output.find('\n') + 1);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    report.megabytes("peak resident memory with 1000000 rows", double(peakKiB) * 1024 / 1e6, 160,
                     output);
}

int memoryChild(const std::string& tree) {
    traceResidentSize("start");
    WindowSession session;
    traceResidentSize("window");
    const QByteArray folder = QByteArray::fromStdString(tree);
    const double left = session.dropLeft(folder);
    traceResidentSize("left");
    const double right = session.dropRight(folder);
    traceResidentSize("right");
    session.selectModeOption(Form1::CompModeOptIndex::Age);
    const double compare = session.compare();
    traceResidentSize("compare");
    const double byMarker = session.clickHeader(kestrama::ListColumn::Marker);
    const double byName = session.clickHeader(kestrama::ListColumn::LeftName);
    traceResidentSize("sort");
    std::printf("%s%lld\n", kPeakLine, statusKiB("VmHWM"));
    std::printf(
        "%d rows; left drop %.2f s, right drop %.2f s, age comparison %.2f s, sorting by "
        "column 2 %.2f s and column 1 %.2f s",
        session.form().list().size(), left, right, compare, byMarker, byName);
    return session.form().list().size() == kRows ? 0 : 1;
}

}  // namespace kestrama::bench
