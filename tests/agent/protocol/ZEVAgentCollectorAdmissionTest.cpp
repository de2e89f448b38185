// The running agent's admission behind a real listener over loopback: a data collector's PING
// is handed to the agent's registered application servers, walked in definition order under
// the agent lock, which is released before the claiming server takes the connection. Servers claim as the variants do (process id, Running); one that claims
// sends a request on the connection at once, which the collector must read after its answer.
#include "AppServerTestKit.h"

#include "agent/core/ZEVAgentCollectorAdmission.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVStopTrace.h"
#include "agent/records/ZEVSocketConnection.h"
#include "platform/services/TAV6.h"
#include "tests/agent/protocol/ProtocolTestSupport.h"
#include "tests/support/FakeCollectorPeer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using protocoltest::answer;
using protocoltest::eventually;
using protocoltest::ping;
using zevtest::FakeCollectorPeer;

namespace {

const int Patient = 20000;
// The test process connects its peers itself, so the PING's process is this one.
const long long Pid = static_cast<long long>(getpid());
const long long ProfilerOK = 1203318;
const long long WorkloadOK = 1304104;
const unsigned SentCorrelatorId = 77;

class ClaimingServer : public RecordingServer {
public:
    ClaimingServer(const char* name, long long pid, _AppServerStatus status, bool takes)
        : RecordingServer(name, status, MonitoredServerType), pid(pid), takes(takes) {}

    int isThisYourPing(const ZEVPingRequest* ping) const override {
        return ping->getProcessId() == pid && getStatus() == Running ? 1 : 0;
    }
    int foundProfiler(ZEVSocketConnection* connection, const ZEVPingRequest*) override {
        lockDuringHandOver = probeAgentLock(ZEVExclusive);
        ZEVStopTrace request;
        request.setCorrelatorId(SentCorrelatorId);
        request.send(*connection);
        ++handedOver;
        return takes ? 1 : 0;
    }

    long long pid;
    bool takes;
    std::atomic<int> handedOver{0};
    std::atomic<int> lockDuringHandOver{-1};
};

// Takes a connection only once the test lets it: a hand-over that is under way. The
// connection it takes is the listener's to close, when the listener goes.
class HeldServer : public ClaimingServer {
public:
    HeldServer(const char* name, long long pid) : ClaimingServer(name, pid, Running, true) {}
    int foundProfiler(ZEVSocketConnection*, const ZEVPingRequest*) override {
        entered = true;
        letGo.get_future().wait();
        ++handedOver;
        return 1;
    }
    std::atomic<bool> entered{false};
    std::promise<void> letGo;
};

// The test's side of hand-overs that overlap: each hand-over waits in foundProfiler until the
// test lets it go, so the test can start the next one before it lets the one before go. Kept by
// the test, not by the server: the agent deletes its server the moment the last one has gone.
struct Relay {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;      // hand-overs that came into foundProfiler
    int letGoBelow = 0;   // those numbered below it may leave
    bool sessionsEnded = false;

    void waitForEntered(int count) {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return entered >= count; });
    }
    void letGoBefore(int number) {
        std::lock_guard<std::mutex> hold(mutex);
        letGoBelow = number;
        changed.notify_all();
    }
    bool ended() {
        std::lock_guard<std::mutex> hold(mutex);
        return sessionsEnded;
    }
};

class RelayServer : public ClaimingServer {
public:
    RelayServer(const char* name, long long pid, Relay& relay) : ClaimingServer(name, pid, Running, false), relay(relay) {}
    int foundProfiler(ZEVSocketConnection*, const ZEVPingRequest*) override {
        std::unique_lock<std::mutex> hold(relay.mutex);
        const int number = relay.entered++;
        relay.changed.notify_all();
        relay.changed.wait(hold, [&] { return relay.letGoBelow > number; });
        return 0;
    }

protected:
    // The agent's stop ends the collector sessions just before it closes the hand-overs.
    void cutBlockedExchange() override {
        std::lock_guard<std::mutex> hold(relay.mutex);
        relay.sessionsEnded = true;
    }

private:
    Relay& relay;
};

struct ServerSpec {
    const char* name;
    long long pid;
    ZEVApplicationServerBase::_AppServerStatus status;
    bool takes;
};

