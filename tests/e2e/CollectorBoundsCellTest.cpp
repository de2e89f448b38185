// What one data collector can make the agent hold: server1 runs as the test's own process, and
// the test plays its data collector over the agent's real listener. Every poll is answered with
// method samples whose class names are 10 MiB long, as a broken instrumentation may send them.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimAgentProcess.h"
#include "tests/support/FakeCollectorPeer.h"
#include "tests/support/SocketText.h"
#include "tests/support/WireBytes.h"

namespace zevtest {
namespace {

constexpr int MethodSampleType = 11;
constexpr std::size_t SamplesPerPoll = 30;
constexpr std::size_t ThreadIdOffset = 4 + 8 + 16 + 8;  // length, header, pid field, thread field's type and key

// The agent's resident size in MiB.
double residentMib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
    return 0;
}

// The agent, with server1 running as the test's own process: the test plays its collector.
void startWithServer1AsThisProcess(SimAgentProcess& agent) {
    ASSERT_TRUE(agent.startServer("server1", SimAgentProcess::TestProcess));
    ASSERT_TRUE(agent.start());
    ASSERT_EQ(agent.serverProcess("server1"), getpid());
}

// A class name of 10 MiB whose first 128 bytes (what the method table shows) tell where it is cut.
std::string hugeClassName() {
    std::string name = "com.acme.generated.";
    while (name.size() < (10u << 20)) name += "Part" + std::to_string(name.size()) + ".";
    return name;
}

// A data collector of the test: PINGs as server1's process until the agent takes it, then
// answers every request OK and every poll with what `answer` sends for the poll's number
// (from 0), on a thread of its own.
class ScriptedCollector {
public:
    using Answer = std::function<void(FakeCollectorPeer& peer, std::size_t poll)>;
    ScriptedCollector(unsigned short port, long long pid, Answer answer) : answer(std::move(answer)) {
        thread = std::thread([this, port, pid] { run(port, pid); });
    }
    ~ScriptedCollector() {
        stopping = true;
        if (thread.joinable()) thread.join();
    }
    std::size_t pollsAnswered() const { return polls.load(); }
    bool admitted() const { return taken.load(); }
    // Stop requests (type 4) received, each answered OK.
    std::size_t stopsReceived() const { return stops.load(); }

private:
    static std::optional<WireRecord> nextRecord(FakeCollectorPeer& peer, int millis) {
        std::optional<Bytes> payload = peer.readFrame(millis);
        return payload ? parseRecord(*payload) : std::nullopt;
    }
    static long long numeric(const WireRecord& record, int key) {
        for (const WireField& field : record.fields)
            if (field.type == NumericFieldType && field.key == key) return field.value;
        return 0;
    }
    bool ping(FakeCollectorPeer& peer, unsigned short port, long long pid) {
        if (!peer.connectTo(port)) return false;
        WireWriter hello;
        hello.header(0, 1, 1).numeric(13, 1).numeric(4, pid).numeric(24, 1304155).numeric(25, 1304155);
        if (!peer.sendRecord(hello)) return false;
        std::optional<WireRecord> reply = nextRecord(peer, 10000);
        return reply && numeric(*reply, 14) == 2;
    }
    void run(unsigned short port, long long pid) {
        FakeCollectorPeer peer;
        // The agent takes the PING once it has seen server1 running with this process id.
        while (!stopping && !ping(peer, port, pid)) {
            peer.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        taken = !stopping;
        while (!stopping) {
            std::optional<WireRecord> request = nextRecord(peer, 200);
            if (!request) {
                // A closed connection reads nothing at once: do not spin on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (request->dataType != 1) continue;
            if (request->kind == 2) {
                answer(peer, polls.load());
                WireWriter end;
                end.header(0, 2, 998);
                peer.sendRecord(end);
                ++polls;
                continue;
            }
            if (request->kind == 4) ++stops;
            WireWriter response;
            response.header(0, 1, 5).numeric(13, numeric(*request, 13)).numeric(14, 2);
            peer.sendRecord(response);
        }
    }

    Answer answer;
    std::atomic<bool> stopping{false};
    std::atomic<bool> taken{false};
    std::atomic<std::size_t> polls{0};
    std::atomic<std::size_t> stops{0};
    std::thread thread;
};

// Every poll is answered with SamplesPerPoll method samples of the huge class name, one
// thread each.
ScriptedCollector::Answer hugeNames(long long pid, const std::string& className) {
    WireWriter sample;
    sample.header(0, 2, MethodSampleType).numeric(4, pid).numeric(2, 0).string(10, className).string(11, "run");
    auto frame = std::make_shared<Bytes>(sample.frame());
    return [frame](FakeCollectorPeer& peer, std::size_t) {
        for (std::size_t i = 0; i < SamplesPerPoll; ++i) {
            (*frame)[ThreadIdOffset + 7] = static_cast<std::uint8_t>(i + 1);
            peer.sendBytes(*frame);
        }
    };
}

TEST(CollectorBoundsCell, TenMegabyteClassNamesCostTheAgentTheirBoundAndShowCutAsTheColumn) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startWithServer1AsThisProcess(agent));
    const pid_t pid = getpid();
    const std::string className = hugeClassName();
    ScriptedCollector collector(agent.collectorPort(), pid, hugeNames(pid, className));

