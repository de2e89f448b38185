// A method-summary request that names one server, over real collector sessions: the agent
// with its admission behind the real listener, two servers, and the tests/support peer as
// each server's data collector. server2's collector holds a poll open, sending one sample
// and keeping the rest back until the test lets it go, as a collector that answers a large
// poll slowly does. A request for server1's rows is answered from server1's collector alone,
// while server2's poll is still open; a request that names no server polls both. Requests
// for server2's rows beyond its subnode's share of the console while its poll is held open, and
// a request whose poll fails, end with an ERROR line that names server2 and why.
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"
#include "ProfilerTablesKit.h"

#include "agent/core/ZEVAgentCollectorAdmission.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"
#include "tests/support/ConsoleAnswer.h"
#include "tests/support/ServedConsole.h"
#include "tests/support/SocketText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <condition_variable>
#include <functional>
#include <future>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace sessionkit;

namespace {

using Server = ZEVApplicationServerBase;
const int PollRequest = 2;
// Where a ZEVMETHS row holds the server's name.
const std::size_t ServerNameOffset = 128;
const std::size_t ServerNameWidth = 256;

// The payload of one method sample of the process, as its collector sends it: the fixture's
// method, measured over the minute up to now.
Bytes methodSample(long long pid) {
    return proftables::encode(proftables::fixturePoll(static_cast<unsigned>(pid), 2, Server::now())[1]).bytes();
}

// A collector that answers every request OK and holds each poll open after its first sample
// until the test lets polls go; from then on polls are answered at once.
class HoldingCollector {
public:
    HoldingCollector(zevtest::FakeCollectorPeer& peer, long long pid)
        : peer(peer), sample(methodSample(pid)), thread([this] { run(); }) {}
    ~HoldingCollector() {
        letPollsGo();
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        thread.join();
    }
    // Waits until a poll is held open (the limit only ends a test that would hang).
    bool waitForHeldPoll() {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::milliseconds(Patient), [&] { return held; });
    }
    bool holdingPoll() {
        std::lock_guard<std::mutex> hold(lock);
        return held;
    }
    int polls() {
        std::lock_guard<std::mutex> hold(lock);
        return pollsSeen;
    }
    void letPollsGo() {
        std::lock_guard<std::mutex> hold(lock);
        letGo = true;
        changed.notify_all();
    }

private:
    void run() {
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (stopping) return;
            }
            std::optional<SentRecord> request = readRecord(peer, 50);
            if (!request) continue;
            if (request->kind != PollRequest) {
                peer.sendRecord(response(request->numeric(13, 0), true));
                continue;
            }
            peer.sendFrame(sample);
            std::unique_lock<std::mutex> hold(lock);
            ++pollsSeen;
            held = !letGo;
            changed.notify_all();
            changed.wait(hold, [&] { return letGo; });
            held = false;
            hold.unlock();
            peer.sendRecord(endOfSamples());
        }
    }

    zevtest::FakeCollectorPeer& peer;
    const Bytes sample;
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool letGo = false;
    bool stopping = false;
    int pollsSeen = 0;
    std::thread thread;
};

class ServerNamedRequest : public ListenedAgent {
protected:
    static void SetUpTestSuite() { ZEVProfilerSamples::registerSampleClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        ZEVProfilerTables::group().releaseManagers();
        ZEVTableLoader::reset();
        ListenedAgent::TearDown();
    }

