// The agent as one running process: a real zevagent with its in-process JVM against a private
// copy of the simulated WebSphere 6.1 cell, used through its console with zevctl, the way an
// operator uses it; then stopped with SIGTERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool anyLine(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return contains(l, part); });
}

// SIGTERM ends the agent with status 0 inside its shut-down limit (the agent's watchdog ends it
// with 2 beyond), every thread of its thread table ended, its console socket removed.
void expectCleanStop(SimAgentProcess& agent) {
    ASSERT_TRUE(agent.running()) << agent.output();
    EXPECT_EQ(agent.stop(), 0) << agent.output();
    std::string out = agent.output();
    EXPECT_TRUE(contains(out, "Agent shutdown occurred")) << out;
    EXPECT_TRUE(contains(out, "Every agent thread has ended")) << out;
    EXPECT_FALSE(std::filesystem::exists(agent.consoleSocket()));
}

TEST(EndToEnd, StartsServesItsConsoleAndStopsOnSigterm) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());

    CtlAnswer tables = agent.ctl({"TABLES"});
    ASSERT_EQ(tables.status, 0) << tables.text();
    EXPECT_TRUE(anyLine(tables.lines, "ZEVTRANS columns=")) << tables.text();
    EXPECT_TRUE(anyLine(tables.lines, "ZEVEBOP columns=")) << tables.text();

    CtlAnswer subnodes = agent.ctl({"SUBNODES"});
    ASSERT_EQ(subnodes.status, 0) << subnodes.text();

    QueryRows transactions = agent.query({"ZEVTRANS"});
    EXPECT_TRUE(transactions.ok) << transactions.error;

    QueryRows unknown = agent.query({"ZEVNOSUCH"});
    EXPECT_FALSE(unknown.ok);

    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
