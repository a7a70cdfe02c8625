#include "sync/row_lanes.h"

#include <chrono>

#include "run/root_paths.h"

namespace kestrama {

namespace {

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
        lanes->idle_.push_back(lanes->lanes_.back().get());
    }
    return lanes;
}

RowLanes::RowLanes(int inFlight) : requests_(inFlight) {}

RowLanes::~RowLanes() {
    stopping_ = true;
    requests_.stop();
}

void RowLanes::ask(const SyncRow& row) {
    requests_.ask([this, row] { return carryOut(row); });
}

RowSynchroniser::FirstTries RowLanes::carryOut(const SyncRow& row) {
    Lane* lane = nullptr;
    {
        // Never more rows run than there are lanes.
        const std::lock_guard lock(idleMutex_);
        lane = idle_.back();
        idle_.pop_back();
    }
    RowSynchroniser::FirstTries tries = lane->carryOut(row);
    const std::lock_guard lock(idleMutex_);
    idle_.push_back(lane);
    return tries;
}

std::optional<RowSynchroniser::FirstTries> RowLanes::takeNext(
    const std::function<bool()>& whileWaiting) {
    while (!requests_.waitForNext(std::chrono::milliseconds(10)))
        if (!whileWaiting()) return std::nullopt;
    return requests_.takeNext();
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
