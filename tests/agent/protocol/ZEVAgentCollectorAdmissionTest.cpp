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
#include <future>
#include <memory>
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

}  // namespace
