// The server tables through the console: a host process loads them through
// ZEVAgent::LoadAgents, defines two servers carrying the fixture records of every table and
// serves the console; zevctl queries each table, with WHERE predicates and a PARMA TOP.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using zevtest::Child;

// Each test gets its own host process: SetUp starts it and waits until it reports its console
// socket, and TearDown stops it and removes the temporary directory that holds the socket and the
// host's logs.
class ServerTablesConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so every test has a directory of its own, and the
        // one rm -rf in TearDown removes the socket and the logs together.
        char dir[] = "/tmp/zevtablesconsoleXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        socket_ = dir_ + "/zevagent.sock";
        host_ = zevtest::spawnChild({ZEV_TABLES_CONSOLE_HOST},
                                    {"VUAXO_LOG_PATH=" + dir_, "ZEV_TRACE=*=0x80,VUAXO=0x81"}, true);
        ASSERT_GT(host_.pid, 0);
        std::string line;
        bool ready = false;
        // Lines the host writes before its announcement are read and dropped. The loop stops at
        // the first line that names this test's socket, or when readChildLine gives up, and then
        // ready stays false.
        while (zevtest::readChildLine(host_.out, hostErr_, line, 60000)) {
            if (line.find("console serving " + socket_) != std::string::npos) {
                ready = true;
                break;
            }
        }
        ASSERT_TRUE(ready) << "the host did not report its console";
        // The host's trace is drained so it never blocks on a full pipe.
        drain_ = std::thread([this] {
            std::string rest, l;
            while (zevtest::readChildLine(host_.out, rest, l, 120000)) {
            }
        });
    }
    // The host is signalled and reaped before the drain thread is joined. The thread only stops
    // once the host's output ends or its read limit passes, so joining it first would hold
    // TearDown until then.
    void TearDown() override {
        if (host_.pid > 0) {
            kill(host_.pid, SIGTERM);
            zevtest::waitChild(host_.pid);
        }
        if (drain_.joinable()) drain_.join();
        if (host_.out >= 0) close(host_.out);
        std::string command = "rm -rf " + dir_;
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // zevctl's exit status; its output lines in `lines`.
    int zevctl(const std::vector<std::string>& args, std::vector<std::string>& lines) {
        // zevctl's arguments follow its own path, so {"QUERY", "ZEV.ZEVEJB"} runs it with those
        // two words.
        std::vector<std::string> argv{ZEV_ZEVCTL};
        argv.insert(argv.end(), args.begin(), args.end());
        Child c = zevtest::spawnChild(argv, {"ZEV_CONSOLE_SOCKET=" + socket_}, false);
        std::string pending, line;
        lines.clear();
        while (zevtest::readChildLine(c.out, pending, line, 60000)) lines.push_back(line);
        close(c.out);
        // The exit status is collected only after zevctl's output has closed.
        return zevtest::waitChild(c.pid);
    }

    std::string dir_, socket_, hostErr_;
    Child host_;
    std::thread drain_;
};

// The data rows of an answer (between the head line and "OK <n> rows").
std::vector<std::string> dataRows(const std::vector<std::string>& lines) {
    // An answer with fewer than two lines has no head line and OK line to cut off, so it has no
    // rows. {"head", "OK 0 rows"} also gives none.
    if (lines.size() < 2) return {};
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
}

int count(const std::vector<std::string>& rows, const std::string& text) {
    int n = 0;
    // Callers put spaces around the text, so " server1 " matches a whole column value and not part
    // of a longer name.
    for (const std::string& row : rows) n += row.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(ServerTablesConsole, EveryTableAnswersWithRowsOfBothServers) {
    struct Case {
        const char* table;
        int rowsPerServer;
    };
    // Both servers carry the same fixture records, so the OK line counts twice a server's rows:
    // ZEVSERVLT's 3 per server give "OK 6 rows".
    for (const Case& c : std::vector<Case>{{"ZEVAPPSRV", 1}, {"ZEVCONTNR", 2}, {"ZEVEJB", 2},
                                           {"ZEVEJBMTD", 2}, {"ZEVDBCONP", 1}, {"ZEVAPP", 2},
                                           {"ZEVSERVLT", 3}, {"ZEVTRANS", 1}, {"ZEVEBOP", 2}}) {
        SCOPED_TRACE(c.table);
        std::vector<std::string> out;
        ASSERT_EQ(zevctl({"QUERY", std::string("ZEV.") + c.table}, out), 0);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "OK " + std::to_string(2 * c.rowsPerServer) + " rows");
        const std::vector<std::string> rows = dataRows(out);
        EXPECT_EQ(count(rows, " server1 "), c.rowsPerServer);
        EXPECT_EQ(count(rows, " server2 "), c.rowsPerServer);
    }
}

TEST_F(ServerTablesConsole, WherePredicatesAndATopQueryNarrowTheAnswer) {
    struct Case {
        std::vector<std::string> request;
        const char* seen;     // in every row
        const char* unseen;   // in no row
        int rows;
    };
    // Each case gives the words passed to zevctl, a text found in every row, a text found in none,
    // and the row count. The PARMA TOP with ROWS 1 keeps one pool per server, so two rows in all.
    for (const Case& c : std::vector<Case>{
             {{"QUERY", "ZEVEJB", "WHERE", "BEAN_NAME", "EQ", "OrderBean"}, " OrderBean ", " AccountBean ", 2},
             {{"QUERY", "ZEVEJB", "WHERE", "BEAN_NAME", "NE", "OrderBean"}, " AccountBean ", " OrderBean ", 2},
             {{"QUERY", "ZEVAPPSRV", "WHERE", "SERVER_NAM", "EQ", "server2"}, " server2 ", " server1 ", 1},
             {{"QUERY", "ZEVSERVLT", "WHERE", "APPL_NAME", "NE", "shop"}, " Transfer ", " Login ", 2},
             {{"QUERY", "ZEVEBOP", "WHERE", "PARMA", "EQ", "TOP;COLUMN;rte_gets;ROWS;1"}, " OrderBeans ",
              " EJBContainer1 ", 2}}) {
        std::string text;
        for (const std::string& word : c.request) text += word + " ";
        SCOPED_TRACE(text);
        std::vector<std::string> out;
        ASSERT_EQ(zevctl(c.request, out), 0);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "OK " + std::to_string(c.rows) + " rows");
        const std::vector<std::string> rows = dataRows(out);
        EXPECT_EQ(count(rows, c.seen), c.rows);
        EXPECT_EQ(count(rows, c.unseen), 0);
    }
}

}  // namespace