    // Two servers that poll their collectors only when a request asks, every time it asks;
    // the poll limit is far beyond anything the test waits for, unless one is given.
    void start(const char* receiveTimeout = "600") {
        const std::string server = " JVMProfilerSampleInterval=\"0\" JVMProfilerCollect=\"M\" "
                                   "JVMProfilerCollectStopAfter=\"0\" MinimumSamplingInterval=\"0\"/>\n";
        startAgent("<MonitorAppServer Name=\"server1\"" + server + "<MonitorAppServer Name=\"server2\"" + server, "",
                   std::string("SocketReceiveTimeout=\"") + receiveTimeout + "\"");
        ZEVProfilerTables::group().registerTables();
        ASSERT_EQ(ZEVTableLoader::loadTables(), 4);
        ASSERT_NO_FATAL_FAILURE(listen());
    }
    ProbeServer& define(const char* name, long long pid) {
        ProbeServer* server = makeProbe(name, Server::Running, static_cast<unsigned>(pid)).release();
        ZEVAgent::getAgent()->defineNewAppServer(server);
        return *server;
    }
    // Connects the server's collector: its PING is taken.
    void connect(zevtest::FakeCollectorPeer& peer, long long pid) {
        ASSERT_TRUE(peer.connectTo(listener->getBoundPort()));
        ASSERT_TRUE(peer.sendRecord(ping(pid, pid)));
        std::optional<SentRecord> reply = readRecord(peer);
        ASSERT_TRUE(reply && reply->numeric(14) == 2);
    }
    // server1, whose collector answers every poll with a sample, and server2, whose collector
    // holds its polls open (HoldingCollector); they live as long as the test's processes.
    struct TwoCollectors {
        StandInProcess process1, process2;
        zevtest::FakeCollectorPeer peer1, peer2;
        std::unique_ptr<AnsweringPeer> collector1;
        std::unique_ptr<HoldingCollector> collector2;
    };
    // Defines both servers and connects their collectors; both servers collect through them
    // once these answered the initiations.
    void connectBoth(TwoCollectors& both) {
        server1 = &define("server1", both.process1.pid);
        server2 = &define("server2", both.process2.pid);
        ASSERT_NO_FATAL_FAILURE(connect(both.peer1, both.process1.pid));
        both.collector1 = std::make_unique<AnsweringPeer>(both.peer1);
        both.collector1->setPollStream({methodSample(both.process1.pid)});
        ASSERT_NO_FATAL_FAILURE(connect(both.peer2, both.process2.pid));
        both.collector2 = std::make_unique<HoldingCollector>(both.peer2, both.process2.pid);
        ASSERT_TRUE(eventually([&] { return server1->collectingProfilerData() && server2->collectingProfilerData(); }));
    }
    // The server names of the rows of a ZEVMETHS request for both servers' subnodes.
    std::vector<std::string> summaryServers(const char* serverName) {
        RequestDetail detail;
        detail.AddSubnode(server1->getSubnodeName()).AddSubnode(server2->getSubnodeName());
        if (serverName) detail.AddTextPredicate("SERVER_NAM", INTF_EQ, serverName);
        auto request = FrameworkTest::Open("ZEVMETHS", detail);
        EXPECT_TRUE(request);
        if (!request) return {};
        EXPECT_TRUE(request->TakeSample());
        std::vector<std::string> names;
        for (const std::string& row : request->Rows()) {
            std::string name = row.substr(ServerNameOffset, ServerNameWidth);
            name.erase(name.find_last_not_of(' ') + 1);
            names.push_back(name);
        }
        return names;
    }

    ProbeServer* server1 = nullptr;
    ProbeServer* server2 = nullptr;
};

