// What one data collector can make the agent hold: server1 runs as the test's own process, and
// the test plays its data collector over the agent's real listener. Every poll is answered with
// method samples whose class names are 10 MiB long, as a broken instrumentation may send them.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimAgentProcess.h"
#include "tests/support/FakeCollectorPeer.h"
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

// A class name of 10 MiB whose first 128 bytes (what the method table shows) tell where it is cut.
std::string hugeClassName() {
    std::string name = "com.acme.generated.";
    while (name.size() < (10u << 20)) name += "Part" + std::to_string(name.size()) + ".";
    return name;
}

// The test's data collector: PINGs as server1's process until the agent takes it, then answers
// every request OK and every poll with SamplesPerPoll method samples of the huge class name
// (one thread each), on a thread of its own.
class HugeNamesCollector {
public:
    HugeNamesCollector(unsigned short port, long long pid, const std::string& className) {
        WireWriter sample;
        sample.header(0, 2, MethodSampleType).numeric(4, pid).numeric(2, 0).string(10, className).string(11, "run");
        frame = sample.frame();
        thread = std::thread([this, port, pid] { run(port, pid); });
    }
    ~HugeNamesCollector() {
        stopping = true;
        if (thread.joinable()) thread.join();
    }
    std::size_t pollsAnswered() const { return polls.load(); }
    bool admitted() const { return taken.load(); }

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
        std::optional<WireRecord> answer = nextRecord(peer, 10000);
        return answer && numeric(*answer, 14) == 2;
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
                for (std::size_t i = 0; i < SamplesPerPoll; ++i) {
                    frame[ThreadIdOffset + 7] = static_cast<std::uint8_t>(i + 1);
                    peer.sendBytes(frame);
                }
                WireWriter end;
                end.header(0, 2, 998);
                peer.sendRecord(end);
                ++polls;
                continue;
            }
            WireWriter response;
            response.header(0, 1, 5).numeric(13, numeric(*request, 13)).numeric(14, 2);
            peer.sendRecord(response);
        }
    }

    Bytes frame;
    std::atomic<bool> stopping{false};
    std::atomic<bool> taken{false};
    std::atomic<std::size_t> polls{0};
    std::thread thread;
};

TEST(CollectorBoundsCell, TenMegabyteClassNamesCostTheAgentTheirBoundAndShowCutAsTheColumn) {
    SimAgentProcess agent;
    ASSERT_TRUE(agent.startServer("server1", SimAgentProcess::TestProcess));
    ASSERT_TRUE(agent.start());
    const pid_t pid = agent.serverProcess("server1");
    ASSERT_EQ(pid, getpid());
    const std::string className = hugeClassName();
    HugeNamesCollector collector(agent.collectorPort(), pid, className);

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

}  // namespace
}  // namespace zevtest
