// The server list while a data collector stalls and comes back, and while readers hold it:
// the real agent with its admission behind the real listener, the tests/support peer as each
// server's data collector, and the PMI status pass filing status rows as discovery and pings
// report them. A stalled server's reconnect holds up neither the status pass nor another
// server's collector; a status row that readers of the list turn away is filed within its
// pass; the server table never shows a process that no longer runs as the running one; the
// operator's stop or recycle cuts a poll under way at once, and the rounds leave the server
// StopRequested while its process ends.
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"
#include "FakePMICollector.h"
#include "StandInConfigServices.h"

#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/core/ZEVAgentCollectorAdmission.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVRequest.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace sessionkit;

namespace {

using Server = ZEVApplicationServerBase;
using Clock = std::chrono::steady_clock;

unsigned countRow(ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) { return 0; }

// Far beyond anything the test waits for: a stalled poll that is waited out shows as a hang.
const char* const PollLimitSeconds = "120";

// A data collector's connection that sent its PING and read the listener's answer.
struct Collector {
    zevtest::FakeCollectorPeer peer;
    bool answerOk = false;
};

std::unique_ptr<Collector> connectCollector(unsigned short port, long long pid, long long correlator) {
    auto collector = std::make_unique<Collector>();
    EXPECT_TRUE(collector->peer.connectTo(port));
    EXPECT_TRUE(collector->peer.sendRecord(ping(correlator, pid)));
    std::optional<SentRecord> reply = readRecord(collector->peer);
    collector->answerOk = reply && reply->numeric(14) == 2;
    return collector;
}

// A poll's stream: one thread sample of each of `count` worker threads of the process.
std::vector<Bytes> workerSamples(long long pid, int count) {
    std::vector<Bytes> stream;
    for (int thread = 1; thread <= count; ++thread)
        stream.push_back(threadSample(pid, thread, ("worker " + std::to_string(thread)).c_str()).bytes());
    return stream;
}

// A collector of the process that answers each poll with `frames` worker samples, one every
// `pace`: a poll that keeps moving.
struct PacedCollector {
    PacedCollector(unsigned short port, long long pid, int frames, std::chrono::milliseconds pace)
        : connection(connectCollector(port, pid, 1)), answering(connection->peer) {
        answering.setPollStream(workerSamples(pid, frames));
        // The peer answers from its construction on: a poll it read before the stream and the
        // pace were both set went by at once, with whatever it had. The count comes with the
        // pace, not after it: a poll read in between would be paced yet counted as one of those.
        unpacedPolls = answering.setPollPace(pace);
    }
    // Whether a poll answered with the stream at its pace has begun.
    bool pacedPollBegun() { return answering.count(ZEVRequest::Poll) > unpacedPolls; }
    std::unique_ptr<Collector> connection;
    AnsweringPeer answering;
    std::size_t unpacedPolls = 0;
};

std::string statusRow(const char* name, long long pid, int status) {
    return "instanceName=" + std::string(name) + "\nprocessId=" + std::to_string(pid) +
           "\ncurrentStatus=" + std::to_string(status);
}

void fileRows(const std::vector<std::string>& texts) {
    std::vector<RWCString> rows;
    for (const std::string& text : texts) rows.emplace_back(text.c_str());
    ASSERT_NE(FakePMICollector::current(), nullptr);
    FakePMICollector::current()->fileStatusRows(rows);
}

// A status change waits this long for an exchange whose collector sends nothing before it
// takes it for stalled, in these tests; a poll that goes on is waited for as long as it goes on.
const ZEVApplicationServer::ChangeBounds TestChangeBounds{3000, 60000, 30};

class ServerListUnderStall : public ListenedAgent {
protected:
    void SetUp() override {
        ListenedAgent::SetUp();
        previousBounds = ZEVApplicationServer::setChangeBounds(TestChangeBounds);
    }
    void TearDown() override {
        ListenedAgent::TearDown();
        ZEVApplicationServer::setChangeBounds(previousBounds);
    }
    // An agent whose server1 polls its collector every second; the poll limit is long.
    void start(const char* receiveTimeout = PollLimitSeconds, const std::string& agentAttributes = "") {
        startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"1\" JVMProfilerCollect=\"T\" "
                   "JVMProfilerCollectStopAfter=\"0\"/>\n"
                   "<MonitorAppServer Name=\"server2\" JVMProfilerSampleInterval=\"0\"/>\n"
                   "<MonitorAppServer Name=\"server3\" JVMProfilerSampleInterval=\"0\"/>\n"
                   "<MonitorAppServer Name=\"server4\" JVMProfilerSampleInterval=\"0\" JVMProfilerCollect=\"T\" "
                   "JVMProfilerCollectStopAfter=\"0\"/>\n"
                   "<MonitorAppServer Name=\"server5\" JVMProfilerSampleInterval=\"0\" JVMProfilerCollect=\"T\" "
                   "JVMProfilerCollectStopAfter=\"0\"/>\n",
                   "", std::string("SocketReceiveTimeout=\"") + receiveTimeout + "\" " + agentAttributes,
                   [] { FakePMICollector::install("6.1.0.0"); });
    }
    // A running server of the agent's (which owns it).
    ProbeServer& define(const char* name, unsigned pid) {
        ProbeServer* server = makeProbe(name, Server::Running, pid).release();
        ZEVAgent::getAgent()->defineNewAppServer(server);
        return *server;
    }
    ZEVApplicationServer::ChangeBounds previousBounds{};
};

