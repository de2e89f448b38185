// Eight threads walk, find and define servers in one agent at once; the agent lock keeps
// the registry and its indexes consistent (run under ThreadSanitizer).
#include "AppServerTestKit.h"

#include "agent/runtime/ZEVRecovery.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST_F(AppServerAgent, WalksFindsAndDefinesFromEightThreads) {
    startAgent("");
    ZEVAgent* agent = ZEVAgent::getAgent();
    const int definers = 4, walkers = 4, perDefiner = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int d = 0; d < definers; ++d)
        threads.emplace_back([&, d] {
            ZEVProtect("ZEVTASRV", "define", [&] {
                for (int i = 0; i < perDefiner; ++i) {
                    // Four definers of 25 servers each give 100 distinct names, s0-0 through
                    // s3-24, which the final count and the lookup of s3-24 check.
                    std::string name = "s" + std::to_string(d) + "-" + std::to_string(i);
                    agent->defineNewAppServer(makeServer(name.c_str(), ZEVApplicationServerBase::Stopped).release());
                    // Each definer looks up the server it just defined, so a lookup that misses a
                    // completed definition counts a failure.
                    if (agent->findAppServer(name.c_str()) == nullptr) ++failures;
                }
            });
        });
    for (int w = 0; w < walkers; ++w)
        threads.emplace_back([&] {
            ZEVProtect("ZEVTASRV", "walk", [&] {
                for (int round = 0; round < 50; ++round) {
                    // The shared lock is held across the whole walk because definers insert into
                    // the registry while the iterator reads it.
                    agent->lock(ZEVShared);
                    std::unique_ptr<RWSlistCollectablesIterator> walk(agent->getAppServerIterator());
                    while (RWCollectable* item = (*walk)()) {
                        auto* server = static_cast<ZEVApplicationServerBase*>(item);
                        if (server->getResourceName()[0] != 's') ++failures;
                    }
                    agent->release(ZEVShared);
                    // This lookup runs after the shared lock is released, alongside the definers.
                    agent->findAppServerMatchingSubnode("s0-0:host1:ZEVB");
                }
            });
        });
    // All eight threads are joined before the failure count is read.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(agent->appServerCount(), static_cast<std::size_t>(definers * perDefiner));
    EXPECT_NE(agent->findAppServerMatchingSubnode("s3-24:host1:ZEVB"), nullptr);
}

}  // namespace
