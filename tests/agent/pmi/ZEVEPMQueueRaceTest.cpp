// Many submitters against the collector's drain and its shut-down: every request ends,
// served (0) or refused (34), and nothing races.
#include "LoopCollector.h"
#include "PmiTestWorld.h"

#include "agent/pmi/ZEVJavaAsynchProcessHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Request = ZEVEPMDataCollector::EPMCollectionRequest;

TEST(ZEVEPMQueueRaceTest, SubmittersAgainstTheDrainAndShutdown) {
    PmiTestWorld world;
    LoopCollector collector;
    ASSERT_EQ(1, collector.startBackgroundThread());
    std::atomic<int> served{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::vector<std::thread> submitters;
    for (int t = 0; t < 6; ++t) {
        submitters.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                Request request(Request::EPMAppServerData, "server1");
                collector.startProcessing(request);
                while (request.get()) {
                }
                unsigned code = request.getReturnCode();
                (code == 0 ? served : code == 34 ? refused : other).fetch_add(1);
            }
        });
    }
    // Stop while submissions are still coming.
    while (served.load() < 20) std::this_thread::yield();
    collector.shutdown();
    for (std::thread& s : submitters) s.join();
    EXPECT_EQ(240, served.load() + refused.load());
    EXPECT_EQ(0, other.load());
}

// A command whose submitter holds its run, between the submitter's thread and the runner's: the
// runner that has made the command's object waits for the submitter's word and runs only on a
// yes; a command completed without being taken (its object could not be made) lets the submitter
// go without a word; an unheld command runs at once. Each case many times over, the two sides on
// threads of their own.
TEST(ZEVEPMQueueRaceTest, AHeldCommandRunsOnlyOnItsSubmittersWord) {
    using Command = ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest;
    struct Case {
        const char* name;
        bool held;
        bool taken;  // the runner made the command's object
        bool word;   // the submitter's word once told
        bool told;   // what the submitter is told
        bool ran;
    } cases[] = {
        {"held and let run", true, true, true, true, true},
        {"held and held back", true, true, false, true, false},
        {"held, its object never made", true, false, false, false, false},
        {"not held", false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 200; ++round) {
            Command command(1, "/bin/true", 1);
            if (c.held) command.holdRun();
            std::atomic<int> ran{-1};
            std::thread runner([&] {
                if (c.taken) {
                    const bool run = command.takeToRun();
                    ran = run ? 1 : 0;
                }
                command.setComplete(ZEVReturnCode(ran.load() == 1 ? 0u : 84u));
            });
            bool told = false;
            if (c.held) {
                told = command.awaitTaken();
                if (told) command.letRun(c.word);
            }
            EXPECT_EQ(command.get(), nullptr);
            runner.join();
            ASSERT_EQ(told, c.told);
            ASSERT_EQ(ran.load() == 1, c.ran);
            ASSERT_EQ(command.getReturnCode(), c.ran ? 0u : 84u);
        }
    }
}

}  // namespace