    // Several polls, each bringing 300 MiB of names.
    constexpr std::size_t Polls = 4;
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collector.pollsAnswered() >= Polls; },
                                         std::chrono::seconds(200)))
        << "admitted: " << collector.admitted() << ", polls: " << collector.pollsAnswered() << "\n"
        << agent.output();
    EXPECT_LT(residentMib(agent.pid()), 200.0);

    // Each thread's method shows its class name as the column cuts it.
    const std::string shown = className.substr(0, 128);
    std::vector<std::map<std::string, std::string>> rows;
    EXPECT_TRUE(SimAgentProcess::waitFor([&] {
        rows = agent.query({"ZEVMETHD"}).where("clas_name", shown);
        return rows.size() == SamplesPerPoll;
    })) << agent.ctl({"QUERY", "ZEVMETHD"}).text();
    for (auto& row : rows) EXPECT_EQ(row["meth_name"], "run");
    EXPECT_LT(residentMib(agent.pid()), 200.0);

    expectCleanStop(agent);
}

// A collector that names new resources in every poll, as generated classes or a buggy
// instrumentation do: each poll brings `perPoll` samples of each of its types, every text of
// `textBytes` bytes and new, for `polls` polls; then the churn stops. With `streamFor`, the
// churned polls instead bring such samples for that long before their end record, as a
// collector that never ends its answer does. Every poll also reports one steady method, and
// the polls after the churn a method never seen before. A collector of a large application
// (`kept`) reports every name it named so far again in each later poll, so its names stay
// current. Throughout, the server's PMI tables keep their rows. The agent's resident size is
// printed (start, peak during the churn, end) for scripts/collector-budget.sh, which holds it
// to its bound; the test itself asks what the operator sees.
struct ChurnedType {
    int type;
    std::vector<int> texts;
};
struct NameChurn {
    const char* name;
    std::vector<ChurnedType> types;
    std::size_t perPoll;
    std::size_t textBytes;
    std::size_t polls;
    std::chrono::seconds streamFor{0};
    bool kept = false;
};

class CollectorNameChurn : public ::testing::TestWithParam<NameChurn> {};

// A method sample of the given class on thread 1.
Bytes methodFrame(long long pid, const std::string& className) {
    WireWriter sample;
    sample.header(0, 2, MethodSampleType).numeric(4, pid).numeric(2, 1).string(10, className).string(11, "serve");
    return sample.frame();
}

// The text of a churned sample's key: new for each poll and sample, `bytes` long.
std::string churnedText(std::size_t poll, std::size_t sample, int key, std::size_t bytes) {
    std::string text = "com.acme.generated.p" + std::to_string(poll) + ".s" + std::to_string(sample) + ".k" +
                       std::to_string(key) + ".";
    text.resize(bytes, 'x');
    return text;
}

