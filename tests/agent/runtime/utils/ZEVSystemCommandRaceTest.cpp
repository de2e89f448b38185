// Scripts watched from several threads at once, some leaving a child on their output, and the
// shut-down's end of the watching meeting watchers that tell: each is told once, none after the
// end, and the leftover reader takes the pipes of them all; a watcher whose script ends after the
// end touches nothing of the agent's environment.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLeftoverOutput.h"
#include "agent/runtime/ZEVSystemCommand.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool within(int seconds, const std::function<bool()>& condition) {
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

// Scripts end while the watching ends: each watcher is told at most once, none after the end,
// and a script reaped before the end (its watcher seen told) is told exactly once, with how it
// ended.
TEST(ZEVSystemCommandRace, TheEndOfTheWatchingMeetsWatchersThatTell) {
    constexpr int Scripts = 8;
    // Per watcher: how often it was told, and the wait statuses it was told.
    struct Told {
        std::atomic<int> times[Scripts + 1] = {};
        std::atomic<int> status[Scripts + 1] = {};
    };
    auto told = std::make_shared<Told>();
    auto late = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto watcher = [told, late, ended](int i) {
        return [told, late, ended, i](const ZEVSystemCommand::End& end) {
            if (ended->load())
                *late = true;
            told->status[i] = end.waitStatus;
            ++told->times[i];
        };
    };
    // The first one ends and is told before the watching ends.
    ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", {"sh", "-c", "exit 3"}, watcher(Scripts)), 0u);
    ASSERT_TRUE(within(60, [] { return ZEVSystemCommand::watched().empty(); }));
    for (int i = 0; i < Scripts; ++i)
        ASSERT_EQ(ZEVSystemCommand::runWatched("/bin", "sh", {"sh", "-c", i % 2 ? "exit 1" : "sleep 0.05"},
                                               watcher(i)),
                  0u);
    ZEVSystemCommand::endWatching();
    *ended = true;
    EXPECT_TRUE(within(60, [] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_FALSE(late->load()) << "a watcher was told after the end of the watching";
    for (int i = 0; i < Scripts; ++i)
        EXPECT_LE(told->times[i].load(), 1) << "watcher " << i;
    EXPECT_EQ(told->times[Scripts].load(), 1);
    EXPECT_TRUE(WIFEXITED(told->status[Scripts].load()) && WEXITSTATUS(told->status[Scripts].load()) == 3);
}

// An environment whose internal trace records every class, and which keeps the functions whose
// entry or exit reach it from threads other than the test's once it is asked to.
class RecordingEnvironment : public ZEVAgentEnvironment {
public:
    RecordingEnvironment() { setInternalTraceLevel(internalTraceLevelFor("YES")); }
    ~RecordingEnvironment() override { setInternalTraceLevel(0); }
    void saveTraceEntry(const char*, const char* function, _ZEVInternalTraceType, unsigned long) override {
        if (!recording.load() || pthread_equal(pthread_self(), testThread))
            return;
        std::lock_guard<std::mutex> hold(mutex);
        saved.emplace_back(function);
    }
    std::vector<std::string> reached() {
        std::lock_guard<std::mutex> hold(mutex);
        return saved;
    }
    std::atomic<bool> recording{false};

private:
    const pthread_t testThread = pthread_self();
    std::mutex mutex;
    std::vector<std::string> saved;
};

// Once the shut-down has ended the watching, the agent's environment may go: a watcher whose script
// ends afterwards reaps it touching nothing of the environment, not even its internal trace.
TEST(ZEVSystemCommandRace, AWatcherTouchesNothingOfTheAgentOnceTheWatchingHasEnded) {
    const std::string folder = zevtest::makeTemporaryFolder("zev-watcher-");
    ASSERT_FALSE(folder.empty());
    const std::string go = folder + "/go";
    RecordingEnvironment environment;
    ASSERT_EQ(ZEVSystemCommand::runWatched(
                  "/bin", "sh",
                  {"sh", "-c", ("while [ ! -e " + go + " ]; do sleep 0.01; done; exit 1").c_str()},
                  [](const ZEVSystemCommand::End&) {}),
              0u);
    ZEVSystemCommand::endWatching();
    environment.recording = true;
    if (FILE* created = std::fopen(go.c_str(), "w"))
        std::fclose(created);
    // The watcher reaps the script and releases its pipes before it takes the script off the
    // list: what that records has reached the environment by then.
    EXPECT_TRUE(within(60, [] { return ZEVSystemCommand::watched().empty(); }));
    EXPECT_EQ(environment.reached(), std::vector<std::string>{});
    std::remove(go.c_str());
    rmdir(folder.c_str());
}

}  // namespace
