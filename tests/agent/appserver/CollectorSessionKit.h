// A data collector's session with application servers, as the tests drive it: the real
// collector listener on a free loopback port, an admission that walks the test's servers as
// the agent's does (the first server that claims the PING and is not excluded takes the
// connection through foundProfiler), the test peer of tests/support, and the frames of the
// session written with the tests/support encoder.
#pragma once

#include "AppServerTestKit.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgentCollectorAdmission.h"
#include "agent/protocol/ZEVCollectorAdmission.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "tests/support/FakeCollectorPeer.h"
#include "tests/support/WireBytes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sessionkit {

using zevtest::Bytes;
using zevtest::WireWriter;

const int Patient = 20000;  // milliseconds: limits for what should happen at once

bool eventually(const std::function<bool()>& condition, int millis = Patient);

class ServerAdmission : public ZEVCollectorAdmission {
public:
    int isThisPingExpected(const ZEVPingRequest&) override { return 0; }
    int takeRemotePMISocket(ZEVSocketConnection*) override { return 0; }
    _HandOver handOver(ZEVSocketConnection* connection, const ZEVPingRequest& ping, const Answer& answer) override;

    void add(ZEVApplicationServerBase* server);
    void clear();
    // Every connection handed over, in order (also those refused).
    std::vector<ZEVSocketConnection*> handed();
    // Instead of a server's foundProfiler, keep every claimed connection (for tests of the
    // exchanges alone).
    bool captureOnly = false;
    // Hand-overs whose foundProfiler has returned.
    std::atomic<int> handOversDone{0};

private:
    std::mutex lock;
    std::vector<ZEVApplicationServerBase*> servers;
    std::vector<ZEVSocketConnection*> connections;
};

// A thread of this process that only waits. Its id names this process's descriptors in /proc
// as a process id does, so a PING naming it is taken as coming from its own process, and each
// server's collector can have a process of its own.
class StandInProcess {
public:
    StandInProcess();
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;
    long long pid = 0;

private:
    std::promise<long long> started;
    std::promise<void> ended;
    std::thread thread;
};

// The listener and its admission; the listener is stopped (and the connections it still
// holds closed) when the session goes.
class ListenerSession {
public:
    ListenerSession();
    ~ListenerSession();
    unsigned short port() const { return monitor->getBoundPort(); }
    ServerAdmission admission;
    std::unique_ptr<ZEVProfilerSocketMonitor> monitor;
};

// A peer connected to the listener that sent a PING of the process id and read the answer;
// answerOk tells whether the listener answered OK (a server claimed it).
struct ConnectedPeer {
    zevtest::FakeCollectorPeer peer;
    bool answered = false;
    bool answerOk = false;
};
std::unique_ptr<ConnectedPeer> connectPeer(ListenerSession& session, long long pid, long long correlator = 7);

// An agent of the tests whose data collectors reach its servers as the agent's do: its own
// admission behind the real listener on a free loopback port, started by listen(). The
// agent goes first when a test ends (the sessions its servers hold end), then the listener.
class ListenedAgent : public AppServerAgent {
protected:
    void SetUp() override;
    void TearDown() override;
    void listen();

    ZEVAgentCollectorAdmission admission;
    std::unique_ptr<ZEVProfilerSocketMonitor> listener;
};

// ---- frames -----------------------------------------------------------------------------
WireWriter ping(long long correlator, long long pid);
WireWriter response(long long correlator, bool ok, long long data = 0, const char* text = nullptr);
WireWriter sampleHeader(int type);
WireWriter threadSample(long long pid, long long threadId, const char* threadName);
WireWriter endOfSamples();
WireWriter profilerError(long long code, const char* text);
WireWriter abbreviation(const char* full, const char* abbreviated);
WireWriter collectorMessage(const char* severity, const char* text, long long javaMillis);

// A frame the agent sent, decoded with the tests/support reader.
struct SentRecord {
    int dataType = 0;
    int kind = 0;
    std::vector<zevtest::WireField> fields;
    Bytes payload;  // the frame's payload as it came
    long long numeric(int key, long long missing = -999) const;
    std::string text(int key) const;
};
std::optional<SentRecord> readRecord(zevtest::FakeCollectorPeer& peer, int millis = Patient);
// Answers the agent's initiate OK and takes the poll that follows, which the caller leaves
// unanswered: the agent's poll stalls on a silent collector. A missing record fails the test.
void answerInitiateAndLeaveThePoll(zevtest::FakeCollectorPeer& peer);

// Answers every request the agent sends with OK until stopped; polls are answered with the
// given stream frames (then the end marker). Runs on its own thread.
class AnsweringPeer {
public:
    // Refusals (request type -> code) are in place before the first request is read.
    explicit AnsweringPeer(zevtest::FakeCollectorPeer& peer, std::map<int, long long> refusals = {});
    ~AnsweringPeer();
    void stop();
    // Requests seen, in order.
    std::vector<SentRecord> seen();
    std::size_t count(int requestType);
    // Payloads of every poll's stream before the end marker.
    void setPollStream(std::vector<Bytes> frames);
    // Polls are read and never answered.
    void silenceOnPoll();
    // Requests of the type are read and never answered (from the next one on).
    void silenceOn(int requestType);
    // Each frame of a poll's stream follows the one before after this pause, so that a poll
    // goes on a while, its collector sending all along. Returns the number of polls read
    // before the pause applied: those went at the pace before, every later one goes at this
    // one (both are taken under the lock the reading thread holds while it counts a poll and
    // takes its pace, so no poll falls between them).
    std::size_t setPollPace(std::chrono::milliseconds pause);
    // Polls whose stream, end marker included, was sent whole.
    int pollsAnswered();
    // Requests of the type are refused with the code and text (from the next one on).
    void refuse(int requestType, long long code, const char* text);
    // The connection is reset when a request of the type arrives (a transport failure).
    void resetOn(int requestType);

private:
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace sessionkit