ScriptedCollector::Answer churn(long long pid, const NameChurn& probe) {
    const Bytes steady = methodFrame(pid, "com.acme.Steady");
    const Bytes late = methodFrame(pid, "com.acme.Late");
    return [=](FakeCollectorPeer& peer, std::size_t poll) {
        peer.sendBytes(steady);
        if (poll >= probe.polls) {
            peer.sendBytes(late);
            if (!probe.kept) return;
        }
        // The names of the polls this one reports: its own, or all so far for a kept churn.
        const std::size_t first = probe.kept ? 0 : poll, last = std::min(poll, probe.polls - 1);
        const auto streamEnd = std::chrono::steady_clock::now() + probe.streamFor;
        const auto more = [&](std::size_t i) {
            return probe.streamFor.count() > 0 ? std::chrono::steady_clock::now() < streamEnd : i < probe.perPoll;
        };
        for (std::size_t named = first; named <= last; ++named) {
            for (std::size_t i = 0; more(i); ++i) {
                for (const ChurnedType& kind : probe.types) {
                    WireWriter sample;
                    sample.header(0, 2, static_cast<std::uint32_t>(kind.type)).numeric(4, pid).numeric(2, 2);
                    for (int key : kind.texts) sample.string(key, churnedText(named, i, key, probe.textBytes));
                    // An exchange the agent ended reads nothing more.
                    if (!peer.sendBytes(sample.frame())) return;
                }
            }
        }
    };
}

// The agent's resident size at the start and its peak until stopped, read every 50 ms, in the
// form scripts/collector-budget.sh reads.
class ResidentPeak {
public:
    explicit ResidentPeak(pid_t pid) : pid(pid), start(residentMib(pid)), peak(start) {
        sampler = std::thread([this] {
            while (sampling) {
                const double now = residentMib(this->pid);
                if (now > peak) peak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~ResidentPeak() { stop(); }
    void stop() {
        sampling = false;
        if (sampler.joinable()) sampler.join();
    }
    void print(const char* probe) {
        stop();
        std::cout << "probe " << probe << ": start " << start << " MiB, peak " << peak.load() << " MiB, end "
                  << residentMib(pid) << " MiB" << std::endl;
    }

private:
    const pid_t pid;
    const double start;
    std::atomic<double> peak;
    std::atomic<bool> sampling{true};
    std::thread sampler;
};

std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

TEST_P(CollectorNameChurn, TheServersMethodsKeepFilingAndANewOneShowsOnceTheChurnStops) {
    const NameChurn& probe = GetParam();
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startWithServer1AsThisProcess(agent));
    const pid_t pid = getpid();
    ResidentPeak resident(agent.pid());
    ScriptedCollector collector(agent.collectorPort(), pid, churn(pid, probe));
    const bool churned = SimAgentProcess::waitFor([&] { return collector.pollsAnswered() >= probe.polls + 2; },
                                                  std::chrono::seconds(240));
    resident.stop();
    ASSERT_TRUE(churned) << "admitted: " << collector.admitted() << ", polls: " << collector.pollsAnswered() << "\n"
                         << agent.output();
    resident.print(probe.name);

    // Late's summary shows too. (A class name longer than the column cannot be asked for by
    // the console: the unit tests count what a large application's polls file.)
    for (const char* table : {"ZEVMETHD", "ZEVMETHS"}) {
        for (const std::string method : {"com.acme.Steady", "com.acme.Late"}) {
            if (std::string(table) == "ZEVMETHS" && method != "com.acme.Late") continue;
            std::vector<std::map<std::string, std::string>> rows;
            EXPECT_TRUE(SimAgentProcess::waitFor([&] {
                rows = agent.query({table, "WHERE", "clas_name", "EQ", method}).where("clas_name", method);
                return rows.size() == 1;
            })) << table << " " << method << "\n"
                << agent.ctl({"QUERY", table, "WHERE", "clas_name", "EQ", method}).text();
        }
    }
    // The server's PMI resources, which no collector's names crowd out.
    for (const char* table : {"ZEVTHRDP", "ZEVSERVLT", "ZEVDBCONP", "ZEVAPP"})
        EXPECT_TRUE(SimAgentProcess::waitFor(
            [&] { return !agent.query({table}).where("server_nam", "server1").empty(); },
            std::chrono::seconds(3 * SimAgentProcess::StatisticInterval + 30)))
            << table << "\n" << agent.ctl({"QUERY", table}).text();
    const auto stopping = std::chrono::steady_clock::now();
    expectCleanStop(agent);
    std::cout << "probe " << probe.name << ": stop "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count() << " s"
              << std::endl;
}

const std::vector<int> MethodTexts = {10, 11, 320};
const std::vector<int> LockTexts = {1300, 1301, 1302, 1303, 1313, 1314, 1315};
const std::vector<int> HeapTexts = {10};

INSTANTIATE_TEST_SUITE_P(
    CollectorBoundsCell, CollectorNameChurn,
    ::testing::Values(NameChurn{"methods_of_4000_bytes", {{MethodSampleType, MethodTexts}}, 20000, 4000, 8},
                      NameChurn{"locks_of_4096_bytes", {{77, LockTexts}}, 8000, 4096, 9},
                      NameChurn{"methods_locks_heap_of_200_bytes",
                                {{MethodSampleType, MethodTexts}, {77, LockTexts}, {56, HeapTexts}},
                                20000,
                                200,
                                6},
                      NameChurn{"methods_60000_of_4000_bytes", {{MethodSampleType, MethodTexts}}, 60000, 4000, 2},
                      NameChurn{"methods_of_a_large_application", {{MethodSampleType, MethodTexts}}, 20000, 200, 3,
                                std::chrono::seconds(0), true}),
    [](const ::testing::TestParamInfo<NameChurn>& info) { return std::string(info.param.name); });

// A collector whose every poll names 20 000 new methods, class, method and signature of 4 000
// bytes each, for 215 s: far more than the server's budget holds, so each poll's names are
// refused until room is made at a poll's end. The server keeps showing the methods its latest
// polls brought as far as its budget holds them, however long the churn goes on: late in it
// (+120 to +210 s, every 10 s) ZEVMETHD shows at least 1 000 of them at some time. The
// resident size is printed for scripts/collector-budget.sh.
TEST(CollectorBoundsCell, AServerWhoseNamesKeepChangingKeepsShowingItsLatestMethods) {
    const NameChurn probe{"methods_churned_for_215_s", {{MethodSampleType, MethodTexts}}, 20000, 4000, 1000000};
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startWithServer1AsThisProcess(agent));
    const pid_t pid = getpid();
    ResidentPeak resident(agent.pid());
    ScriptedCollector collector(agent.collectorPort(), pid, churn(pid, probe));
    ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collector.admitted(); })) << agent.output();
    const auto churnStart = std::chrono::steady_clock::now();
    std::size_t most = 0;
    std::string seen;
    for (int at = 120; at <= 210; at += 10) {
        std::this_thread::sleep_until(churnStart + std::chrono::seconds(at));
        const std::size_t rows = agent.query({"ZEVMETHD"}).where("server_nam", "server1").size();
        most = std::max(most, rows);
        seen += " +" + std::to_string(at) + " s: " + std::to_string(rows);
    }
    std::this_thread::sleep_until(churnStart + std::chrono::seconds(215));
    resident.print(probe.name);
    std::cout << "probe " << probe.name << ": rows" << seen << " (" << collector.pollsAnswered() << " polls)"
              << std::endl;
    EXPECT_GE(most, 1000u) << seen;
    expectCleanStop(agent);
}

