/*
 * Runs several pair comparisons at once on worker threads, each with its own reader made for
 * another thread, a pacer and a ContentComparison. ask queues one pair, and takeNext returns the
 * next result while running whileWaiting. A shared stopping flag is read by the reader wrappers
 * and the pacers, so running pairs end at their next open, measure or chunk. The flag is cleared
 * once stopping is done.
 */
#include "comparison/pair_requests.h"

#include <chrono>

#include "platform/content_reader.h"

namespace kestrama {

// A thread's reader that opens nothing more once the run has stopped: a pair that is
// running then ends at its next request instead of reading on.
class PairRequests::StoppableReader final : public ContentReader {
public:
    StoppableReader(std::unique_ptr<ContentReader> reader, const std::atomic<bool>& stopping)
        : reader_(std::move(reader)), stopping_(stopping) {}
    qint64 fileLength(const QByteArray& path) override {
        return stopping_ ? -1 : reader_->fileLength(path);
    }
    Handle openForReading(const QByteArray& path) override {
        return stopping_ ? kNoFile : reader_->openForReading(path);
    }
    qint64 openFileLength(Handle file) override { return reader_->openFileLength(file); }
    qint64 readFully(Handle file, char* buffer, qint64 size) override {
        return reader_->readFully(file, buffer, size);
    }
    qint64 readRest(Handle file, char* buffer, qint64 size) override {
        return reader_->readRest(file, buffer, size);
    }
    void close(Handle file) override { reader_->close(file); }
    void forgetFolders() override { reader_->forgetFolders(); }
    void readFolderAhead(const QByteArray& folder) override {
        if (!stopping_) reader_->readFolderAhead(folder);
    }

private:
    std::unique_ptr<ContentReader> reader_;
    const std::atomic<bool>& stopping_;
};

std::unique_ptr<PairRequests> PairRequests::make(ContentReader& reader, int inFlight) {
    // With one or fewer in flight, or a reader that cannot serve another thread, no object is made
    // and null is returned.
    if (inFlight <= 1) return nullptr;
    std::vector<Reader> readers;
    for (int i = 0; i < inFlight; ++i) {
        std::unique_ptr<ContentReader> own = reader.readerForAnotherThread();
        if (!own) return nullptr;
        readers.push_back({std::move(own), nullptr, nullptr});
    }
    return std::unique_ptr<PairRequests>(new PairRequests(std::move(readers)));
}

PairRequests::PairRequests(std::vector<Reader> readers)
    : readers_(std::move(readers)), requests_(int(readers_.size())) {
    // Beside the run nothing yields: a pair only looks, after each chunk, whether the run
    // stopped.
    const Pace everyChunk{0, std::chrono::milliseconds(0)};
    for (Reader& reader : readers_) {
        reader.reader = std::make_unique<StoppableReader>(std::move(reader.reader), stopping_);
        // The pacer's keep-going check reads the shared flag, so a pair stops after the chunk in
        // which stop was called.
        reader.pacer = std::make_unique<Pacer>(
            [this] { return !stopping_.load(std::memory_order_relaxed); }, everyChunk);
        reader.comparison = std::make_unique<ContentComparison>(*reader.reader, *reader.pacer);
    }
}

PairRequests::~PairRequests() {
    stop();
}

// The flag stays raised during requests_.stop() and is cleared afterwards, so later asks are not
// refused by the readers.
void PairRequests::stop() {
    stopping_ = true;
    requests_.stop();
    stopping_ = false;
}

void PairRequests::ask(const QByteArray& leftPath, const QByteArray& rightPath) {
    // The paths are captured by value because the comparison runs later on whichever worker takes
    // it.
    requests_.ask([this, leftPath, rightPath](int worker) {
        Reader& reader = readers_[std::size_t(worker)];
        readFolderOnce(*reader.reader, leftPath);
        readFolderOnce(*reader.reader, rightPath);
        return reader.comparison->compare(leftPath, rightPath);
    });
}

void PairRequests::readFolderOnce(ContentReader& reader, const QByteArray& path) {
    // A path with no slash, or one only at the start such as "/a", gives no folder. "/x/a" reads
    // ahead "/x".
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) return;
    QByteArray folder = path.left(slash);
    {
        const std::lock_guard lock(foldersMutex_);
        // The set is shared by all workers, so each folder is read ahead only once per object, by
        // whichever worker reaches it first. The read itself happens outside the lock.
        if (!foldersRead_.insert(folder).second) return;
    }
    reader.readFolderAhead(folder);
}

ContentRelation PairRequests::takeNext(const std::function<bool()>& whileWaiting) {
    if (std::optional<ContentRelation> relation = requests_.takeNextWhileWaiting(whileWaiting))
        return *relation;
    // When no result is returned, all pairs still running are stopped before Stopped is reported.
    stop();
    return ContentRelation::Stopped;
}

}  // namespace kestrama
