#pragma once

#include <future>
#include <system_error>

namespace kestrama {

// Starts work on a thread of its own and returns its future. Where no thread can be had,
// it runs the work here and returns an empty future (valid() is false): nothing is lost,
// it only takes longer.
// The thread gets a copy of work, so that work is still whole for the fallback.
template <typename Work>
std::future<void> startOnThread(const Work& work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        work();
        return {};
    }
}

}  // namespace kestrama