TEST_F(ServerNamedRequest, ARequestForOneServerWaitsOnNoOtherServersCollector) {
    ASSERT_NO_FATAL_FAILURE(start());
    TwoCollectors both;
    ASSERT_NO_FATAL_FAILURE(connectBoth(both));
    AnsweringPeer& collector1 = *both.collector1;
    HoldingCollector& collector2 = *both.collector2;

    // A request for server2's rows: its collector sends a sample and holds the poll open.
    auto forServer2 = std::async(std::launch::async, [&] { return summaryServers("server2"); });
    ASSERT_TRUE(collector2.waitForHeldPoll());
    EXPECT_EQ(collector1.count(PollRequest), 0u) << "server1 was polled for server2's rows";

    // A request for server1's rows, for both subnodes as the console asks: answered from
    // server1's collector while server2's poll is still open, and no poll reaches server2.
    auto forServer1 = std::async(std::launch::async, [&] { return summaryServers("server1"); });
    // The limit only ends a test that would otherwise wait for server2's poll.
    const bool answered = forServer1.wait_for(std::chrono::milliseconds(Patient)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the request for server1 waits on server2's collector";
    EXPECT_TRUE(collector2.holdingPoll());
    collector2.letPollsGo();
    EXPECT_EQ(forServer1.get(), std::vector<std::string>{"server1"});
    EXPECT_EQ(forServer2.get(), std::vector<std::string>{"server2"});
    EXPECT_EQ(collector1.count(PollRequest), 1u);
    EXPECT_EQ(collector2.polls(), 1) << "server2 was polled for server1's rows";

    // A request that names no server polls both collectors and shows both servers' rows.
    EXPECT_EQ(summaryServers(nullptr), (std::vector<std::string>{"server1", "server2"}));
    EXPECT_EQ(collector1.count(PollRequest), 2u);
    EXPECT_EQ(collector2.polls(), 2);
    collector1.stop();
}

// A client of the console that has sent its request line.
int ask(const zevtest::ServedConsole& console, const std::string& line) {
    const int fd = zevtest::sendRequestLine(console.path(), line);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    return fd;
}

// The whole answer of a client (the limit only ends a test that would hang).
std::string answerOf(int fd) {
    std::string answer = zevtest::readUntilClosed(fd, std::chrono::milliseconds(Patient * 3));
    ::close(fd);
    return answer;
}

// Traces of the retrieval's flow are counted while this lives.
class RetrievalFlow {
public:
    RetrievalFlow() : flags(TAV6_FlagsFor("ZEVCARET")) { TAV6_SetFlags("ZEVCARET", flags | TAV6_FLOW); }
    ~RetrievalFlow() { TAV6_SetFlags("ZEVCARET", flags); }
    std::size_t count(const std::string& needle) const { return capture.count(needle); }

private:
    const unsigned flags;
    TAV6_Capture capture;
};

const char* const ForServer2 = "QUERY ZEVMETHS WHERE server_nam EQ server2";
const char* const CollectorBusy =
    "no rows of application server server2: its data collector is busy with as many requests as the server may "
    "hold";

// server2 collects on demand only and its collector trickles a poll: it sends a sample and holds
// the rest back. As many clients as a subnode's share holds wait on server2's collector; those
// that come while they wait cannot wait too, and their answers end with an error that says why
// (the rows of server1, whose collector answers, still come) rather than an empty answer that
// passes for whole. Once the poll goes on, every client that waited gets server2's rows.
TEST_F(ServerNamedRequest, ClientsBeyondASubnodesShareAreToldItsCollectorIsBusy) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Made before the collectors, so ended after them: a test that fails while clients wait on
    // server2's held poll lets the poll go before the console waits for its clients.
    zevtest::ServedConsole console;
    ASSERT_TRUE(console.started()) << console.error();
    TwoCollectors both;
    ASSERT_NO_FATAL_FAILURE(connectBoth(both));
    AnsweringPeer& collector1 = *both.collector1;
    HoldingCollector& collector2 = *both.collector2;

    RetrievalFlow flow;
    const int Share = 32;
    std::vector<int> waiting;
    for (int i = 0; i < Share; ++i) waiting.push_back(ask(console, ForServer2));
    ASSERT_TRUE(collector2.waitForHeldPoll());
    ASSERT_TRUE(eventually([&] { return flow.count("waits on the data collector of server2") == Share; }))
        << flow.count("waits on the data collector of server2") << " wait";

    struct Case {
        const char* request;
        std::string last;
    };
    const Case beyond[] = {
        {ForServer2, "ERROR " + std::string(CollectorBusy) + " (0 rows)"},
        {"QUERY ZEVMETHS", "ERROR " + std::string(CollectorBusy) + " (1 rows)"},
        {"QUERY ZEVMETHS WHERE PARMA EQ \"TOP;COLUMN;HEAP_EVNT;ROWS;5\"",
         "ERROR " + std::string(CollectorBusy) + " (1 rows)"},
        {"QUERY ZEVMETHS WHERE PARMA EQ \"TOP;COLUMN;HEAP_EVNT\"", "ERROR " + std::string(CollectorBusy) + " (1 rows)"},
    };
    for (const Case& c : beyond) {
        SCOPED_TRACE(c.request);
        const std::string answer = answerOf(ask(console, c.request));
        EXPECT_EQ(zevtest::lastLine(answer), c.last) << answer;
        EXPECT_EQ(answer.find("server2 "), std::string::npos) << answer;
    }
    EXPECT_TRUE(collector2.holdingPoll());

    collector2.letPollsGo();
    for (int fd : waiting) {
        const std::string answer = answerOf(fd);
        EXPECT_EQ(zevtest::lastLine(answer), "OK 1 rows") << answer;
    }
    collector1.stop();
}

