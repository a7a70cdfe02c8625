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

// The share's counter file: the counts, then the requests by kind, which it returns.
std::string readCounter(const std::string& mountPoint, ShareCounts& counts) {
    std::ifstream counter(mountPoint + "/.requests");
    counter >> counts.requests >> counts.fileFsyncs >> counts.folderFsyncs;
    counter.ignore(1);  // the end of the line
    std::string byKind;
    for (std::string line; std::getline(counter, line);) byKind += line + '\n';
    return byKind;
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
    if (counts().requests < 0)
        throw std::runtime_error("the share at " + mountPoint_ + " does not answer");
#endif
}

ShareMount::~ShareMount() {
    if (::umount2(mountPoint_.c_str(), 0) != 0 && errno == EBUSY)
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

ShareCounts ShareMount::counts() const {
    ShareCounts counts;
    readCounter(mountPoint_, counts);
    return counts;
}

std::string ShareMount::requestsByKind() const {
    ShareCounts counts;
    return readCounter(mountPoint_, counts);
}

void ShareMount::letCachesExpire() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
}

}  // namespace kestrama::bench