// A collector that answers a poll for 90 s with method samples of about 320 bytes, every one
// naming a new method, before its end record. The agent ends such an exchange as a failed one
// once the poll passes its bounds, with message 15 once (the closed connection then logs 16
// and the stopped collection 14, as for every failed exchange); a poll still within them is
// answered. Either way the agent's resident size is printed for scripts/collector-budget.sh.
TEST(CollectorBoundsCell, APollAnsweredWithoutEndIsEndedOnceOrBounded) {
    const NameChurn probe{"a_poll_answered_for_90_s", {{MethodSampleType, MethodTexts}}, 0, 81, 1,
                          std::chrono::seconds(90)};
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startWithServer1AsThisProcess(agent));
    const pid_t pid = getpid();
    ResidentPeak resident(agent.pid());
    ScriptedCollector collector(agent.collectorPort(), pid, churn(pid, probe));
    const bool answered =
        SimAgentProcess::waitFor([&] { return collector.pollsAnswered() >= 1; }, std::chrono::seconds(180));
    resident.print(probe.name);
    ASSERT_TRUE(answered) << "admitted: " << collector.admitted() << "\n" << agent.output();
    const std::string output = agent.output();
    const std::size_t failed = occurrences(output, "ZEV0015E");
    std::cout << "probe " << probe.name << ": " << (failed ? "ended by the agent" : "answered") << std::endl;
    EXPECT_LE(failed, 1u) << output;
    EXPECT_EQ(occurrences(output, "ZEV0016E"), failed) << output;
    expectCleanStop(agent);
}


