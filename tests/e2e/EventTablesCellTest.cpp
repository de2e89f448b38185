// The event and status tables of the real agent against the simulated 6.1 cell, through the
// real zevctl: a STREAM of server1's log events while the test appends records to the
// server's log, the same records in a later QUERY, the stop and start of the server in its
// log and in the status table, and a Take Action command's message in a STREAM of the
// product events.
#include "SimAgentProcess.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zevtest {
namespace {

// server1's subnode as sim/zev.xml names it.
const char* const Shop = "shop:demo:ZEV5";

// A zevctl STREAM running beside the test; its lines as they come.
class Stream {
public:
    Stream(const SimAgentProcess& agent, const std::vector<std::string>& words) {
        ChildLaunch launch;
        launch.args = {ZEV_E2E_ZEVCTL, "--socket", agent.consoleSocket().string(), "STREAM"};
        launch.args.insert(launch.args.end(), words.begin(), words.end());
        launch.stdoutTo = ChildLaunch::Pipe;
        child = launchChild(launch);
    }
    ~Stream() {
        if (child.pid > 0) {
            kill(child.pid, SIGTERM);
            int status = 0;
            waitpid(child.pid, &status, 0);
        }
        if (child.out >= 0) close(child.out);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads until `done` holds for the lines so far, or `limit` has passed.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done(lines)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || child.out < 0) return done(lines);
            pollfd ready{child.out, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 200))) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(child.out, buffer, sizeof buffer);
            if (n <= 0) {
                close(child.out);
                child.out = -1;
                continue;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        return true;
    }
    // The rows streamed so far, each batch read against its own head line.
    std::vector<std::map<std::string, std::string>> rows() const {
        std::vector<std::map<std::string, std::string>> all;
        CtlAnswer batch;
        batch.status = 0;
        auto flush = [&] {
            if (batch.lines.empty()) return;
            batch.lines.push_back("OK");
            QueryRows parsed = parseQuery(batch);
            all.insert(all.end(), parsed.rows.begin(), parsed.rows.end());
            batch.lines.clear();
        };
        for (const std::string& line : lines) {
            if (line.rfind("STREAMING", 0) == 0 || line == "END") continue;
            if (line.rfind("originnode", 0) == 0) flush();
            batch.lines.push_back(line);
        }
        flush();
        return all;
    }

    std::vector<std::string> lines;

private:
    Child child;
    std::string pending;
};

std::size_t withId(const std::vector<std::map<std::string, std::string>>& rows, const std::string& id) {
    std::size_t count = 0;
    for (const auto& row : rows) {
        auto it = row.find("msg_id");
        count += it != row.end() && it->second == id;
    }
    return count;
}

std::map<std::string, std::string> statusRow(const SimAgentProcess& agent) {
    auto rows = agent.query({"ZEVAPSST"}).where("server_nam", "server1");
    return rows.empty() ? std::map<std::string, std::string>() : rows.front();
}

int actionResult(const SimAgentProcess& agent, const std::string& command) {
    std::string line = agent.action(Shop, "admin", command);
    return line.rfind("RESULT ", 0) == 0 && line != "RESULT none" ? std::stoi(line.substr(7)) : -1;
}

void append(const std::filesystem::path& log, const std::string& text) { std::ofstream(log, std::ios::app) << text; }

