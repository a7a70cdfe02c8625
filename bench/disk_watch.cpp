/*
 * Lets the benchmark start from an empty page cache and see what storage did during a run.
 * DiskWatch finds a folder's block device from its device numbers and the sysfs inflight file.
 * start records the blocks read so far and launches a thread that samples reads in flight every
 * 200 microseconds. stop ends that thread and returns the bytes read since start along with the
 * largest sample.
 */
#include "disk_watch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace kestrama::bench {
namespace {

// The numbers of a small sysfs file, read again from its start.
int readNumbers(int fd, long long* values, int count) {
    if (fd < 0) return 0;
    char text[512];
    // pread from offset 0 rereads the file's current values on the same descriptor each time.
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    text[got] = '\0';
    int found = 0;
    const char* at = text;
    // %n gives the characters each number took so the scan moves past it, e.g. "12 3" yields 12,
    // then 3.
    for (int consumed = 0;
         found < count && std::sscanf(at, "%lld%n", &values[found], &consumed) == 1; ++found)
        at += consumed;
    return found;
}

}  // namespace

void dropPageCache() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    // Writing 3 drops both the page cache and the dentry and inode caches.
    if (fd < 0 || ::write(fd, "3", 1) != 1) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot drop the page cache");
    }
    ::close(fd);
}

std::string pageCacheDropUnavailableReason() {
    if (::geteuid() != 0) return "dropping the page cache needs root";
    if (::access("/proc/sys/vm/drop_caches", W_OK) != 0)
        return "/proc/sys/vm/drop_caches cannot be written here";
    return {};
}

DiskWatch::DiskWatch(const std::string& folder) {
    struct stat info {};
    // A major number of 0 marks a file system with no block device behind it, and device_ then
    // stays empty.
    if (::stat(folder.c_str(), &info) != 0 || major(info.st_dev) == 0) return;
    device_ = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    const std::string sys = "/sys/dev/block/" + device_;
    inflightFd_ = ::open((sys + "/inflight").c_str(), O_RDONLY | O_CLOEXEC);
    // Without the inflight file no device is named, and readsInFlight returns 0.
    if (inflightFd_ < 0) device_.clear();
}

DiskWatch::~DiskWatch() {
    if (watching_) stop();
    if (inflightFd_ >= 0) ::close(inflightFd_);
}

long long DiskWatch::blocksRead() const {
    // What this process and its finished children had read from storage, in 512-byte
    // blocks: other programs reading the same disk meanwhile do not count.
    long long blocks = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        if (::getrusage(who, &usage) == 0) blocks += usage.ru_inblock;
    }
    return blocks;
}

int DiskWatch::readsInFlight() const {
    long long values[2] = {};  // reads, writes
    return readNumbers(inflightFd_, values, 2) == 2 ? int(values[0]) : 0;
}

void DiskWatch::start() {
    most_ = 0;
    blocksAtStart_ = blocksRead();
    watching_ = true;
    sampler_ = std::thread([this] {
        while (watching_.load(std::memory_order_relaxed)) {
            const int now = readsInFlight();
            // Only the sampler thread stores most_, so a plain check and store suffice.
            if (now > most_.load(std::memory_order_relaxed)) most_ = now;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
}

DiskActivity DiskWatch::stop() {
    watching_ = false;
    if (sampler_.joinable()) sampler_.join();
    // ru_inblock counts 512-byte blocks, e.g. 2048 blocks give 1 MiB.
    return {(blocksRead() - blocksAtStart_) * 512, most_.load()};
}

}  // namespace kestrama::bench
