// The AXO_ registration and control functions, subnodes, Take Action commands and dovmain.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/framework/AXO.h"
#include "platform/framework/dovmain.h"
#include "platform/framework/vuaxo.h"
#include "tests/platform/framework/FrameworkTestFixture.h"

namespace {

// Shared across tests, so each test resets it to 0 just before the step it measures.
int loaderCalls = 0;
// Loader handed to the framework; it only records that it was called and returns 0.
long countingLoader() {
    ++loaderCalls;
    return 0;
}

// Reduces the journal to call names so their order can be compared as one vector, leaving
// arguments to separate checks.
std::vector<std::string> names(const std::vector<FrameworkState::Call>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        out.push_back(c.name);
    return out;
}

}  // namespace

using ControlTest = FrameworkFixture;

// Each AXO_ call is journalled as one Call in call order, so indexes into calls match the expected
// name list: calls[4] is the first AXO_SetCurrency, with arguments "2" and "100".
TEST_F(ControlTest, RegistrationCallsAreJournalledInOrderWithTheirArguments) {
    AXO_SetAffinity("0000000000000000000000800000000000000000000");
    const char* host = AXO_GetHostname();
    ASSERT_NE(host, nullptr);
    EXPECT_GT(std::strlen(host), 0u);
    AXO_SetHostname("node1:ZEVA");
    AXO_RegisterAgentLoader(countingLoader);
    AXO_SetCurrency(2, 100);
    AXO_SetProduct("ZV", "01.30.00");
    AXO_RegisterCommandCallback("ZV", SampleTables::Command);
    AXO_SetCurrency(2, 10);
    auto calls = FrameworkTest::Calls();
    EXPECT_EQ(names(calls),
              (std::vector<std::string>{"AXO_SetAffinity", "AXO_GetHostname", "AXO_SetHostname",
                                        "AXO_RegisterAgentLoader", "AXO_SetCurrency",
                                        "AXO_SetProduct", "AXO_RegisterCommandCallback",
                                        "AXO_SetCurrency"}));
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"node1:ZEVA"}));
    EXPECT_EQ(calls[4].args, (std::vector<std::string>{"2", "100"}));
    EXPECT_EQ(calls[5].args, (std::vector<std::string>{"ZV", "01.30.00"}));
    EXPECT_EQ(calls[6].args, (std::vector<std::string>{"ZV"}));
    EXPECT_EQ(FrameworkState::instance().hostname(), "node1:ZEVA");

    // RunLoader succeeds twice but the loader runs once, so a second run does not invoke the
    // registered loader again.
    loaderCalls = 0;
    EXPECT_TRUE(FrameworkTest::RunLoader());
    EXPECT_TRUE(FrameworkTest::RunLoader());
    EXPECT_EQ(loaderCalls, 1);
}

// Register only queues the subnode; it shows up in Subnodes() after SendRequest, and a send with
// nothing queued returns nonzero.
TEST_F(ControlTest, SubnodesRegisterWhenSentAndRefuseOnDemand) {
    EXPECT_EQ(AXO_Subnode_Register("s1:host:ZEVB", "aff", "ZV", "01.30.00"), 0);
    EXPECT_TRUE(FrameworkTest::Subnodes().empty());
    EXPECT_EQ(AXO_Subnode_SendRequest(), 0);
    ASSERT_EQ(FrameworkTest::Subnodes().size(), 1u);
    EXPECT_EQ(FrameworkTest::Subnodes()[0].name, "s1:host:ZEVB");
    EXPECT_EQ(FrameworkTest::Subnodes()[0].product, "ZV");
    EXPECT_NE(AXO_Subnode_SendRequest(), 0);  // nothing pending

    // FailSubnodeRegistrations(1) fails just the next register, so the retry succeeds. A failed
    // send leaves the count at 1; after registering again the send adds s2, giving 2. An empty
    // name is refused.
    FrameworkTest::FailSubnodeRegistrations(1);
    EXPECT_NE(AXO_Subnode_Register("s2:host:ZEVB", "aff", "ZV", "01.30.00"), 0);
    EXPECT_EQ(AXO_Subnode_Register("s2:host:ZEVB", "aff", "ZV", "01.30.00"), 0);
    FrameworkTest::FailSubnodeSends(1);
    EXPECT_NE(AXO_Subnode_SendRequest(), 0);
    EXPECT_EQ(FrameworkTest::Subnodes().size(), 1u);
    EXPECT_EQ(AXO_Subnode_Register("s2:host:ZEVB", "aff", "ZV", "01.30.00"), 0);
    EXPECT_EQ(AXO_Subnode_SendRequest(), 0);
    EXPECT_EQ(FrameworkTest::Subnodes().size(), 2u);
    EXPECT_NE(AXO_Subnode_Register("", "aff", "ZV", "01.30.00"), 0);
}