// server1's collector reads a poll and never answers it, then connects again from the same
// process; meanwhile server2 was started again (its new process's collector connects) and
// server3 stopped. One status pass files both changes, server2's new collector is taken, and
// server1's new connection is taken at once, not when the stalled poll's limit has passed.
TEST_F(ServerListUnderStall, AStalledCollectorsReconnectHoldsUpNoOtherServer) {
    start();
    StandInProcess process1, process2;
    ProbeServer& server1 = define("server1", static_cast<unsigned>(process1.pid));
    ProbeServer& server2 = define("server2", 999991);
    ProbeServer& server3 = define("server3", 999992);
    ASSERT_NO_FATAL_FAILURE(listen());

    auto stalled = connectCollector(listener->getBoundPort(), process1.pid, 1);
    ASSERT_TRUE(stalled->answerOk);
    ASSERT_NO_FATAL_FAILURE(answerInitiateAndLeaveThePoll(stalled->peer));

    // The same process connects again while its poll is stalled; the answer has come, so the
    // new connection is being handed to server1.
    const auto reconnected = Clock::now();
    auto again = connectCollector(listener->getBoundPort(), process1.pid, 2);
    ASSERT_TRUE(again->answerOk);
    AnsweringPeer answering(again->peer);

    // One status round: server2 runs in another process, server3 has stopped.
    ASSERT_NO_FATAL_FAILURE(fileRows({statusRow("server2", process2.pid, Server::Running),
                                      statusRow("server3", 999992, Server::Stopped)}));
    EXPECT_EQ(server2.getProcessId(), static_cast<unsigned>(process2.pid));
    EXPECT_EQ(server3.getStatus(), Server::Stopped);

    // server2's restarted collector is taken.
    auto restarted = connectCollector(listener->getBoundPort(), process2.pid, 3);
    EXPECT_TRUE(restarted->answerOk);
    EXPECT_TRUE(eventually([&] { return server2.isConnectedWithProfiler() != 0; }, Patient));

    // server1's stalled connection is cut and the new one taken.
    EXPECT_TRUE(stalled->peer.seesEndOfStream(Patient));
    EXPECT_TRUE(eventually([&] { return !answering.seen().empty(); }, Patient));
    EXPECT_NE(server1.isConnectedWithProfiler(), 0);
    std::printf("server1's new connection was taken %lld ms after it connected\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - reconnected).count()));
    answering.stop();
}

// A status row that readers of the list turn away is filed within the same pass, once they
// let go. The reader lets go at the moment the pass traces the row turned away, from inside
// the pass, and the pass goes on only once it has: the row is asked for again well within the
// pass's patience, however late the scheduler runs any thread.
TEST_F(ServerListUnderStall, ARowTheBusyListTurnedAwayIsFiledWithinItsPass) {
    start();
    ProbeServer& server = define("server2", 4100);
    const unsigned previousFlags = TAV6_FlagsFor("ZEVEPMDC");
    TAV6_SetFlags("ZEVEPMDC", previousFlags | TAV6_FLOW);
    TAV6_Capture capture;

    std::promise<void> holding, letGo, letGone;
    std::thread reader([&] {
        ZEVAgent::getAgent()->lock(ZEVShared);
        holding.set_value();
        letGo.get_future().wait();
        ZEVAgent::getAgent()->release(ZEVShared);
        letGone.set_value();
    });
    holding.get_future().wait();
    int turnedAway = 0;
    capture.watch("turned away by a busy server list", [&](const TAV6_CapturedLine&) {
        if (turnedAway++ != 0) return;
        letGo.set_value();
        letGone.get_future().wait();
    });
    // The pass on this thread: the watch runs inside it.
    fileRows({statusRow("server2", 4200, Server::Running)});
    reader.join();
    TAV6_SetFlags("ZEVEPMDC", previousFlags);
    EXPECT_EQ(turnedAway, 1);
    EXPECT_EQ(capture.count("waits for the next round"), 0u);
    EXPECT_EQ(server.getProcessId(), 4200u);
}

// The cell reports server1 stopped while its process lives on and its poll stalls, holding
// the server's connection lock. The status pass hands the change to server1 and goes on; the
// stalled poll is cut once its collector has been silent past the change's bound, not when the
// poll's own limit has passed; a query's walk over the list and server2's collector are served
// meanwhile.
TEST_F(ServerListUnderStall, AStoppedServersStalledPollHoldsUpNeitherQueriesNorHandOvers) {
    start();
    StandInProcess process1, process2;
    ProbeServer& server1 = define("server1", static_cast<unsigned>(process1.pid));
    ProbeServer& server2 = define("server2", static_cast<unsigned>(process2.pid));
    ASSERT_NO_FATAL_FAILURE(listen());
    auto stalled = connectCollector(listener->getBoundPort(), process1.pid, 1);
    ASSERT_TRUE(stalled->answerOk);
    ASSERT_NO_FATAL_FAILURE(answerInitiateAndLeaveThePoll(stalled->peer));
    ASSERT_NE(server1.collectingProfilerData(), 0);

    std::thread pass([&] { fileRows({statusRow("server1", process1.pid, Server::Stopped)}); });
    // The change has come to stopping server1's collection, once the stalled poll was cut.
    EXPECT_TRUE(eventually([&] { return server1.collectionStops.load() > 0; }, Patient));

    auto walk = std::async(std::launch::async, [] {
        ZEVAppServerAnchor query("");
        return ZEVAgent::getAgent()->getSamples(&countRow, nullptr, "", &query, ZEVAgent::CurrentSamples,
                                                ZEVAgent::StoredSamplesOnly);
    });
    EXPECT_EQ(walk.wait_for(std::chrono::milliseconds(Patient)), std::future_status::ready);
    auto second = connectCollector(listener->getBoundPort(), process2.pid, 2);
    EXPECT_TRUE(second->answerOk);
    EXPECT_TRUE(eventually([&] { return server2.isConnectedWithProfiler() != 0; }, Patient));

    // Whatever the outcome, the stall ends here, and with it a pass still waiting on it.
    stalled->peer.close();
    pass.join();
    walk.wait();
    EXPECT_EQ(server1.getStatus(), Server::Stopped);
    EXPECT_TRUE(eventually([&] { return server1.isConnectedWithProfiler() == 0; }, Patient));
}

// The operator stops server1 while its poll stalls (its collector read it and answers nothing)
// and no receive limit is set: the stop cuts the stalled exchange at once, well before its
// collector has been silent long enough for a status change to take it for stalled, drops the
// connection and answers.
TEST_F(ServerListUnderStall, AStopAskedForWhileAPollStallsCutsItAtOnce) {
    // Its stop answers at once, as WebSphere's script that goes on in the background does: only a
    // stop that runs cuts anything.
    StandInConfigServices::install("6.1.0.0");
    start("0");
    const ZEVApplicationServer::ChangeBounds bounds{10000, 20000, 30};
    ZEVApplicationServer::setChangeBounds(bounds);
    StandInProcess process1;
    ProbeServer& server1 = define("server1", static_cast<unsigned>(process1.pid));
    ASSERT_NO_FATAL_FAILURE(listen());
    auto stalled = connectCollector(listener->getBoundPort(), process1.pid, 1);
    ASSERT_TRUE(stalled->answerOk);
    ASSERT_NO_FATAL_FAILURE(answerInitiateAndLeaveThePoll(stalled->peer));

    const auto asked = Clock::now();
    auto stop = std::async(std::launch::async, [&] { return server1.stopAppServer(); });
    const bool answered = stop.wait_for(std::chrono::milliseconds(bounds.exchangeWaitMillis * 2)) ==
                          std::future_status::ready;
    // Whatever the outcome, the stall ends here, and with it a stop still waiting on it.
    if (!answered) stalled->peer.close();
    stop.wait();
    const long long took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    EXPECT_TRUE(answered);
    EXPECT_LT(took, bounds.stalledExchangeMillis / 2);
    EXPECT_EQ(server1.isConnectedWithProfiler(), 0);
    EXPECT_TRUE(stalled->peer.seesEndOfStream(Patient));
    StandInConfigServices::uninstall();
}

// In one status round the cell reports server4 stopped and server5 running in another process,
// while each one's collector is connected, collecting and idle. Each collector is told to stop
// its collection before its connection is dropped, and nothing fails on the way: per server
// the log shows 18 (for the stop), 14 and 16, and no 15.
TEST_F(ServerListUnderStall, AnIdleCollectorIsToldToStopBeforeItsConnectionGoes) {
    start();
    StandInProcess process4, process5;
    struct Case {
        const char* name;
        ProbeServer* server;
        long long pid;
        std::string row;  // what the status round reports
        std::vector<std::string> messages;
    } cases[] = {
        {"server4", &define("server4", static_cast<unsigned>(process4.pid)), process4.pid,
         statusRow("server4", process4.pid, Server::Stopped), {"ZEV0018I", "ZEV0014I", "ZEV0016E"}},
        {"server5", &define("server5", static_cast<unsigned>(process5.pid)), process5.pid,
         statusRow("server5", 999995, Server::Running), {"ZEV0014I", "ZEV0016E"}},
    };
    ASSERT_NO_FATAL_FAILURE(listen());
    std::vector<std::unique_ptr<Collector>> collectors;
    std::vector<std::unique_ptr<AnsweringPeer>> answering;
    for (Case& c : cases) {
        collectors.push_back(connectCollector(listener->getBoundPort(), c.pid, 1));
        ASSERT_TRUE(collectors.back()->answerOk) << c.name;
        answering.push_back(std::make_unique<AnsweringPeer>(collectors.back()->peer));
        ASSERT_TRUE(eventually([&] { return c.server->collectingProfilerData() != 0; }, Patient)) << c.name;
        c.server->awaitConnectionFree();
    }
    TAV6_Capture capture;
    ASSERT_NO_FATAL_FAILURE(fileRows({cases[0].row, cases[1].row}));
    // Each server carries its change out on its own thread; its last step logs 16.
    ASSERT_TRUE(eventually([&] { return capture.count("ZEV0016E") == std::size(cases); }, Patient));
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<std::string> logged;
        for (const TAV6_CapturedLine& line : lines)
            for (const char* id : {"ZEV0014I", "ZEV0015E", "ZEV0016E", "ZEV0018I"})
                if (line.full.find(id) != std::string::npos &&
                    line.full.find(std::string("server ") + c.name) != std::string::npos)
                    logged.push_back(id);
        EXPECT_EQ(logged, c.messages);
        EXPECT_EQ(answering[i]->count(ZEVRequest::StopCollection), 1u);
        EXPECT_TRUE(collectors[i]->peer.seesEndOfStream(Patient));
        EXPECT_EQ(c.server->isConnectedWithProfiler(), 0);
        EXPECT_EQ(c.server->collectingProfilerData(), 0);
        answering[i]->stop();
    }
}

