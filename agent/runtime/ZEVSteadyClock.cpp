/*
 * Reads std::chrono::steady_clock unless a test source is stored in the atomic; in that case both
 * calls read the source instead.
 */
#include "agent/runtime/ZEVSteadyClock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<ZEVSteadyClock::Source> replacement{nullptr};
}  // namespace

unsigned long ZEVSteadyClock::seconds() {
    if (Source source = replacement.load(std::memory_order_acquire)) return source();
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

unsigned long long ZEVSteadyClock::milliseconds() {
    // A replaced source counts whole seconds, so it is scaled: a source answering 5 gives 5000
    // milliseconds.
    if (Source source = replacement.load(std::memory_order_acquire)) return 1000ULL * source();
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

ZEVSteadyClock::Source ZEVSteadyClock::setSource(Source source) {
    return replacement.exchange(source, std::memory_order_acq_rel);
}