TEST_F(ControlTest, TakeActionReachesTheCallbackAndItsResultReachesTheCaller) {
    // No callback is registered for "ZV" yet, so the command is not delivered.
    auto none = FrameworkTest::Command("ZV JVMSTAT", "admin", "s1");
    EXPECT_FALSE(none.delivered);

    AXO_RegisterCommandCallback("ZV", SampleTables::Command);
    auto outcome = FrameworkTest::Command("ZV JVMSTAT Type=x", "admin", "s1:host:ZEVB");
    EXPECT_TRUE(outcome.delivered);
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.hasResult);
    // The result 52 comes back both as outcome.result and as ENUM=52 inside the attribute message.
    EXPECT_EQ(outcome.result, 52);
    EXPECT_EQ(outcome.message, "TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=52;~");
    // A text without the prefix still reaches the product.
    EXPECT_TRUE(FrameworkTest::Command("JVMSTAT", "admin", "s1:host:ZEVB").delivered);

    // Only delivered commands are recorded, so the undelivered first one is absent and two remain;
    // commands not aimed at a table row report table CLACTRMT.
    auto seen = SampleTables::Observed().commands;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "ZV JVMSTAT Type=x");
    EXPECT_EQ(seen[0].user, "admin");
    EXPECT_EQ(seen[0].table, "CLACTRMT");
    EXPECT_EQ(seen[0].destination, "s1:host:ZEVB");
    EXPECT_EQ(seen[1].text, "JVMSTAT");

    // A callback that throws does not take the framework with it.
    auto raised = FrameworkTest::Command("ZV RAISE", "admin", "s1");
    // A throwing callback still counts as delivered but gives no result.
    EXPECT_TRUE(raised.delivered);
    EXPECT_FALSE(raised.hasResult);
}

TEST_F(ControlTest, TakeActionAgainstATableRowNamesTheRow) {
    AXO_RegisterCommandCallback("ZV", SampleTables::Command);
    SampleTables::SetRows({{"n1", "a", 1}, {"n1", "b", 2}});
    // Limiting the request to subnode n1 selects both sample rows, since both have origin node n1.
    RequestDetail detail;
    detail.AddSubnode("n1");
    auto request = FrameworkTest::Open("SAMPLE", detail);
    ASSERT_TRUE(request->TakeSample());
    ColumnInfo info{};
    // ORIGINNODE is at offset 0 with size 32; an unknown column name returns nonzero.
    ASSERT_EQ(request->get()->GetColumnInfoByName(info, "ORIGINNODE"), 0u);
    EXPECT_EQ(info.offset, 0);
    EXPECT_EQ(info.size, 32);
    EXPECT_NE(request->get()->GetColumnInfoByName(&info, "NOSUCH"), 0u);

    // Row index 1 is the second row ("n1", "b", 2); the callback sees table SAMPLE and dataRow 1
    // instead of CLACTRMT.
    auto outcome = FrameworkTest::CommandOnRow(*request, 1, "ZV EMIT x", "op");
    EXPECT_TRUE(outcome.finished);
    auto seen = SampleTables::Observed().commands;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].table, "SAMPLE");
    EXPECT_EQ(seen[0].dataRow, 1);
}

namespace {
// SIGUSR1 handler; it only calls AXO_Shutdown(1), which must make dovmain return even when called
// from a handler.
void stopOnSignal(int) { AXO_Shutdown(1); }
}  // namespace

TEST_F(ControlTest, DovmainRunsTheLoaderAndReturnsAfterShutdownFromASignalHandler) {
    // mkdtemp replaces the XXXXXX suffix in place, giving a fresh directory for the socket named
    // by ZEV_CONSOLE_SOCKET.
    char dir[] = "/tmp/zevfwXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/console.sock";
    setenv("ZEV_CONSOLE_SOCKET", path.c_str(), 1);
    loaderCalls = 0;
    AXO_RegisterAgentLoader(countingLoader);
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    struct sigaction previous {};
    // The previous handler is kept and restored at the end so later tests see the original
    // disposition.
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    std::promise<int> result;
    std::future<int> done = result.get_future();
    // dovmain blocks, so it runs on its own thread and passes its return value back through the
    // promise.
    std::thread loop([&result] {
        char name[] = "zevagent";
        char* argv[] = {name, nullptr};
        result.set_value(dovmain(1, argv));
    });
    // The signal may arrive before or after dovmain starts waiting; neither may be lost.
    ASSERT_EQ(raise(SIGUSR1), 0);
    // Waits at most 60 seconds; if dovmain never returns the thread is detached, since joining it
    // would hang the test run.
    bool returned = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (returned) {
        loop.join();
        EXPECT_EQ(done.get(), 0);
    } else {
        loop.detach();
        ADD_FAILURE() << "dovmain did not return after AXO_Shutdown";
    }
    sigaction(SIGUSR1, &previous, nullptr);
    unsetenv("ZEV_CONSOLE_SOCKET");
    // Shutdown may come before the loader runs, so at most one call is expected.
    EXPECT_LE(loaderCalls, 1);
    struct stat st {};
    // lstat failing shows the socket file was removed on return; rmdir removes the directory only
    // when it is empty.
    EXPECT_NE(lstat(path.c_str(), &st), 0);  // no socket left behind
    rmdir(dir);
}