// An answer read to its end, counted rather than kept: its lines and the last of them.
struct CountedAnswer {
    std::size_t lines = 0;
    std::string last;
};

CountedAnswer readCounted(int fd, std::chrono::seconds limit) {
    CountedAnswer answer;
    std::string line;
    char buffer[65536];
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            ++answer.lines;
            answer.last.swap(line);
            line.clear();
        }
    }
    ::close(fd);
    return answer;
}

// The row count of an answer's OK line; 0 for any other line.
std::size_t okRows(const std::string& last) {
    return last.rfind("OK ", 0) == 0 ? std::strtoul(last.c_str() + 3, nullptr, 10) : 0;
}

// The same request sent by `clients` console clients at once, each answer read to its end.
std::vector<CountedAnswer> askAtOnce(SimAgentProcess& agent, int clients, const std::string& request,
                                     std::chrono::seconds limit = std::chrono::seconds(600)) {
    std::vector<CountedAnswer> answers(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            int fd = zevtest::sendRequestLine(agent.consoleSocket(), request);
            if (fd >= 0) answers[static_cast<std::size_t>(c)] = readCounted(fd, limit);
        });
    for (std::thread& thread : threads) thread.join();
    return answers;
}

// A large application: 60 000 methods, class, method and signature of 200 bytes each, all named
// in every poll.
const NameChurn LargeApplication{"large_application", {{MethodSampleType, MethodTexts}}, 20000, 200, 3,
                                 std::chrono::seconds(0), true};
constexpr std::size_t LargeApplicationMethods = 60000;

// This process becomes the large application's server1 collector of `agent`, held in
// `collector`; returns once `whole` polls that bring all its methods are answered.
void collectLargeApplication(SimAgentProcess& agent, std::unique_ptr<ScriptedCollector>& collector,
                             std::size_t whole = 2) {
    const pid_t pid = getpid();
    collector = std::make_unique<ScriptedCollector>(agent.collectorPort(), pid, churn(pid, LargeApplication));
    ASSERT_TRUE(SimAgentProcess::waitFor(
        [&] { return collector->pollsAnswered() >= LargeApplication.polls + whole; }, std::chrono::seconds(300)))
        << "admitted: " << collector->admitted() << ", polls: " << collector->pollsAnswered() << "\n"
        << agent.output();
}

// askAtOnce, printing the agent's resident size over the answers as probe `probe`.
std::vector<CountedAnswer> askAtOnceMeasured(SimAgentProcess& agent, const char* probe, int clients,
                                             const std::string& request,
                                             std::chrono::seconds limit = std::chrono::seconds(600)) {
    ResidentPeak resident(agent.pid());
    std::vector<CountedAnswer> answers = askAtOnce(agent, clients, request, limit);
    resident.print(probe);
    return answers;
}

// Each answer whole: the head line, at least `rows` rows and the OK line that counts them.
void expectEveryRow(const std::vector<CountedAnswer>& answers, std::size_t rows) {
    for (const CountedAnswer& answer : answers) {
        const std::size_t answered = okRows(answer.last);
        EXPECT_GE(answered, rows) << answer.last;
        EXPECT_EQ(answer.lines, answered + 2) << answer.last;
    }
}

