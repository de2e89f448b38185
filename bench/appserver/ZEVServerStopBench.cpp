// A large server stopping: 60 000 methods with 200-byte class, method and signature names
// and their summaries are filed as two polls file them, then the server is marked stopped, the
// housekeeper's sweep retires its anchors, and the server is destroyed. Counters (milliseconds,
// means of the iterations): the longest time the marking and the sweep keep the server lock
// from a request (mark_lock_held_ms, sweep_lock_held_ms), the sweep's whole time (sweep_ms)
// and the anchors it retired (swept_anchors), and the destruction's time (destroy_ms).
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/appserver/ZEVPollFiling.h"
#include "agent/runtime/ZEVTime.h"
#include "bench/support/LargeApplication.h"
#include "platform/rw/RWOrdered.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

const std::size_t Methods = 60000;
using zevbench::BenchServer;

void filePoll(ZEVApplicationServerBase& server, unsigned intervalId) {
    RWOrdered samples;
    ZEVPollFiling filing(server, intervalId);
    for (std::size_t i = 0; i < Methods; ++i) {
        samples.insert(zevbench::largeApplicationMethod(i).release());
        // About the frame a sample of three 200-byte names comes in.
        filing.held(samples, 700);
    }
    filing.finish(samples);
}

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// While a step runs on the calling thread, another thread asks for the server lock (shared,
// without waiting) again and again, as requests would: the longest stretch in which it could
// not have it is what the step made every request to the server wait.
class LockWatch {
public:
    explicit LockWatch(ZEVApplicationServerBase& server) : server(server), thread([this] { watch(); }) {}
    // Ends the watch; answers the longest stretch without the lock, in milliseconds.
    double longestHeldMillis() {
        done = true;
        thread.join();
        return longest;
    }

private:
    void watch() {
        Clock::time_point lastGrant = Clock::now();
        while (!done) {
            if (server.lock(ZEVShared, ZEVNoWait) != 0) continue;
            server.release(ZEVShared);
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - lastGrant).count());
            lastGrant = now;
        }
    }

    ZEVApplicationServerBase& server;
    std::atomic<bool> done{false};
    double longest = 0;
    std::thread thread;
};

unsigned long twoHoursLater() { return ZEVTime().seconds() + 7200; }

void BM_StopLargeServer(benchmark::State& state) {
    double markHeld = 0, sweepHeld = 0, sweep = 0, destroy = 0, removed = 0;
    for (auto _ : state) {
        auto server = std::make_unique<BenchServer>();
        filePoll(*server, 1);
        filePoll(*server, 2);
        LockWatch marking(*server);
        server->setStatus(ZEVApplicationServerBase::Stopped);
        markHeld += marking.longestHeldMillis();
        // The sweep comes when the stopped server's history has passed RetainHistory.
        ZEVApplicationServerBase::setClock(&twoHoursLater);
        const std::size_t filed = server->getResourceAnchorTable().entries();
        LockWatch sweeping(*server);
        const Clock::time_point start = Clock::now();
        for (int source = 0; source < ZEVSample::UnknownDataSource; ++source)
            server->removeObsoleteResourceAnchorsByTime(static_cast<ZEVSample::_DataSource>(source));
        sweep += millisSince(start);
        sweepHeld += sweeping.longestHeldMillis();
        ZEVApplicationServerBase::setClock(nullptr);
        removed += static_cast<double>(filed - server->getResourceAnchorTable().entries());
        const Clock::time_point destroying = Clock::now();
        server.reset();
        destroy += millisSince(destroying);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["mark_lock_held_ms"] = markHeld / n;
    state.counters["sweep_ms"] = sweep / n;
    state.counters["sweep_lock_held_ms"] = sweepHeld / n;
    state.counters["destroy_ms"] = destroy / n;
    state.counters["swept_anchors"] = removed / n;
}

BENCHMARK(BM_StopLargeServer)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zevbench::runServerBenchmarks(argc, argv); }
