// Scripts watched from several threads at once, some leaving a child on their output, and the
// shut-down's end of the watching meeting watchers that tell: each is told once, none after the
// end, and the leftover reader takes the pipes of them all.
#include "agent/runtime/ZEVLeftoverOutput.h"
#include "agent/runtime/ZEVSystemCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

bool within(int seconds, bool (*condition)()) {
    for (int i = 0; i < seconds * 100 && !condition(); ++i) usleep(10000);
    return condition();
}

TEST(ZEVSystemCommandRace, ScriptsWatchedFromManyThreadsAreEachToldOnce) {
    constexpr int Threads = 4, ScriptsEach = 6;
    auto told = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> starters;
    for (int t = 0; t < Threads; ++t) {
        starters.emplace_back([t, told] {
            for (int i = 0; i < ScriptsEach; ++i) {
                // Every other script leaves a child holding its output for a moment.
                const std::string script = (i % 2 ? "(sleep 1; echo late) & " : "") + std::string("echo ") +
                                           std::to_string(t * ScriptsEach + i) + " >&2; exit " + std::to_string(i % 3);
                EXPECT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", {"sh", "-c", script.c_str()},
                                                       [told](const ZEVSystemCommand::End&) { ++*told; }),
                          0u);
            }
        });
    }
    for (std::thread& starter : starters) starter.join();
    EXPECT_TRUE(within(60, [] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_EQ(told->load(), Threads * ScriptsEach);
    EXPECT_TRUE(within(60, [] { return ZEVLeftoverOutput::held() == 0; }));
}

TEST(ZEVSystemCommandRace, TheEndOfTheWatchingMeetsWatchersThatTell) {
    auto told = std::make_shared<std::atomic<int>>(0);
    auto late = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", {"sh", "-c", i % 2 ? "exit 1" : "sleep 0.05"},
                                               [told, late, ended](const ZEVSystemCommand::End&) {
                                                   if (ended->load()) *late = true;
                                                   ++*told;
                                               }),
                  0u);
    ZEVSystemCommand::endWatching();
    *ended = true;
    EXPECT_TRUE(within(60, [] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_FALSE(late->load()) << "a watcher was told after the end of the watching";
    EXPECT_LE(told->load(), 8);
}

}  // namespace