// A collector of server1's process connects while server1 is being marked stopped: the status
// is published before the stop's steps, so the hand-over finds the server stopped and refuses
// the connection; the stopped server is left with no connection and nothing collected on one.
// The test holds the server's lock, which the stop's last step (marking its anchors) waits for.
TEST_F(ServerListUnderStall, ACollectorThatConnectsWhileTheServerIsStoppedIsRefused) {
    start();
    StandInProcess process1;
    ProbeServer& server1 = define("server1", static_cast<unsigned>(process1.pid));
    ASSERT_NO_FATAL_FAILURE(listen());

    server1.lock(ZEVShared);
    std::thread stop([&] { server1.setStatus(Server::Stopped); });
    // The stop has dropped the (absent) connection; it has not finished while the lock is held.
    EXPECT_TRUE(eventually([&] { return server1.socketDrops.load() > 0; }, Patient));
    auto late = connectCollector(listener->getBoundPort(), process1.pid, 1);
    EXPECT_FALSE(late->answerOk);
    server1.release(ZEVShared);
    stop.join();
    std::unique_ptr<AnsweringPeer> answering;
    if (late->answerOk) answering = std::make_unique<AnsweringPeer>(late->peer);
    EXPECT_EQ(server1.getStatus(), Server::Stopped);
    EXPECT_TRUE(late->peer.seesEndOfStream(Patient));
    EXPECT_EQ(server1.isConnectedWithProfiler(), 0);
    EXPECT_EQ(server1.collectingProfilerData(), 0);
    if (answering) answering->stop();
    // The listener's thread that closed the refused connection ends before the agent goes.
    listener.reset();
}

