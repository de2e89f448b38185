// The agent as one running process: a real zevagent with its in-process JVM against a private
// copy of the simulated WebSphere 6.1 cell, used through its console with zevctl, the way an
// operator uses it; then stopped with SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "SimAgentProcess.h"

namespace zevtest {
namespace {

// The tables TABLES lists, with their column counts, in the loader's order.
std::vector<std::pair<std::string, std::size_t>> servedTables(const SimAgentProcess& agent) {
    std::vector<std::pair<std::string, std::size_t>> tables;
    CtlAnswer answer = agent.ctl({"TABLES"});
    EXPECT_EQ(answer.status, 0) << answer.text();
    std::regex table("^TABLE ZEV\\.(\\w+) columns=(\\d+) ");
    for (const std::string& line : answer.lines) {
        std::smatch m;
        if (std::regex_search(line, m, table))
            tables.emplace_back(m[1], std::stoul(m[2]));
    }
    return tables;
}

TEST(EndToEnd, StartsServesItsConsoleAndStopsOnSigterm) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());

    // Every table the loader registered answers a query with its own columns, in its order.
    std::vector<std::pair<std::string, std::size_t>> tables = servedTables(agent);
    for (const char* name : {"ZEVTRANS", "ZEVEBOP"})
        EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [&](const auto& t) { return t.first == name; }))
            << name << " is not served";
    // The first nine come first, in the order the framework expects them.
    const std::vector<std::string> firstNine = {"ZEVAPPSRV", "ZEVCONTNR", "ZEVEJB",   "ZEVEJBMTD", "ZEVDBCONP",
                                                "ZEVAPP",    "ZEVSERVLT", "ZEVTRANS", "ZEVEBOP"};
    std::vector<std::string> served;
    for (const auto& table : tables)
        if (std::find(firstNine.begin(), firstNine.end(), table.first) != firstNine.end())
            served.push_back(table.first);
    EXPECT_TRUE(std::is_sorted(served.begin(), served.end(), [&](const std::string& a, const std::string& b) {
        return std::find(firstNine.begin(), firstNine.end(), a) < std::find(firstNine.begin(), firstNine.end(), b);
    }));
    for (std::size_t i = 0; i < served.size(); ++i)
        EXPECT_EQ(tables[i].first, served[i]) << "the first nine tables are registered before any other";
    for (const auto& [name, columns] : tables) {
        QueryRows rows = agent.query({name});
        EXPECT_TRUE(rows.ok) << name << ": " << rows.error;
        EXPECT_EQ(rows.columns.size(), columns) << name;
    }

    CtlAnswer subnodes = agent.ctl({"SUBNODES"});
    ASSERT_EQ(subnodes.status, 0) << subnodes.text();

    QueryRows unknown = agent.query({"ZEVNOSUCH"});
    EXPECT_FALSE(unknown.ok);

    expectCleanStop(agent);
}

// A second agent on the console socket a live agent serves does not start: one line names the
// socket and the serving agent's pid, the exit status is 1, and nothing else of it ran (no
// message, no trace of a start). The first agent serves on; SIGHUP stops it as SIGTERM does.
TEST(EndToEnd, ASecondAgentOnAServedConsoleDoesNotStartAndSighupStopsTheFirst) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());
    CtlAnswer second = agent.runAnotherAgent({(agent.folder() / "zev.xml").string()});
    EXPECT_EQ(second.status, 1) << second.text();
    EXPECT_EQ(second.text(), "zevagent: console not available: another console serves " +
                                 agent.consoleSocket().string() + " (pid " + std::to_string(agent.pid()) +
                                 "); the agent does not start\n");
    EXPECT_EQ(agent.ctl({"TABLES"}).status, 0);
    expectCleanStop(agent, SIGHUP);
}

// A line as the README's session compares it: blanks collapsed, every number read as "N".
std::string normalised(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (out.empty() || out.back() != 'N')
                out += 'N';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The words of a session command as a shell would split them (double quotes only).
std::vector<std::string> shellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

// Whether the answer shows the README's lines in order: "..." stands for any lines, a line
// ending in "..." for any line that begins so.
bool showsSession(const std::vector<std::string>& shown, const std::vector<std::string>& actual) {
    std::size_t at = 0;
    bool skipping = false;
    for (const std::string& expected : shown) {
        if (expected == "...") {
            skipping = true;
            continue;
        }
        bool prefix = expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0;
        std::string want = normalised(prefix ? expected.substr(0, expected.size() - 3) : expected);
        auto matches = [&](const std::string& line) {
            std::string have = normalised(line);
            return prefix ? have.compare(0, want.size(), want) == 0 : have == want;
        };
        while (at < actual.size() && !matches(actual[at]) && skipping)
            ++at;
        if (at == actual.size() || !matches(actual[at]))
            return false;
        ++at;
        skipping = false;
    }
    return skipping || at == actual.size();
}

TEST(EndToEnd, TheReadmeSessionGivesWhatTheReadmeShows) {
    // The session is the README's "console" block: "$ zevctl ..." lines and what they print.
    std::vector<std::string> readme = readLines(std::filesystem::path(ZEV_E2E_SOURCE) / "README.md");
    auto open = std::find(readme.begin(), readme.end(), "```console");
    ASSERT_NE(open, readme.end());
    auto close = std::find(open + 1, readme.end(), "```");
    std::vector<std::pair<std::string, std::vector<std::string>>> session;
    for (auto line = open + 1; line != close; ++line) {
        if (line->rfind("$ zevctl ", 0) == 0)
            session.push_back({line->substr(9), {}});
        else if (!session.empty())
            session.back().second.push_back(*line);
    }
    ASSERT_GE(session.size(), 6u);

    SimAgentProcess agent;
    ASSERT_TRUE(agent.start());
    // The session is typed once server1 has been discovered, as its reader would see it.
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return anyLine(agent.ctl({"SUBNODES"}).lines, "shop:demo:ZEV5"); }))
        << agent.ctl({"SUBNODES"}).text();
    for (const auto& [command, shown] : session) {
        CtlAnswer answer = agent.ctl(shellWords(command));
        EXPECT_EQ(answer.status, 0) << command << "\n" << answer.text();
        EXPECT_TRUE(showsSession(shown, answer.lines)) << "zevctl " << command << " gave:\n" << answer.text();
    }
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
