#include "sync/row_lanes.h"

#include "run/root_paths.h"

namespace kestrama {

namespace {

// Rows asked for ahead of the run per lane: enough to reach many folders of a tree of
// usual folder sizes (twice as many measured no faster); each waits as a few hundred bytes.
constexpr std::size_t kRowsAheadPerLane = 32;

// The folder a row changes, as the group its request is spread by: the same on both sides.
std::size_t folderGroup(const SyncRow& row) {
    const QByteArray& name =
        row.name[Side::Left].isEmpty() ? row.name[Side::Right] : row.name[Side::Left];
    return qHash(QByteArrayView(name).first(std::max<qsizetype>(name.lastIndexOf('/'), 0)));
}

// A failure is asked about when the run takes its row: nothing after it starts meanwhile.
bool failed(const RowLanes::Carried& carried) {
    return !carried.tries.empty() && !carried.tries.back().result.ok();
}

// Beside the run nobody is asked: the run asks when it takes the row.
class NobodyAsked final : public MessagePrompter {
public:
    MessageAnswer ask(const MessageRequest&) override { return MessageAnswer::Abort; }
};

// A copy beside the run is given up once the run stops.
class StopWatch final : public CopyProgress {
public:
    explicit StopWatch(const std::atomic<bool>& stopping) : stopping_(stopping) {}
    bool copied(qint64) override { return !stopping_; }

private:
    const std::atomic<bool>& stopping_;
};

}  // namespace

class RowLanes::Lane {
public:
    Lane(std::unique_ptr<FileOperations> files, const RootPaths& roots,
         const std::atomic<bool>& stopping, FoldersToTakeBack& folders)
        : files(std::move(files)),
          progress_(stopping),
          rows_(*this->files, nobody_, roots, &progress_) {
        rows_.takeFoldersBackLater(&folders);
    }

    RowSynchroniser::FirstTries carryOut(const SyncRow& row) {
        RowSynchroniser::FirstTries tries;
        rows_.noteFirstTriesIn(&tries);
        std::unique_ptr<PendingCopy> none;
        rows_.carryOut(row, none);
        rows_.noteFirstTriesIn(nullptr);
        return tries;
    }

    std::unique_ptr<FileOperations> files;

private:
    NobodyAsked nobody_;
    StopWatch progress_;
    RowSynchroniser rows_;
};

std::unique_ptr<RowLanes> RowLanes::make(FileOperations& files, const RootPaths& roots,
                                         int inFlight) {
    if (inFlight <= 1) return nullptr;
    std::unique_ptr<RowLanes> lanes(new RowLanes(inFlight));
    for (int i = 0; i < inFlight; ++i) {
        std::unique_ptr<FileOperations> own = files.filesForAnotherThread();
        if (!own) return nullptr;
        lanes->lanes_.push_back(
            std::make_unique<Lane>(std::move(own), roots, lanes->stopping_, lanes->folders_));
    }
    return lanes;
}

RowLanes::RowLanes(int inFlight)
    : requests_(inFlight, std::size_t(inFlight) * kRowsAheadPerLane, failed) {}

RowLanes::~RowLanes() {
    stopping_ = true;
    requests_.stop();
}

void RowLanes::ask(qint32 index, const SyncRow& row) {
    requests_.ask(
        [this, index, row](int worker) {
            return Carried{index, row, lanes_[std::size_t(worker)]->carryOut(row)};
        },
        folderGroup(row), mayDestroy(row));
}

std::optional<RowLanes::Carried> RowLanes::takeNext(const std::function<bool()>& whileWaiting) {
    return requests_.takeNextWhileWaiting(whileWaiting);
}

void RowLanes::stop() {
    stopping_ = true;
    requests_.dropWaiting();
}

void RowLanes::handChangesTo(FileOperations& files) {
    requests_.stop();
    for (const std::unique_ptr<Lane>& lane : lanes_) files.takeChangesOf(*lane->files);
    folders_.takeBack(files);
}

}  // namespace kestrama
