// Readers on other threads wait until the file has been read, then see its values.
#include "ZEVConfigTestSupport.h"

#include <atomic>
#include <thread>

namespace {

using ReadyTest = ConfigTest;

// Both readers begin before the file is read. The agent getter and isExcluded must block until
// readFromFile finishes, and afterwards they must see the values it parsed.
TEST_F(ReadyTest, GettersOnOtherThreadsWaitForReadingThenSeeTheFile) {
    const std::string path = writeFile("zev.xml",
                                       "<r AgentId=\"late\" DiscoverInterval=\"9\">"
                                       "<MonitorAppServer Name=\"s1\" Exclude=\"Yes\"/></r>");
    ZEVConfigParms store;
    std::atomic<int> started{0};
    std::atomic<int> returned{0};
    std::string agentId;
    int discover = 0;
    int excluded = 0;
    std::thread agentReader([&] {
        // This counter rises before the blocking call, so the main thread knows the reader has
        // reached it; returned rises only after the call comes back.
        started.fetch_add(1);
        ZEVAgentConfigParms* agent = store.getAgentConfigParms();
        returned.fetch_add(1);
        agentId = agent->getAgentId();
        discover = agent->getDiscoverInterval();
    });
    std::thread serverReader([&] {
        started.fetch_add(1);
        excluded = store.isExcluded("s1");
        returned.fetch_add(1);
    });
    while (started.load() < 2) std::this_thread::yield();
    // Neither may return before the file is read, however long that takes.
    EXPECT_EQ(0, returned.load());
    // readFromFile answers 0 for a file it read, and this call is what releases the waiting
    // readers, so the joins come after it.
    EXPECT_EQ(0u, store.readFromFile(path.c_str()));
    agentReader.join();
    serverReader.join();
    EXPECT_EQ(2, returned.load());
    EXPECT_EQ("late", agentId);
    EXPECT_EQ(9, discover);
    // Exclude="Yes" on the server named s1 makes isExcluded answer 1.
    EXPECT_EQ(1, excluded);
}

TEST_F(ReadyTest, AFailedReadReleasesTheWaitersToo) {
    const std::string path = writeFile("bad.xml", "<r");
    ZEVConfigParms store;
    std::atomic<int> started{0};
    int collectorPort = 0;
    std::thread reader([&] {
        started.store(1);
        collectorPort = store.getAgentConfigParms()->getCollectorSessionPort();
    });
    while (!started.load()) std::this_thread::yield();
    // The truncated document makes readFromFile answer 113. The waiting reader must still return,
    // and it gets the port value the test expects after a failed read.
    EXPECT_EQ(113u, store.readFromFile(path.c_str()));
    reader.join();
    EXPECT_EQ(65535, collectorPort);
}

}  // namespace
