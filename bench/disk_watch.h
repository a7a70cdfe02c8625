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

// Watches the block device that holds a folder: the bytes read from it (its statistics'
// sectors) and the most reads it had in flight at once, sampled by a thread of its own.
// The counts are the whole device's, so they include whatever else reads it meanwhile.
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
    long long sectorsRead() const;
    int readsInFlight() const;

    std::string device_;
    int statFd_ = -1;
    int inflightFd_ = -1;
    long long sectorsAtStart_ = 0;
    std::atomic<bool> watching_{false};
    std::atomic<int> most_{0};
    std::thread sampler_;
};

}  // namespace kestrama::bench
