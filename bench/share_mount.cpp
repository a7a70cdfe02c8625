#include "share_mount.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "anchor_tools.h"
#include "synthetic_trees.h"

namespace kestrama::bench {
namespace {

// What the share's counter file says: the requests, the fsync requests, then by kind.
struct Counts {
    std::int64_t requests = -1;
    std::int64_t fsyncs = -1;
    std::string byKind;
};

Counts readCounts(const std::string& mountPoint) {
    std::ifstream counter(mountPoint + "/.requests");
    Counts counts;
    counter >> counts.requests >> counts.fsyncs;
    counter.ignore(1);  // the end of the line
    for (std::string line; std::getline(counter, line);) counts.byKind += line + '\n';
    return counts;
}

}  // namespace

std::string ShareMount::unavailableReason() {
#ifndef KESTRAMA_LATENCY_FS
    return "the benchmark was built without fuse3 (libfuse3-dev)";
#else
    if (::geteuid() != 0) return "mounting the FUSE share needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is not available";
    return {};
#endif
}

ShareMount::ShareMount(const std::string& store, std::string mountPoint, unsigned latencyMicros)
    : mountPoint_(std::move(mountPoint)) {
#ifndef KESTRAMA_LATENCY_FS
    (void)store;
    (void)latencyMicros;
    throw std::runtime_error(unavailableReason());
#else
    makeDirectories(store);
    makeDirectories(mountPoint_);
    ::umount2(mountPoint_.c_str(), MNT_DETACH);  // a mount a killed run left
    // It returns once the share answers; 64 threads so that many requests may wait at once.
    runChild({KESTRAMA_LATENCY_FS, "--source=" + store,
              "--latency-us=" + std::to_string(latencyMicros), mountPoint_, "-o",
              "max_threads=64"});
    if (requests() < 0)
        throw std::runtime_error("the share at " + mountPoint_ + " does not answer");
#endif
}

ShareMount::~ShareMount() {
    if (::umount2(mountPoint_.c_str(), 0) != 0 && errno == EBUSY)
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

std::int64_t ShareMount::requests() const {
    return readCounts(mountPoint_).requests;
}

std::int64_t ShareMount::fsyncRequests() const {
    return readCounts(mountPoint_).fsyncs;
}

std::string ShareMount::requestsByKind() const {
    return readCounts(mountPoint_).byKind;
}

void ShareMount::letCachesExpire() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
}

}  // namespace kestrama::bench