// The server table's row of a server started again shows its new process, or none, until
// that process is sampled: never the process that no longer runs beside "running".
std::vector<std::pair<long long, long long>> tableRows;

unsigned keepRow(ZEVSampleCallbackParms*, const void* item, const ZEVApplicationServerBase*) {
    const auto* sample = static_cast<const ZEVSample*>(item);
    tableRows.emplace_back(sample->getNumericData(4), sample->getNumericData(61));
    return 0;
}

TEST_F(ServerListUnderStall, TheServerTableShowsNoProcessThatStoppedAsRunning) {
    start();
    ProbeServer& server = define("server2", 4100);
    server.saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 1);
    ZEVAppServerAnchor query("server2");
    tableRows.clear();
    ASSERT_EQ(server.returnSamples(&keepRow, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    ASSERT_EQ(tableRows, (std::vector<std::pair<long long, long long>>{{4100, Server::Running}}));

    // Started again, and the status round has seen the new process.
    ASSERT_NO_FATAL_FAILURE(fileRows({statusRow("server2", 4300, Server::Running)}));
    tableRows.clear();
    ASSERT_EQ(server.returnSamples(&keepRow, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    EXPECT_EQ(tableRows, (std::vector<std::pair<long long, long long>>{{4300, Server::Running}}));

    // The new process's first sample is the row again.
    server.saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 2);
    tableRows.clear();
    ASSERT_EQ(server.returnSamples(&keepRow, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    EXPECT_EQ(tableRows, (std::vector<std::pair<long long, long long>>{{4300, Server::Running}}));
}

}  // namespace

namespace {

// A status round on a thread of the test's, so that a round that waits shows as a failure, not
// a hang: the round has returned within the limit. One that has not is let go by `release`
// (which ends what it waits for) before the test goes on.
bool roundReturns(const std::vector<std::string>& rows, const std::function<void()>& release) {
    auto round = std::async(std::launch::async, [rows] { fileRows(rows); });
    if (round.wait_for(std::chrono::milliseconds(Patient)) == std::future_status::ready) return true;
    release();
    round.wait();
    return false;
}

// server4's collector reads its stop request and never answers it, with SocketReceiveTimeout
// the parameter ("0": reads wait without end).
class StopNeverAnswered : public ServerListUnderStall, public ::testing::WithParamInterface<const char*> {
protected:
    void connect(ProbeServer& server, long long pid, long long correlator) {
        collectors.push_back(connectCollector(listener->getBoundPort(), pid, correlator));
        ASSERT_TRUE(collectors.back()->answerOk);
        answering.push_back(std::make_unique<AnsweringPeer>(collectors.back()->peer));
        ASSERT_TRUE(eventually([&] { return server.collectingProfilerData() != 0; }, Patient));
        server.awaitConnectionFree();
    }
    // Ends the silent collector's connection: what waits on it ends.
    void releaseSilent() {
        answering.front()->stop();
        collectors.front()->peer.close();
    }
    void TearDown() override {
        for (auto& peer : answering) peer->stop();
        ServerListUnderStall::TearDown();
    }
    std::vector<std::unique_ptr<Collector>> collectors;
    std::vector<std::unique_ptr<AnsweringPeer>> answering;
};

// The round that reports server4 stopped hands the change to server4 and returns while the stop
// waits for its answer. In later rounds server5 is stopped, told so, and started again in another
// process, whose collector is taken: all while server4's stop is still unanswered. The agent's
// stop then cuts that wait at once.
TEST_P(StopNeverAnswered, HoldsUpNoOtherServer) {
    start(GetParam());
    StandInProcess process4, process5, restarted5;
    ProbeServer& server4 = define("server4", static_cast<unsigned>(process4.pid));
    ProbeServer& server5 = define("server5", static_cast<unsigned>(process5.pid));
    ASSERT_NO_FATAL_FAILURE(listen());
    ASSERT_NO_FATAL_FAILURE(connect(server4, process4.pid, 1));
    answering[0]->silenceOn(ZEVRequest::StopCollection);
    ASSERT_NO_FATAL_FAILURE(connect(server5, process5.pid, 2));

    ASSERT_TRUE(roundReturns({statusRow("server4", process4.pid, Server::Stopped)}, [&] { releaseSilent(); }));
    ASSERT_TRUE(eventually([&] { return answering[0]->count(ZEVRequest::StopCollection) == 1; }, Patient));

    ASSERT_TRUE(roundReturns({statusRow("server5", process5.pid, Server::Stopped)}, [&] { releaseSilent(); }));
    EXPECT_TRUE(eventually([&] { return server5.isConnectedWithProfiler() == 0; }, Patient));
    EXPECT_EQ(answering[1]->count(ZEVRequest::StopCollection), 1u);
    ASSERT_TRUE(roundReturns({statusRow("server5", restarted5.pid, Server::Running)}, [&] { releaseSilent(); }));
    auto again = connectCollector(listener->getBoundPort(), restarted5.pid, 3);
    EXPECT_TRUE(again->answerOk);
    AnsweringPeer againAnswers(again->peer);
    EXPECT_TRUE(eventually([&] { return server5.isConnectedWithProfiler() != 0; }, Patient));

    // server4's change still waits for the answer: its connection stands.
    EXPECT_NE(server4.isConnectedWithProfiler(), 0);
    EXPECT_EQ(server4.getStatus(), Server::Stopped);

    // The agent's stop ends the wait at once.
    server4.endCollectorSession();
    EXPECT_TRUE(eventually([&] { return server4.isConnectedWithProfiler() == 0; }, Patient));
    againAnswers.stop();
}

// The change gives up waiting for the answer after its own bound, whatever
// SocketReceiveTimeout says, and drops the connection.
TEST_P(StopNeverAnswered, IsGivenUpWithinTheChangesBound) {
    start(GetParam());
    ZEVApplicationServer::setChangeBounds({TestChangeBounds.stalledExchangeMillis,
                                           TestChangeBounds.exchangeWaitMillis, 1});
    StandInProcess process4;
    ProbeServer& server4 = define("server4", static_cast<unsigned>(process4.pid));
    ASSERT_NO_FATAL_FAILURE(listen());
    ASSERT_NO_FATAL_FAILURE(connect(server4, process4.pid, 1));
    answering[0]->silenceOn(ZEVRequest::StopCollection);

    ASSERT_TRUE(roundReturns({statusRow("server4", process4.pid, Server::Stopped)}, [&] { releaseSilent(); }));
    ASSERT_TRUE(eventually([&] { return answering[0]->count(ZEVRequest::StopCollection) == 1; }, Patient));
    // The collector still holds its end open and never answers.
    EXPECT_TRUE(eventually([&] { return server4.isConnectedWithProfiler() == 0; }, Patient));
    EXPECT_TRUE(collectors[0]->peer.seesEndOfStream(Patient));
}

INSTANTIATE_TEST_SUITE_P(ReceiveTimeouts, StopNeverAnswered, ::testing::Values("120", "0"));

}  // namespace

// server1's collector is in the midst of a poll, sending its samples all along, when the round
// reports server1 stopped. The poll is let finish, then the collector is told to stop its
// collection and the connection is dropped: nothing fails on the way (no 15).
TEST_F(ServerListUnderStall, APollUnderWayWhenItsServerStopsIsLetFinishAndTheStopFollows) {
    start();
    ZEVProfilerSamples::registerSampleClasses();
    StandInProcess process1;
    ProbeServer& server1 = define("server1", static_cast<unsigned>(process1.pid));
    ASSERT_NO_FATAL_FAILURE(listen());
    // About two seconds of samples, a frame every 50 ms.
    PacedCollector paced(listener->getBoundPort(), process1.pid, 40, std::chrono::milliseconds(50));
    ASSERT_TRUE(paced.connection->answerOk);
    std::unique_ptr<Collector>& collector = paced.connection;
    AnsweringPeer& answering = paced.answering;
    ASSERT_TRUE(eventually([&] { return server1.collectingProfilerData() != 0; }, Patient));

    TAV6_Capture capture;
    // The monitor's next poll has begun: its stream is on its way.
    const std::size_t before = answering.count(ZEVRequest::Poll);
    ASSERT_TRUE(eventually([&] { return answering.count(ZEVRequest::Poll) > before; }, Patient));
    const int answeredBefore = answering.pollsAnswered();
    ASSERT_TRUE(roundReturns({statusRow("server1", process1.pid, Server::Stopped)}, [&] { collector->peer.close(); }));

    ASSERT_TRUE(eventually([&] { return capture.count("ZEV0016E") == 1; }, Patient));
    EXPECT_EQ(answering.count(ZEVRequest::StopCollection), 1u);
    // The poll under way came to its end before the stop was read.
    EXPECT_GT(answering.pollsAnswered(), answeredBefore);
    std::vector<SentRecord> seen = answering.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, ZEVRequest::StopCollection);
    EXPECT_EQ(capture.count("ZEV0015E"), 0u);
    EXPECT_EQ(capture.count("ZEV0014I"), 1u);
    if (::testing::Test::HasFailure())
        for (const TAV6_CapturedLine& line : capture.lines()) std::printf("%s\n", line.full.c_str());
    EXPECT_EQ(server1.isConnectedWithProfiler(), 0);
    EXPECT_TRUE(collector->peer.seesEndOfStream(Patient));
    answering.stop();
}

// As above, but the poll goes on past the bound a status change waits for one that moves: it is
// cut, and the log says it timed out, as a poll past its own time limit does, rather than that
// the connection was terminated, which was the agent's own doing.
TEST_F(ServerListUnderStall, APollThatGoesOnPastTheChangesBoundIsCutAndSaidToHaveTimedOut) {
    start();
    const ZEVApplicationServer::ChangeBounds bounds{TestChangeBounds.stalledExchangeMillis, 1000, 30};
    ZEVApplicationServer::setChangeBounds(bounds);
    ZEVProfilerSamples::registerSampleClasses();
    StandInProcess process1;
    ProbeServer& server1 = define("server1", static_cast<unsigned>(process1.pid));
    ASSERT_NO_FATAL_FAILURE(listen());
    // Some 20 s of samples, a frame every 50 ms: far past the change's bound.
    PacedCollector paced(listener->getBoundPort(), process1.pid, 400, std::chrono::milliseconds(50));
    ASSERT_TRUE(paced.connection->answerOk);
    std::unique_ptr<Collector>& collector = paced.connection;
    AnsweringPeer& answering = paced.answering;
    ASSERT_TRUE(eventually([&] { return paced.pacedPollBegun(); }, Patient));

    TAV6_Capture capture;
    ASSERT_TRUE(roundReturns({statusRow("server1", process1.pid, Server::Stopped)}, [&] { collector->peer.close(); }));
    ASSERT_TRUE(eventually([&] { return capture.count("ZEV0016E") == 1; }, Patient));
    EXPECT_EQ(capture.count("ZEV0015E"), 1u);
    for (const TAV6_CapturedLine& line : capture.lines()) {
        if (line.full.find("ZEV0015E") == std::string::npos) continue;
        EXPECT_NE(line.full.find("server1 failed: The socket request has timed out."), std::string::npos) << line.full;
    }
    EXPECT_EQ(server1.isConnectedWithProfiler(), 0);
    answering.stop();
}

namespace {

// What the recycle of version 3 and 4 does in place of each of its sleeps.
std::function<void()> whileRecycleWaits;
void recycleWait(int) {
    if (whileRecycleWaits) whileRecycleWaits();
}

// The cell's status rounds, one every few milliseconds on a thread of their own, each reporting
// the row given, as pings and discoveries do, until stopped; after each the server's status is
// looked at: whether it was Running again once it had been StopRequested.
class StatusRounds {
public:
    StatusRounds(const ZEVApplicationServerBase& server, std::string row)
        : thread([this, &server, row] {
              bool stopAskedFor = false;
              while (!stopping.load()) {
                  fileRows({row});
                  const Server::_AppServerStatus status = server.getStatus();
                  stopAskedFor = stopAskedFor || status == Server::StopRequested;
                  if (stopAskedFor && status == Server::Running) sawRunningAgain = true;
                  ++rounds;
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~StatusRounds() { stop(); }
    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
    }
    // Returns once `more` rounds have been filed after the call (false when they were not, within
    // the test's patience).
    bool await(int more) {
        const int from = rounds.load();
        return eventually([&] { return rounds.load() >= from + more; }, Patient);
    }
    std::atomic<int> rounds{0};
    std::atomic<bool> sawRunningAgain{false};

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// How the operator stops server1: StopAppSvr, or RecycleAppSvr of either server class.
enum class StopCommand { Stop, RecycleOfVersion4, RecycleOfVersion5 };

struct OperatorStopCase {
    const char* name;
    StopCommand command;
    const char* receiveTimeout;
};
void PrintTo(const OperatorStopCase& c, std::ostream* out) { *out << c.name; }

// server1's collector trickles a poll (a sample every 250 ms) when the operator stops server1,
// while the cell's status rounds go on reporting server1's process running, as it does until the
// stop has ended it.
class OperatorStopDuringAPoll : public ServerListUnderStall, public ::testing::WithParamInterface<OperatorStopCase> {
protected:
    void TearDown() override {
        whileRecycleWaits = nullptr;
        ZEVApplicationServer::setRecycleSleeper(nullptr);
        ServerListUnderStall::TearDown();
        StandInConfigServices::uninstall();
    }
    // The scripts of the version 5 recycle, in the instance named to the agent: each ends at once.
    std::string instanceWithScripts() {
        const std::string instance = dir + "/instance";
        EXPECT_EQ(::mkdir(instance.c_str(), 0700), 0);
        EXPECT_EQ(::mkdir((instance + "/bin").c_str(), 0700), 0);
        for (const char* script : {"stopServer.sh", "startServer.sh"}) {
            const std::string path = instance + "/bin/" + script;
            std::ofstream(path) << "#!/bin/sh\nexit 0\n";
            EXPECT_EQ(::chmod(path.c_str(), 0700), 0);
        }
        return instance;
    }
    // server1 of the class the case's command belongs to, running in `pid`; the agent owns it.
    ZEVApplicationServer& defineServer1(unsigned pid) {
        if (GetParam().command != StopCommand::RecycleOfVersion4) return define("server1", pid);
        auto* server = new ZEVApplicationServer("server1", Server::Running, Server::MonitoredServerType, pid, "", "", 0);
        server->init();
        ZEVAgent::getAgent()->defineNewAppServer(server);
        return *server;
    }
};

// The stop cuts the poll at once, well before its collector could be taken for stalled; the
// rounds never make the server Running again while its process lives; nothing reports the cut
// as a failure (15, 16) or the server as running or no longer running (17, 18). Once its process
// has ended the rounds file what they find.
TEST_P(OperatorStopDuringAPoll, CutsThePollAtOnceAndTheRoundsKeepTheStopAskedFor) {
    const OperatorStopCase& c = GetParam();
    // Its stop and start answer at once, as WebSphere's scripts that go on in the background do.
    StandInConfigServices::install("6.1.0.0");
    start(c.receiveTimeout, c.command == StopCommand::RecycleOfVersion5
                                ? "WASInstanceRoot=\"" + instanceWithScripts() + "\""
                                : std::string());
    // A collector silent this long is stalled; a poll that moves is waited for this long.
    const ZEVApplicationServer::ChangeBounds bounds{6000, 9000, 30};
    ZEVApplicationServer::setChangeBounds(bounds);
    ZEVProfilerSamples::registerSampleClasses();
    StandInProcess process1, restarted1;
    ZEVApplicationServer& server1 = defineServer1(static_cast<unsigned>(process1.pid));
    ASSERT_NO_FATAL_FAILURE(listen());
    // Some 50 s of samples, far longer than the change's patience.
    PacedCollector paced(listener->getBoundPort(), process1.pid, 200, std::chrono::milliseconds(250));
    ASSERT_TRUE(paced.connection->answerOk);
    std::unique_ptr<Collector>& collector = paced.connection;
    AnsweringPeer& answering = paced.answering;
    // The monitor's first poll has begun: its stream goes on far longer than the test.
    ASSERT_TRUE(eventually([&] { return paced.pacedPollBegun(); }, Patient));

    TAV6_Capture capture;
    StatusRounds rounds(server1, statusRow("server1", process1.pid, Server::Running));
    ASSERT_TRUE(rounds.await(1));
    // Rounds are filed while the stop's command is under way, and while the recycle waits for
    // the process to end; then the process ends, and the rounds report it stopped.
    std::vector<Server::_AppServerStatus> statusesWhileAlive;
    StandInConfigServices::whileStopRuns([&] {
        EXPECT_TRUE(rounds.await(2));
        statusesWhileAlive.push_back(server1.getStatus());
    });
    int waits = 0;
    whileRecycleWaits = [&] {
        if (++waits == 1) {
            EXPECT_TRUE(rounds.await(2));
            statusesWhileAlive.push_back(server1.getStatus());
            return;
        }
        rounds.stop();
        fileRows({statusRow("server1", process1.pid, Server::Stopped)});
    };
    ZEVApplicationServer::setRecycleSleeper(&recycleWait);

    const auto asked = Clock::now();
    auto command = std::async(std::launch::async, [&] {
        return c.command == StopCommand::Stop ? server1.stopAppServer() : server1.recycleAppServer();
    });
    const bool answered = command.wait_for(std::chrono::milliseconds(bounds.exchangeWaitMillis * 3)) ==
                          std::future_status::ready;
    // Whatever the outcome, the poll ends here, and with it a command still waiting on it.
    if (!answered) collector->peer.close();
    const unsigned rc = command.get();
    const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    std::printf("%s answered %u in %lld ms\n", c.name, rc, took);
    EXPECT_TRUE(answered);
    EXPECT_EQ(rc, 0u);
    EXPECT_LT(took, bounds.stalledExchangeMillis);
    EXPECT_EQ(server1.isConnectedWithProfiler(), 0);

    // The process still lives a while after the command has answered.
    if (c.command != StopCommand::RecycleOfVersion4) {
        EXPECT_TRUE(rounds.await(3));
        statusesWhileAlive.push_back(server1.getStatus());
        rounds.stop();
    }
    EXPECT_FALSE(rounds.sawRunningAgain.load());
    for (Server::_AppServerStatus status : statusesWhileAlive) EXPECT_EQ(status, Server::StopRequested);
    EXPECT_FALSE(statusesWhileAlive.empty());

    // The process has ended: the stop has completed, or the recycle's new process runs.
    if (c.command == StopCommand::Stop) {
        ASSERT_NO_FATAL_FAILURE(fileRows({statusRow("server1", process1.pid, Server::Stopped)}));
        EXPECT_EQ(server1.getStatus(), Server::Stopped);
    }
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    if (c.command != StopCommand::Stop) {
        ASSERT_NO_FATAL_FAILURE(fileRows({statusRow("server1", restarted1.pid, Server::Running)}));
        EXPECT_EQ(server1.getStatus(), Server::Running);
        EXPECT_EQ(server1.getProcessId(), static_cast<unsigned>(restarted1.pid));
    }
    for (const TAV6_CapturedLine& line : lines)
        for (const char* id : {"ZEV0015E", "ZEV0016E", "ZEV0017I", "ZEV0018I"})
            EXPECT_FALSE(line.full.find(id) != std::string::npos && line.full.find("server1") != std::string::npos)
                << line.full;
    answering.stop();
    EXPECT_TRUE(collector->peer.seesEndOfStream(Patient));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OperatorStopDuringAPoll,
    ::testing::Values(OperatorStopCase{"StopAppSvr", StopCommand::Stop, "120"},
                      OperatorStopCase{"StopAppSvrWithoutReceiveLimit", StopCommand::Stop, "0"},
                      OperatorStopCase{"RecycleAppSvrOfVersion4", StopCommand::RecycleOfVersion4, "0"},
                      OperatorStopCase{"RecycleAppSvrOfVersion5", StopCommand::RecycleOfVersion5, "0"}),
    [](const ::testing::TestParamInfo<OperatorStopCase>& info) { return std::string(info.param.name); });

}  // namespace