// A large application's methods (60 000, class, method and signature of 200 bytes each, all
// named in every poll) asked for by many console clients at once, and by clients that never
// read their answer. Every client that reads gets every row; clients that do not read hold up
// no one. The agent's resident size is printed for the polls alone, for 16 clients at once, for
// 8 clients that do not read for 60 s, for 8 clients asking for the table's own print at once
// and for 8 clients at once after the agent's TMPDIR is taken away, in the form
// scripts/console-answers.sh reads.
TEST(CollectorBoundsCell, ALargeApplicationsMethodsAnsweredToManyClientsAtOnce) {
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startWithServer1AsThisProcess(agent));
    std::unique_ptr<ScriptedCollector> large;
    ASSERT_NO_FATAL_FAILURE(collectLargeApplication(agent, large));
    ScriptedCollector& collector = *large;
    const std::string request = "QUERY ZEVMETHD WHERE server_nam EQ server1";
    {
        ResidentPeak alone(agent.pid());
        const std::size_t from = collector.pollsAnswered();
        ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collector.pollsAnswered() >= from + 2; },
                                             std::chrono::seconds(120)));
        alone.print("large_application_polls_alone");
    }

    expectEveryRow(askAtOnceMeasured(agent, "large_application_16_clients", 16, request), LargeApplicationMethods);

    // Clients that send the request and never read; meanwhile others are answered.
    constexpr int NonReaders = 8;
    std::vector<int> silent;
    {
        ResidentPeak held(agent.pid());
        for (int c = 0; c < NonReaders; ++c) {
            int fd = zevtest::sendRequestLine(agent.consoleSocket(), request);
            EXPECT_GE(fd, 0);
            if (fd >= 0) silent.push_back(fd);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            EXPECT_FALSE(agent.query({"ZEVAPPSRV"}).where("server_nam", "server1").empty());
            EXPECT_EQ(agent.query({"ZEVMETHD", "WHERE", "clas_name", "EQ", "com.acme.Steady"})
                          .where("clas_name", "com.acme.Steady")
                          .size(),
                      1u);
            std::this_thread::sleep_for(std::chrono::seconds(5));
        }
        held.print("large_application_8_clients_not_reading");
    }
    for (int fd : silent) ::close(fd);

    // The table's own print, asked by 8 clients at once: each gets all of it, five lines before
    // the rows, a line per column and two more for each row, a closing line and the OK line.
    const std::vector<std::string> tables = agent.ctl({"TABLES"}).lines;
    const auto described = std::find_if(tables.begin(), tables.end(), [](const std::string& line) {
        return line.rfind("TABLE ZEV.ZEVMETHD ", 0) == 0;
    });
    ASSERT_NE(described, tables.end());
    const std::size_t columns = std::strtoul(described->c_str() + described->find("columns=") + 8, nullptr, 10);
    ASSERT_GT(columns, 0u) << *described;
    const std::vector<CountedAnswer> prints =
        askAtOnceMeasured(agent, "large_application_8_clients_printself", 8,
                          "QUERY ZEVMETHD FORMAT=PRINTSELF WHERE server_nam EQ server1", std::chrono::seconds(900));
    for (const CountedAnswer& answer : prints) {
        const std::size_t rows = okRows(answer.last);
        EXPECT_GE(rows, LargeApplicationMethods) << answer.last;
        EXPECT_EQ(answer.lines, 5 + rows * (columns + 2) + 2) << answer.last;
    }

    // With the agent's temporary folder gone, 8 clients at once still get every row, and the
    // operator is told once which folder failed.
    std::filesystem::remove_all(agent.tmpFolder());
    expectEveryRow(askAtOnceMeasured(agent, "large_application_8_clients_tmpdir_missing", 8, request), LargeApplicationMethods);
    const std::string output = agent.output();
    std::size_t told = 0;
    for (std::size_t at = output.find("ZEV0030E"); at != std::string::npos; at = output.find("ZEV0030E", at + 1)) {
        const std::string line = output.substr(at, output.find('\n', at) - at);
        if (line.find(agent.tmpFolder().string()) != std::string::npos) {
            ++told;
            EXPECT_NE(line.find("No such file or directory"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(told, 1u) << output.substr(output.size() > 20000 ? output.size() - 20000 : 0);
    expectCleanStop(agent);
}

// The same large application's top methods, as HELP gives the form, asked for by 16 console
// clients at once: each gets its 10 rows, and a sorting pass holds no more samples than its
// limit. Then 16 clients ask for all its methods sorted, without ROWS: each gets every row in
// order, and a pass holds no sample clone (its rows wait on disk past the answer's bound). The
// agent's resident size is printed for the whole run, its polls included, in the form
// scripts/console-answers.sh reads. Last, one read of an answer's temporary file fails, as a
// failing disk fails it: the sorted answer (whose pass's rows are read back first) and the
// plain one each end with an ERROR line, and zevctl exits 1.
TEST(CollectorBoundsCell, ALargeApplicationsTopMethodsAskedByManyClientsAtOnce) {
    SimAgentProcess agent;
    agent.preloadReadFailures();
    ASSERT_NO_FATAL_FAILURE(startWithServer1AsThisProcess(agent));
    ResidentPeak whole(agent.pid());
    std::unique_ptr<ScriptedCollector> large;
    ASSERT_NO_FATAL_FAILURE(collectLargeApplication(agent, large));
    ScriptedCollector& collector = *large;

    constexpr int Clients = 16;
    for (const CountedAnswer& answer :
         askAtOnceMeasured(agent, "large_application_top10_16_clients", Clients,
                           "QUERY ZEVMETHD WHERE server_nam EQ server1 AND PARMA EQ \"TOP;COLUMN;cpu_pct;ROWS;10\"")) {
        EXPECT_EQ(answer.last, "OK 10 rows");
        EXPECT_EQ(answer.lines, 12u) << answer.last;
    }
    expectEveryRow(askAtOnceMeasured(agent, "large_application_sorted_16_clients", Clients,
                                     "QUERY ZEVMETHD WHERE server_nam EQ server1 AND PARMA EQ \"TOP;COLUMN;cpu_pct\""),
                   LargeApplicationMethods);
    // The polls after the answers count too.
    const std::size_t from = collector.pollsAnswered();
    EXPECT_TRUE(SimAgentProcess::waitFor([&] { return collector.pollsAnswered() >= from + 2; },
                                         std::chrono::seconds(120)));
    whole.print("large_application_sorted_whole_run");

    const std::vector<std::string> methods{"QUERY", "ZEVMETHD", "WHERE", "server_nam", "EQ", "server1"};
    std::vector<std::string> sorted = methods;
    sorted.insert(sorted.end(), {"AND", "PARMA", "EQ", "TOP;COLUMN;cpu_pct"});
    for (const std::vector<std::string>& request : {sorted, methods}) {
        SCOPED_TRACE(request.size() > methods.size() ? "sorted" : "plain");
        agent.failNextAnswerRead();
        const CtlAnswer answer = agent.ctl(request);
        EXPECT_TRUE(agent.answerReadFailed());
        EXPECT_EQ(answer.last(), "ERROR the answer could not be read back from its temporary file");
        EXPECT_EQ(answer.status, 1);
    }
    expectEveryRow(askAtOnce(agent, 1, "QUERY ZEVMETHD WHERE server_nam EQ server1 AND PARMA EQ \"TOP;COLUMN;cpu_pct\""),
                   LargeApplicationMethods);
    expectCleanStop(agent);
}

// server1 is a large application (60 000 methods of 200-byte names) whose polls follow one
// another, each holding the connection a second or more. Its stop script runs 2 s after a poll
// has ended, three times over: each time the status round that sees the stop lets the poll
// under way finish, and the collector receives the stop request; nothing is logged as a failed
// exchange (no ZEV0015E).
TEST(CollectorBoundsCell, ALargeServerStoppedByItsScriptHasItsCollectorToldToStop) {
    constexpr int Runs = 3;
    SimAgentProcess agent;
    ASSERT_NO_FATAL_FAILURE(startWithServer1AsThisProcess(agent));
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) {
            ASSERT_TRUE(agent.startServer("server1", SimAgentProcess::TestProcess));
        }
        // Each poll from here on brings all 60 000 methods.
        std::unique_ptr<ScriptedCollector> large;
        ASSERT_NO_FATAL_FAILURE(collectLargeApplication(agent, large, 1));
        ScriptedCollector& collector = *large;
        const std::size_t from = collector.pollsAnswered();
        ASSERT_TRUE(SimAgentProcess::waitFor([&] { return collector.pollsAnswered() > from; },
                                             std::chrono::seconds(120)));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_EQ(agent.stopServer("server1"), 0);
        EXPECT_TRUE(SimAgentProcess::waitFor([&] { return collector.stopsReceived() == 1; },
                                             std::chrono::seconds(120)))
            << agent.output();
        EXPECT_TRUE(SimAgentProcess::waitFor([&] {
            return occurrences(agent.output(), "ZEV0016E") == static_cast<std::size_t>(run + 1);
        }, std::chrono::seconds(120)));
    }
    const std::string output = agent.output();
    EXPECT_EQ(occurrences(output, "ZEV0015E"), 0u) << output;
    EXPECT_EQ(occurrences(output, "ZEV0014I"), static_cast<std::size_t>(Runs));
    expectCleanStop(agent);
}

}  // namespace
}  // namespace zevtest
