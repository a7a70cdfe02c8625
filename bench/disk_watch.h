#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace kestrama::bench {

// Empties the page cache (after writing back what is dirty), so that the next reads come
// from the disk. Needs root.
void dropPageCache();
// Why the page cache cannot be dropped here; empty when it can.
std::string pageCacheDropUnavailableReason();

// What the disk did while it was watched.
struct DiskActivity {
    long long bytesRead = 0;
    int mostReadsInFlight = 0;
};

// Watches a measurement: the bytes this process and the children it waited for read from
// storage, and the most reads in flight at once on the block device that holds a folder,
// sampled by a thread of its own (the device's, so whatever else reads it counts there).
class DiskWatch {
public:
    explicit DiskWatch(const std::string& folder);
    ~DiskWatch();
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;

    // The device's name in /sys/dev/block ("254:0"); empty when the folder lies on none.
    const std::string& device() const { return device_; }
    void start();
    DiskActivity stop();

private:
    long long blocksRead() const;
    int readsInFlight() const;

    std::string device_;
    int inflightFd_ = -1;
    long long blocksAtStart_ = 0;
    std::atomic<bool> watching_{false};
    std::atomic<int> most_{0};
    std::thread sampler_;
};

}  // namespace kestrama::bench
