// Two trace-records requests on two files at once: each request has its own lists, row and
// file, and the text routines their buffers per thread, so each gets exactly its own rows.
#include "AppTraceKit.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class AppTraceConcurrency : public AppTraceAgent {};

TEST_F(AppTraceConcurrency, TwoRequestsOnTwoFilesAtOnceGetTheirOwnRows) {
    const std::string summary = "server1#inst#1700000000#1#/shop/cart#4711\n";
    for (int id : {31, 32}) {
        std::string text = summary;
        for (int i = 0; i < 300; ++i) {
            const std::string thread = "f" + std::to_string(id) + "-t" + std::to_string(i % 7);
            text += traceRecord(thread, std::to_string(1000 + i), 1, 0, "C" + std::to_string(id), "m" + std::to_string(i % 3));
            text += traceRecord(thread, std::to_string(1010 + i), 2, 0, "C" + std::to_string(id), "m" + std::to_string(i % 3));
        }
        writeTrace("zev" + std::to_string(id) + ".trc", text);
    }
    // The rows of each file alone.
    const std::vector<std::string> alone31 = recordRows(31), alone32 = recordRows(32);
    ASSERT_EQ(alone31.size(), 600u);
    ASSERT_EQ(alone32.size(), 600u);
    std::atomic<int> mismatches{0};
    auto run = [&](int id, const std::vector<std::string>& expected) {
        for (int round = 0; round < 5; ++round) {
            RequestDetail detail;
            detail.AddIntegerPredicate("TRACE_ID", INTF_EQ, id);
            auto request = FrameworkTest::Open("ZEVAPPTR", detail);
            if (!request || !request->TakeSample() || request->Rows() != expected) ++mismatches;
        }
    };
    std::thread first(run, 31, std::cref(alone31));
    std::thread second(run, 32, std::cref(alone32));
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Matched exits show 10 ms.
    EXPECT_EQ(recordOf(alone31[1]).time, 10);
}

}  // namespace
