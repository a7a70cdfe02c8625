#pragma once

#include <cstdint>
#include <string>

namespace kestrama::bench {

// What the share has answered so far.
struct ShareCounts {
    std::int64_t requests = -1;
    std::int64_t fileFsyncs = -1;    // fsync requests for files, among the requests
    std::int64_t folderFsyncs = -1;  // and for folders
};

// A network share simulated on this machine: the benchmark's FUSE passthrough of store,
// mounted at mountPoint, that waits latencyMicros before each answer and counts requests.
class ShareMount {
public:
    // Why no share can be mounted here (not root, no /dev/fuse, no fuse3 at build time);
    // empty when it can.
    static std::string unavailableReason();

    // Mounts it; throws std::runtime_error when the mount fails.
    ShareMount(const std::string& store, std::string mountPoint, unsigned latencyMicros);
    ~ShareMount();
    ShareMount(const ShareMount&) = delete;
    ShareMount& operator=(const ShareMount&) = delete;

    const std::string& path() const { return mountPoint_; }
    ShareCounts counts() const;
    // The requests so far by kind, one "kind count" a line.
    std::string requestsByKind() const;
    // Waits until the client's attribute and name caches (one second) have expired, so the
    // next run asks the share again, as a run a while later would.
    static void letCachesExpire();

private:
    std::string mountPoint_;
};

}  // namespace kestrama::bench
