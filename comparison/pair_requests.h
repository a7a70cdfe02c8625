#pragma once

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "comparison/content_comparison.h"
#include "run/ordered_requests.h"
#include "run/pacer.h"

namespace kestrama {

class ContentReader;

// The binary comparison of pairs on a network share: many pairs are read at once, ahead of
// the row the run marks, and their relations come back in row order. Each thread reads
// with a reader of its own, made by the run's reader.
class PairRequests {
public:
    // Empty when reader cannot be used beside the run (see ContentReader): the run then
    // compares each pair in place.
    static std::unique_ptr<PairRequests> make(ContentReader& reader, int inFlight);
    ~PairRequests();
    PairRequests(const PairRequests&) = delete;
    PairRequests& operator=(const PairRequests&) = delete;

    // Whether another pair may be asked for before the oldest relation is taken.
    bool hasRoom() const { return requests_.hasRoom(); }
    void ask(const QByteArray& leftPath, const QByteArray& rightPath);
    // The relation of the oldest pair asked for. While it is not there, whileWaiting is
    // called every few milliseconds (the window's turns); when it returns false, every
    // pair still asked for is dropped and the answer is Stopped.
    ContentRelation takeNext(const std::function<bool()>& whileWaiting);

private:
    class StoppableReader;
    struct Reader {
        std::unique_ptr<ContentReader> reader;
        std::unique_ptr<Pacer> pacer;
        std::unique_ptr<ContentComparison> comparison;
    };
    explicit PairRequests(std::vector<Reader> readers);
    // The first pair of a folder lists it: the pairs after it need no look-up of their own.
    void readFolderOnce(ContentReader& reader, const QByteArray& path);
    void stop();

    std::vector<Reader> readers_;  // one for each worker
    std::atomic<bool> stopping_{false};
    std::set<QByteArray> foldersRead_;
    std::mutex foldersMutex_;
    OrderedRequests<ContentRelation> requests_;
};

}  // namespace kestrama