class AgentAdmission : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        listener.reset();
        AppServerAgent::TearDown();
    }

    // An agent whose parameter file excludes "excluded", with the servers defined in order,
    // and a listener on a free port that admits through the agent.
    void start(const std::vector<ServerSpec>& specs) {
        listener.reset();
        servers.clear();
        ZEVProtocol::registerProtocol();
        startAgent("<MonitorAppServer Name=\"excluded\" Exclude=\"Yes\"/>\n");
        for (const ServerSpec& spec : specs) {
            auto* server = new ClaimingServer(spec.name, spec.pid, spec.status, spec.takes);
            server->init();
            ZEVAgent::getAgent()->defineNewAppServer(server);
            servers.push_back(server);
        }
        listener = protocoltest::startListener(&admission, 5);
    }

    std::vector<int> handOvers() const {
        std::vector<int> counts;
        for (const ClaimingServer* server : servers) counts.push_back(server->handedOver);
        return counts;
    }

    ZEVAgentCollectorAdmission admission;
    std::unique_ptr<ZEVProfilerSocketMonitor> listener;
    std::vector<ClaimingServer*> servers;  // the agent's
};

// A process that is alive but does not hold the peer's socket, for a PING that poses as it.
class OtherProcess {
public:
    OtherProcess() : pid(fork()) {
        if (pid == 0)
            for (;;) pause();
    }
    ~OtherProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    const pid_t pid;
};

TEST_F(AgentAdmission, TheFirstClaimingServerThatIsNotExcludedTakesThePing) {
    using S = ZEVApplicationServerBase;
    OtherProcess other;
    ASSERT_GT(other.pid, 0);
    const long long Other = other.pid;
    struct Case {
        const char* what;
        std::vector<ServerSpec> servers;
        long long pid;
        std::vector<int> handOvers;  // per server, in definition order
        bool stays;                  // the connection stays open after the hand-over
    };
    const Case cases[] = {
        {"no server", {}, Pid, {}, false},
        {"unknown process", {{"server1", Pid, S::Running, true}}, 9999, {0}, false},
        {"server not running", {{"server1", Pid, S::Stopped, true}}, Pid, {0}, false},
        {"only an excluded server", {{"excluded", Pid, S::Running, true}}, Pid, {0}, false},
        {"an excluded server is passed over",
         {{"excluded", Pid, S::Running, true}, {"server1", Pid, S::Running, true}},
         Pid,
         {0, 1},
         true},
        {"of two claiming servers the first defined",
         {{"server1", 5151, S::Running, true}, {"server2", Pid, S::Running, true}, {"server3", Pid, S::Running, true}},
         Pid,
         {0, 1, 0},
         true},
        {"a refusing server", {{"server1", Pid, S::Running, false}}, Pid, {1}, false},
        // The PING names a server's process, but the connection is this process's.
        {"a process posing as another", {{"server1", Other, S::Running, true}}, Other, {0}, false},
    };
    long long id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.servers);
        TAV6_Capture capture;
        FakeCollectorPeer peer;
        ASSERT_TRUE(peer.connectTo(listener->getBoundPort()));
        ASSERT_TRUE(peer.sendBytes(ping(++id, c.pid, ProfilerOK, WorkloadOK).frame()));
        auto reply = peer.readFrame(Patient);
        ASSERT_TRUE(reply.has_value());
        bool claimed = false;
        for (int n : c.handOvers) claimed = claimed || n != 0;
        EXPECT_EQ(zevtest::toHex(*reply), zevtest::toHex(answer(id, claimed, claimed ? 1304232 : 0).bytes()));
        if (claimed) {
            // What the server sent in foundProfiler comes after the answer.
            auto sent = peer.readFrame(Patient);
            ASSERT_TRUE(sent.has_value());
            EXPECT_EQ(zevtest::toHex(*sent),
                      zevtest::toHex(protocoltest::requestHeader(10).numeric(13, SentCorrelatorId).bytes()));
        }
        if (c.stays) {
            EXPECT_FALSE(peer.seesEndOfStream(300));
        } else {
            EXPECT_TRUE(peer.seesEndOfStream(Patient));
        }
        EXPECT_EQ(handOvers(), c.handOvers);
        for (const ClaimingServer* server : servers) {
            // The agent lock is given back before the server takes the connection: the list
            // can be changed while a server's hand-over waits.
            if (server->handedOver) {
                EXPECT_EQ(server->lockDuringHandOver, 0);
            }
        }
        // ... and after it.
        EXPECT_TRUE(eventually([] { return RecordingServer::probeAgentLock(ZEVExclusive) == 0; }));
        if (!claimed) {
            EXPECT_EQ(capture.count("no running, monitored application server has the PING's process id"), 1u);
            EXPECT_EQ(capture.count("its connection does not belong to that process"), c.pid == Other ? 1u : 0u);
        } else if (!c.stays) {
            EXPECT_EQ(capture.count("the application server refused the connection"), 1u);
        }
    }
}