TEST(EventTablesCell, AStreamShowsEveryAppendedRecordOnceAndTheStatusFollowsStopAndStart) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1"));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return statusRow(agent)["status"] == "3"; })) << agent.output();

    Stream events(agent, {"ZEVASERR", "WHERE", "SERVER_NAM", "EQ", "server1"});
    ASSERT_TRUE(events.waitFor([](const std::vector<std::string>& l) { return !l.empty(); }));
    EXPECT_EQ(events.lines.front(), "STREAMING ZEV.ZEVASERR");

    // The log is scanned from its end once the server's log file is known: a probe record,
    // appended until it shows, marks the moment.
    const std::string header = "[9/26/04 14:03:55:123 EDT] ";
    int probes = 0;
    ASSERT_TRUE(events.waitFor([&](const std::vector<std::string>&) {
        if (withId(events.rows(), "PROBE001I") > 0) return true;
        if (probes++ % 20 == 0) append(agent.serverLog("server1"), header + "0000000a Test          A PROBE001I: probe\n");
        return false;
    }, std::chrono::seconds(120))) << agent.output();

    const std::filesystem::path other = agent.serverLog("server2");
    if (std::filesystem::exists(other.parent_path()))
        append(other, header + "0000000a WebContainer  A OTHR0001I: not for server1\n");
    append(agent.serverLog("server1"),
           header + "0000000a WebContainer  A E2EF0001I: Web module started.\n" + header +
               "0000001c SystemErr     R java.lang.IllegalStateException: cart is empty\n"
               "\tat com.shop.Cart.checkout(Cart.java:42)\n" +
               header + "3f5f0fa0 A UOW= source=runtime.core.Server org=Vendor prod=WebSphere "
                        "component=Application Server\n"
                        "          E2EK0002I: Server open for work.\n" +
               header + "0000000a WebContainer  A E2EF0003I: after the others.\n");
    EXPECT_TRUE(events.waitFor([&](const std::vector<std::string>&) {
        return withId(events.rows(), "E2EF0003I") > 0;
    })) << agent.output();
    // Two more scan intervals: nothing arrives twice.
    events.waitFor([](const std::vector<std::string>&) { return false; }, std::chrono::seconds(5));
    auto streamed = events.rows();
    std::vector<std::string> order;
    for (const auto& row : streamed) {
        EXPECT_EQ(row.at("server_nam"), "server1");
        if (row.at("threadid") == "0000001c" || row.at("msg_id").rfind("E2E", 0) == 0)
            order.push_back(row.at("msg_id").empty() ? "SystemErr" : row.at("msg_id"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"E2EF0001I", "SystemErr", "E2EK0002I", "E2EF0003I"}));
    EXPECT_EQ(withId(streamed, "OTHR0001I"), 0u);

    // The retained records, oldest first, as streamed.
    QueryRows queried = agent.query({"ZEVASERR", "WHERE", "SERVER_NAM", "EQ", "server1"});
    ASSERT_TRUE(queried.ok) << queried.error;
    std::vector<std::map<std::string, std::string>> tail;
    for (const auto& row : queried.rows)
        if (row.at("msg_id").rfind("E2E", 0) == 0 || row.at("threadid") == "0000001c") tail.push_back(row);
    std::vector<std::map<std::string, std::string>> streamedTail;
    for (const auto& row : streamed)
        if (row.at("msg_id").rfind("E2E", 0) == 0 || row.at("threadid") == "0000001c") streamedTail.push_back(row);
    EXPECT_EQ(tail, streamedTail);

    // A Take Action command's message reaches a STREAM of the product events; the stop
    // script's records reach the log stream, and the status table follows the server.
    Stream product(agent, {"ZEVPREV"});
    ASSERT_TRUE(product.waitFor([](const std::vector<std::string>& l) { return !l.empty(); }));
    const std::size_t before = events.rows().size();
    EXPECT_EQ(actionResult(agent, "StopAppSvr"), 0) << agent.output();
    EXPECT_TRUE(product.waitFor([&](const std::vector<std::string>&) { return withId(product.rows(), "ZEV0071I") > 0; }))
        << agent.output();
    EXPECT_TRUE(events.waitFor([&](const std::vector<std::string>&) { return events.rows().size() > before; }))
        << agent.scriptsLog().size();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        auto row = statusRow(agent);
        return row["status"] == "5" && row["pid"] == "-1";
    })) << agent.ctl({"QUERY", "ZEVAPSST"}).text();
    EXPECT_EQ(actionResult(agent, "StartAppSvr"), 0) << agent.output();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return statusRow(agent)["status"] == "3"; }))
        << agent.ctl({"QUERY", "ZEVAPSST"}).text();
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