// server2's collector reads a poll and answers nothing, or drops the connection on it: the query
// that waits on it ends, once the poll's limit has passed or at once, with an error that says
// the collector did not answer. The collector's connection is gone then: a query that finds
// none has nothing to lose and is OK.
struct FailedPoll {
    const char* what;
    const char* receiveTimeout;
    std::function<void(AnsweringPeer&)> fail;
};
void PrintTo(const FailedPoll& c, std::ostream* out) { *out << c.what; }

class PollThatFails : public ServerNamedRequest, public ::testing::WithParamInterface<FailedPoll> {};

TEST_P(PollThatFails, TheQueryWaitingOnItIsToldTheCollectorDidNotAnswer) {
    ASSERT_NO_FATAL_FAILURE(start(GetParam().receiveTimeout));
    StandInProcess process1, process2;
    server1 = &define("server1", process1.pid);
    server2 = &define("server2", process2.pid);
    zevtest::FakeCollectorPeer peer2;
    ASSERT_NO_FATAL_FAILURE(connect(peer2, process2.pid));
    AnsweringPeer collector2(peer2);
    ASSERT_TRUE(eventually([&] { return server2->collectingProfilerData(); }));
    GetParam().fail(collector2);

    const std::vector<std::string> failed = zevtest::consoleAnswer(ForServer2);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.back(),
              "ERROR no rows of application server server2: its data collector did not answer (0 rows)");
    EXPECT_EQ(collector2.count(PollRequest), 1u);
    EXPECT_EQ(server2->isConnectedWithProfiler(), 0);
    const std::vector<std::string> unconnected = zevtest::consoleAnswer(ForServer2);
    ASSERT_FALSE(unconnected.empty());
    EXPECT_EQ(unconnected.back(), "OK 0 rows");
    collector2.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PollThatFails,
    ::testing::Values(FailedPoll{"StalledPastItsLimit", "2", [](AnsweringPeer& peer) { peer.silenceOnPoll(); }},
                      FailedPoll{"ConnectionReset", "600", [](AnsweringPeer& peer) { peer.resetOn(PollRequest); }}),
    [](const ::testing::TestParamInfo<FailedPoll>& info) { return std::string(info.param.what); });

