// Four threads file and return samples on one server while housekeeping sweeps run (under
// ThreadSanitizer).
#include "AppServerTestKit.h"

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVRecovery.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes no data from each returned sample and answers 0; the test only drives the paths
// concurrently.
unsigned countSample(ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) { return 0; }

TEST_F(AppServerAgent, FilingAndReturningWhileASweepRuns) {
    startAgent("<MonitorAppServer Name=\"server1\" RetainHistory=\"0\" CollectHistorical=\"ALL\"/>\n");
    ZEVAgent* agent = ZEVAgent::getAgent();
    RecordingServer* server = makeServer("server1", ZEVApplicationServerBase::Running).release();
    agent->defineNewAppServer(server);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ZEVProtect("ZEVTASRV", "road", [&] {
                // An empty-named query returns every anchor of type 9.
                ZEVResourceAnchor all(static_cast<ZEVSample::_SampleType>(9), "");
                for (int i = 0; i < 200; ++i) {
                    // (t * 7 + i) % 40 gives names s0 to s39 shared by all threads, for example t
                    // = 1, i = 35 gives s2. That is why at most 40 anchors may remain.
                    std::string name = "s" + std::to_string((t * 7 + i) % 40);
                    server->saveSample(new RoadSample(9, name.c_str()), ZEVResourceAnchor::NormalSample, i);
                    server->returnSamples(&countSample, nullptr, &all,
                                          i % 5 ? ZEVResourceAnchor::NormalSample : ZEVResourceAnchor::HistoricalSample);
                    // At i = 0, 50, 100 and 150 each thread also removes obsolete anchors, racing
                    // the sweeper.
                    if (i % 50 == 0) server->removeObsoleteResourceAnchors(ZEVSample::PMIDataSource, i);
                }
            });
        });
    std::thread sweeper([&] {
        ZEVProtect("ZEVTASRV", "sweep", [&] {
            // done is set only after every filing thread has joined, so sweeps overlap all of the
            // filing.
            while (!done.load()) {
                agent->removeObsoleteResourceAnchorsByTime(ZEVSample::PMIDataSource);
                std::this_thread::yield();
            }
        });
    });
    for (std::thread& t : threads) t.join();
    done.store(true);
    sweeper.join();
    EXPECT_LE(server->getResourceAnchorTable().entries(), 40u);
}

}  // namespace
