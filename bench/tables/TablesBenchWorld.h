// What the table benchmarks share: the agent of the table tests with two running servers,
// "small" and "large", each carrying the collector frames a benchmark makes for it, filed as
// one poll; the row count of a request on one of them; and the paired timing of a request
// on the large server against the small one.
#pragma once

#include "ProfilerTablesKit.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/tables/ZEVTableGroup.h"
#include "bench/support/PairedTiming.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TablesBenchWorld : public AppServerAgent {
public:
    TablesBenchWorld(const ZEVTableGroup& tables, int (*samples)()) : group(tables), registerSamples(samples) {}
    void TestBody() override {}

    // Starts the agent on `config`, loads at least `tables` of the group's tables and files
    // counts[s] frames, made by `frame(s, i)`, under server s (0 small, 1 large). False where
    // any of it fails.
    bool start(const char* config, int tables, const int (&counts)[2],
               const std::function<proftables::Frame(int, int)>& frame) {
        SetUp();
        startAgent(config);
        if (!agent) return false;
        registerSamples();
        group.registerTables();
        if (ZEVTableLoader::loadTables() < tables) return false;
        const char* names[] = {"small", "large"};
        for (int s = 0; s < 2; ++s) {
            auto* server = new proftables::ProfilerTableServer(names[s], ZEVApplicationServerBase::Running,
                                                               4711 + static_cast<unsigned>(s));
            server->init();
            agent->defineNewAppServer(server);
            subnodes[s] = server->getSubnodeName();
            std::vector<proftables::Frame> frames;
            frames.reserve(static_cast<std::size_t>(counts[s]));
            for (int i = 0; i < counts[s]; ++i) frames.push_back(frame(s, i));
            if (proftables::filePoll(*server, frames, 1) != counts[s]) return false;
        }
        return true;
    }
    void stop() {
        FrameworkTest::Reset();
        group.releaseManagers();
        ZEVTableLoader::reset();
        TearDown();
    }
    // A request of the server's subnode alone.
    RequestDetail on(int server) const {
        RequestDetail detail;
        detail.AddSubnode(subnodes[server]);
        return detail;
    }
    // The row count of one request of the table, or -1 where it is refused or fails.
    static int rowCount(const char* table, const RequestDetail& detail) {
        auto request = FrameworkTest::Open(table, detail);
        return request && request->TakeSample() ? request->RowCount() : -1;
    }

private:
    const ZEVTableGroup& group;
    int (*registerSamples)();
    std::string subnodes[2];
};

// Times `subject` against `baseline` in batches of `perBatch` items while the state runs,
// with the counters "<names[0]>_ns", "<names[1]>_ns" and names[2] (their ratio); skips where
// the world did not start. The world is stopped either way.
template <class Subject, class Baseline>
void timePaired(benchmark::State& state, TablesBenchWorld& world, bool started, int perBatch, Subject&& subject,
                Baseline&& baseline, const char* const (&names)[3]) {
    if (!started) {
        state.SkipWithError("the agent, its tables or its samples did not start");
        world.stop();
        return;
    }
    PairedTiming timing;
    for (auto _ : state) timing.batch(subject, baseline);
    timing.report(state, perBatch, names[0], names[1], names[2]);
    world.stop();
}