// Once armed, holds every thread but the arming one at its next look at a server's collector
// connection until opened (or the limit that only ends a test that would hang has passed): the
// test decides what the profiler monitor finds when it looks whether a collector is there for
// the request it takes out next.
class ConnectionLookGate {
public:
    void arm() {
        std::lock_guard<std::mutex> hold(lock);
        armed = true;
        owner = std::this_thread::get_id();
    }
    void open() {
        std::lock_guard<std::mutex> hold(lock);
        armed = false;
        changed.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> hold(lock);
        if (armed && std::this_thread::get_id() != owner)
            changed.wait_for(hold, std::chrono::milliseconds(Patient), [&] { return !armed; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    std::thread::id owner;
};

// A server whose looks at its collector connection pass the gate first.
class GatedServer : public ProbeServer {
public:
    GatedServer(const char* name, long long pid, std::shared_ptr<ConnectionLookGate> gate)
        : ProbeServer(name, Server::Running, static_cast<unsigned>(pid)), gate(std::move(gate)) {}
    int isConnectedWithProfiler() const override {
        gate->pass();
        return ProbeServer::isConnectedWithProfiler();
    }

private:
    const std::shared_ptr<ConnectionLookGate> gate;
};

const int InitiateRequest = 3;
const char* const Server2DidNotAnswer =
    "ERROR no rows of application server server2: its data collector did not answer (0 rows)";

// server2's collector holds a poll open for one query while another waits behind it; then it
// connects again, which cuts the held poll, and holds the start of its collection on the new
// connection. The profiler monitor finds the new connection when it takes out the query that
// waited, but nothing to poll on it yet. That query was made on the connection that is gone: it
// is told the collector did not answer, not given an empty answer that passes for whole because
// a connection is there again. Once the collection has started the new connection serves.
TEST_F(ServerNamedRequest, AQueryWhoseCollectorConnectedAgainWhileItWaitedIsToldItDidNotAnswer) {
    ASSERT_NO_FATAL_FAILURE(start());
    StandInProcess process2;
    auto gate = std::make_shared<ConnectionLookGate>();
    auto* gated = new GatedServer("server2", process2.pid, gate);
    gated->init();
    ZEVAgent::getAgent()->defineNewAppServer(gated);
    server2 = gated;
    std::future<std::vector<std::string>> held, behind;
    // Opened on every way out, before the queries are waited for.
    struct GateOpener {
        ConnectionLookGate& gate;
        ~GateOpener() { gate.open(); }
    } opener{*gate};
    zevtest::FakeCollectorPeer first, again;
    ASSERT_NO_FATAL_FAILURE(connect(first, process2.pid));
    HoldingCollector holding(first, process2.pid);
    ASSERT_TRUE(eventually([&] { return server2->collectingProfilerData(); }));

    RetrievalFlow flow;
    held = std::async(std::launch::async, [] { return zevtest::consoleAnswer(ForServer2); });
    ASSERT_TRUE(holding.waitForHeldPoll());
    behind = std::async(std::launch::async, [] { return zevtest::consoleAnswer(ForServer2); });
    ASSERT_TRUE(eventually([&] { return flow.count("waits on the data collector of server2") == 2; }));
    gate->arm();
    ASSERT_NO_FATAL_FAILURE(connect(again, process2.pid));
    // The new connection is in place: the agent starts the collection on it.
    const std::optional<SentRecord> initiate = readRecord(again);
    ASSERT_TRUE(initiate && initiate->kind == InitiateRequest);
    gate->open();

    ASSERT_EQ(behind.wait_for(std::chrono::milliseconds(Patient)), std::future_status::ready);
    const std::vector<std::string> waited = behind.get();
    ASSERT_FALSE(waited.empty());
    EXPECT_EQ(waited.back(), Server2DidNotAnswer);
    ASSERT_EQ(held.wait_for(std::chrono::milliseconds(Patient)), std::future_status::ready);
    const std::vector<std::string> cut = held.get();
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.back(), Server2DidNotAnswer);

    ASSERT_TRUE(again.sendRecord(response(initiate->numeric(13, 0), true)));
    AnsweringPeer collector(again);
    collector.setPollStream({methodSample(process2.pid)});
    ASSERT_TRUE(eventually([&] { return server2->collectingProfilerData(); }));
    const std::vector<std::string> served = zevtest::consoleAnswer(ForServer2);
    ASSERT_FALSE(served.empty());
    EXPECT_EQ(served.back(), "OK 1 rows");
    collector.stop();
}

}  // namespace