// The server a hand-over found is used after the agent lock is given back: the agent's
// destruction waits for that hand-over before any server goes.
TEST_F(AgentAdmission, DestroyingTheAgentWaitsForAHandOverUnderWay) {
    start({});
    auto* server = new HeldServer("server1", Pid);
    server->init();
    ZEVAgent::getAgent()->defineNewAppServer(server);
    FakeCollectorPeer peer;
    ASSERT_TRUE(peer.connectTo(listener->getBoundPort()));
    ASSERT_TRUE(peer.sendBytes(ping(1, Pid, ProfilerOK, WorkloadOK).frame()));
    ASSERT_TRUE(peer.readFrame(Patient).has_value());
    ASSERT_TRUE(eventually([&] { return server->entered.load(); }));

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        stopAgent();
        destroyed = true;
    });
    // Nothing can show that a wait goes on but a while of it.
    EXPECT_FALSE(eventually([&] { return destroyed.load(); }, 500));
    server->letGo.set_value();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
}

// Collectors whose hand-overs overlap without a gap, each on its own connection thread, keep
// the hand-over gate taken at every moment. The agent's stop closes the hand-overs all the same:
// a hand-over that starts after the close is refused, and the stop goes on once those under way
// have ended, instead of waiting for as long as collectors keep coming.
TEST_F(AgentAdmission, OverlappingHandOversCannotKeepTheAgentsStopWaiting) {
    start({});
    Relay relay;
    auto* server = new RelayServer("server1", Pid, relay);
    server->init();
    ZEVAgent::getAgent()->defineNewAppServer(server);
    // Past this many hand-overs after the stop has begun, the stop is taken as kept waiting.
    const int HandOversAfterTheStop = 500;

    std::atomic<bool> stopped{false};
    std::thread stopper;
    bool refused = false;
    int afterTheStop = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patient);
    for (int number = 0; !refused && afterTheStop < HandOversAfterTheStop &&
                         std::chrono::steady_clock::now() < giveUp;
         ++number) {
        FakeCollectorPeer peer;
        std::optional<zevtest::Bytes> reply;
        if (peer.connectTo(listener->getBoundPort()) &&
            peer.sendBytes(ping(number + 1, Pid, ProfilerOK, WorkloadOK).frame()))
            reply = peer.readFrame(Patient);
        if (!reply) {
            ADD_FAILURE() << "hand-over " << number << " was not answered";
            break;
        }
        if (zevtest::toHex(*reply) == zevtest::toHex(answer(number + 1, false, 0).bytes())) {
            refused = true;
            break;
        }
        // The new hand-over is under way before the one before it may end.
        relay.waitForEntered(number + 1);
        relay.letGoBefore(number);
        if (number == 0)
            stopper = std::thread([&] {
                stopAgent();
                stopped = true;
            });
        if (relay.ended()) ++afterTheStop;
    }
    // The listener's threads end while the agent still lives (they use its thread table): the
    // stop, once through the gate, waits for the agent lock this thread holds meanwhile.
    ZEVAgent* agent = ZEVAgent::getAgent();
    const bool held = agent && agent->lock(ZEVShared) == 0;
    relay.letGoBefore(INT_MAX);
    listener.reset();
    if (held) agent->release(ZEVShared);
    if (stopper.joinable()) stopper.join();
    EXPECT_TRUE(refused) << afterTheStop << " hand-overs were taken after the stop began";
    EXPECT_TRUE(stopped.load());
}

}  // namespace
