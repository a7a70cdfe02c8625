#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file_operations.h"
#include "platform/message_prompter.h"
#include "run/ordered_requests.h"
#include "sync/row_synchroniser.h"

namespace kestrama {

struct RootPaths;

// The synchronisation on a network share: the rows after the one the run takes are carried
// out beside it, many at once, each whole on one lane (a thread's own file layer), and their
// first tries are handed back in row order. A row that may destroy a file (mayDestroy)
// starts only once every row asked before it has ended, so that a failure before it is
// asked about (and the run perhaps stopped) before it destroys anything; copies onto new
// names go on meanwhile. The run then takes each row as it always did,
// with those tries given: a failure's box comes in row order, and from the moment a row has
// failed no row after it starts until the run has taken it and its box is answered.
// Copies made beside the run are flushed each on its own before they take their names.
//
// The rows under way are spread over as many folders as the rows asked for reach: a file
// server makes the entries of one folder one at a time.
class RowLanes {
public:
    // A row carried out beside the run: its index in the list, the row as it was carried
    // out, and its first tries.
    struct Carried {
        qint32 row = 0;
        SyncRow syncRow;
        RowSynchroniser::FirstTries tries;
    };

    // Empty when `files` cannot make file layers for other threads, or for one in flight.
    static std::unique_ptr<RowLanes> make(FileOperations& files, const RootPaths& roots,
                                          int inFlight);
    ~RowLanes();
    RowLanes(const RowLanes&) = delete;
    RowLanes& operator=(const RowLanes&) = delete;

    bool hasRoom() const { return requests_.hasRoom(); }
    bool hasAsked() const { return requests_.outstanding() > 0; }
    void ask(qint32 index, const SyncRow& row);
    // The oldest row asked for and not dropped. While it is not there, whileWaiting is
    // called every few milliseconds; empty when it returns false (the run stops).
    std::optional<Carried> takeNext(const std::function<bool()>& whileWaiting);
    // The run stops: no further row starts, and a copy under way is given up (the rows
    // started can still be taken, so that each ends as it went; the others are dropped).
    void stop();
    // The rows are done: `files` takes over what the lanes changed, for the final flush, and
    // takes back the folders of the copies that failed.
    void handChangesTo(FileOperations& files);
    // Where the run and the lanes leave the folders of failed copies while rows are under way.
    FoldersToTakeBack& foldersToTakeBack() { return folders_; }

private:
    class Lane;
    explicit RowLanes(int inFlight);

    std::vector<std::unique_ptr<Lane>> lanes_;  // one for each worker
    std::atomic<bool> stopping_{false};
    FoldersToTakeBack folders_;
    OrderedRequests<Carried> requests_;
};

}  // namespace kestrama
