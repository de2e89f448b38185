// The event tables' pushes from their real sources on their real threads: the log-file
// collector's thread scans a real log file while several threads log product events and
// requests of both tables open, take their samples and close (run under ThreadSanitizer).
// A request open throughout gets every event once, each source's in its order. And a
// server's status values are read by the status table while they are written.
#include "RowBytes.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/events/ZEVLogFile.h"
#include "agent/events/ZEVLogFileCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/tables/ZEVASERRTable.h"
#include "agent/tables/ZEVEventTables.h"
#include "agent/tables/ZEVPREVTable.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> pushedIds(FrameworkTest::Request& request, std::size_t offset, std::size_t width) {
    std::vector<std::string> ids;
    for (const auto& batch : request.Dispatched())
        for (const std::string& row : batch) ids.push_back(row.substr(offset, width).c_str());
    return ids;
}

TEST(EventPushConcurrency, LogScansAndLoggingThreadsPushWhileRequestsComeAndGo) {
    char pattern[] = "/tmp/zev-eventpush-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string log = dir + "/server1_stdout.log";
    std::ofstream(log).flush();

    ZEVAgentEnvironment environment;
    environment.getProductEventCollector()->setMaxSamples(1000);
    FrameworkTest::Reset();
    ASSERT_EQ(zev_zevaserr_init(), 0u);
    ASSERT_EQ(zev_zevprev_init(), 0u);
    ZEVEventTables::installPushes();
    {
        ZEVLogFileCollector collector(1);
        ZEVLogFile* file = new ZEVLogFile(log.c_str(), 1, 1000, nullptr);
        ASSERT_EQ(collector.startBackgroundThread(), 1);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!file->successful() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(file->successful(), 1);

        auto logRequest = FrameworkTest::Open("ZEVASERR", RequestDetail());
        auto productRequest = FrameworkTest::Open("ZEVPREV", RequestDetail());
        ASSERT_TRUE(logRequest && productRequest);

        const int records = 60;
        const int loggers = 3;
        const int messages = 40;
        std::thread writer([&] {
            for (int i = 0; i < records; ++i) {
                std::ofstream(log, std::ios::app)
                    << "[9/26/04 14:03:55:123 EDT] 0000000a WebContainer  A R" << 1000 + i << "I: record\n";
                if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
        std::vector<std::thread> logging;
        for (int t = 0; t < loggers; ++t)
            logging.emplace_back([&, t] {
                for (int i = 0; i < messages; ++i) {
                    const std::string text = "T" + std::to_string(t) + "M" + std::to_string(100 + i) + " logged";
                    environment.getProductEventCollector()->postProductEvent("x.cpp", "f", i, nullptr, 0, text.c_str());
                }
            });
        std::thread churn([] {
            for (int i = 0; i < 30; ++i) {
                for (const char* table : {"ZEVASERR", "ZEVPREV"}) {
                    auto request = FrameworkTest::Open(table, RequestDetail());
                    if (request) request->TakeSample();
                }
            }
        });
        writer.join();
        for (std::thread& t : logging) t.join();
        churn.join();

        until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pushedIds(*logRequest, 704, 10).size() < static_cast<std::size_t>(records) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> expected;
        for (int i = 0; i < records; ++i) expected.push_back("R" + std::to_string(1000 + i) + "I");
        EXPECT_EQ(pushedIds(*logRequest, 704, 10), expected);

        // Each logging thread's messages arrive once, in its order.
        std::map<std::string, std::vector<std::string>> byThread;
        for (const std::string& id : pushedIds(*productRequest, 276, 8)) byThread[id.substr(0, 2)].push_back(id);
        for (int t = 0; t < loggers; ++t) {
            std::vector<std::string> own;
            for (int i = 0; i < messages; ++i) own.push_back("T" + std::to_string(t) + "M" + std::to_string(100 + i));
            EXPECT_EQ(byThread["T" + std::to_string(t)], own);
        }
        logRequest.reset();
        productRequest.reset();
        collector.shutdown();
    }
    ZEVEventTables::removePushes();
    FrameworkTest::Reset();
    delete zev_zevaserr_static_manager.exchange(nullptr);
    delete zev_zevprev_static_manager.exchange(nullptr);
    EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// A server whose status the test writes as the PMI collector's thread does.
class StatusServer : public ZEVApplicationServerBase {
public:
    explicit StatusServer(const char* name) : ZEVApplicationServerBase(name) {}
    void setServerStatus(_AppServerStatus value) { status = value; }
};

// The status table reads a server's status, process id, start time and cluster name while
// the PMI collector's thread writes them.
TEST(EventPushConcurrency, AServersStatusIsReadWhileItIsWritten) {
    StatusServer server("server1");
    std::atomic<bool> done{false};
    std::thread pmi([&] {
        for (int i = 0; i < 2000; ++i) {
            server.setServerStatus(i % 2 ? ZEVApplicationServerBase::Running : ZEVApplicationServerBase::Stopped);
            server.setProcessId(static_cast<unsigned>(1000 + i));
            server.setStartupTime(1103039000000LL + i);
            server.setClusterName(i % 2 ? "ShopCluster" : "");
        }
        done = true;
    });
    bool finished = false;
    do {
        finished = done.load();
        const RWCString cluster = server.getClusterName();
        // Each value is one of those written (or the first), each read once since the writer
        // moves on; the cluster name is whole.
        const auto status = server.getStatus();
        EXPECT_TRUE(status == ZEVApplicationServerBase::Running || status == ZEVApplicationServerBase::Stopped ||
                    status == ZEVApplicationServerBase::Unknown);
        EXPECT_TRUE(cluster == "ShopCluster" || cluster.length() == 0) << cluster.data();
        EXPECT_TRUE(server.getProcessId() == 0 || server.getProcessId() >= 1000);
        EXPECT_TRUE(server.getStartTime() == 0 || server.getStartTime() >= 1103039000000LL);
    } while (!finished);
    pmi.join();
}

}  // namespace
