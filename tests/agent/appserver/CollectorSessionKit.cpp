/*
 * Test helpers that drive the agent's collector listener over real loopback sockets.
 * ServerAdmission decides under one lock which registered server gets each PINGed connection, and
 * records that connection. ListenerSession and ListenedAgent start a ZEVProfilerSocketMonitor on
 * port 0 and wait until it reports a bound port. The frame builders compose PING, response and
 * sample records with WireWriter. On the peer side, readRecord decodes one frame into a
 * SentRecord, and AnsweringPeer runs a thread that reads each request, copies its reply settings
 * under State's lock, and then replies, resets, stays silent or streams a poll without holding
 * that lock.
 */
#include "CollectorSessionKit.h"

#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVProtocol.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace sessionkit {

// Checks every 5 ms and once more after the deadline: with millis 20 it checks at 0, 5, 10 and 15
// ms and then again after the loop, so a condition that turns true during the last sleep is still
// caught.
bool eventually(const std::function<bool()>& condition, int millis) {
    for (int waited = 0; waited < millis; waited += 5) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

ZEVCollectorAdmission::_HandOver ServerAdmission::handOver(ZEVSocketConnection* connection,
                                                           const ZEVPingRequest& ping, const Answer& answer) {
    // The lock stays held across takeCollectorConnection, so add, clear and handed wait while a
    // server is taking a connection.
    std::lock_guard<std::mutex> hold(lock);
    for (ZEVApplicationServerBase* server : servers) {
        // Servers are tried in the order they were added; the first that claims the PING and is
        // not excluded decides the outcome, and later servers are never asked.
        if (!server->isThisYourPing(&ping) || server->isExcludedFromMonitoring()) continue;
        // The OK answer goes out before the connection is recorded or given to the server.
        answer(1);
        connections.push_back(connection);
        // In capture mode takeCollectorConnection is never called and handOversDone stays
        // unchanged.
        if (captureOnly) return Taken;
        int taken = server->takeCollectorConnection(connection, &ping);
        // Counted only after takeCollectorConnection returns, whether it took or refused the
        // connection.
        ++handOversDone;
        return taken ? Taken : Refused;
    }
    // With capture mode and no servers at all, every PING is accepted; with servers present but
    // none claiming it, the PING gets the zero answer even in capture mode.
    if (captureOnly && servers.empty()) {
        answer(1);
        connections.push_back(connection);
        return Taken;
    }
    answer(0);
    return NoServer;
}

void ServerAdmission::add(ZEVApplicationServerBase* server) {
    std::lock_guard<std::mutex> hold(lock);
    servers.push_back(server);
}

void ServerAdmission::clear() {
    std::lock_guard<std::mutex> hold(lock);
    servers.clear();
}

std::vector<ZEVSocketConnection*> ServerAdmission::handed() {
    std::lock_guard<std::mutex> hold(lock);
    // Returns a copy, so the caller can read it while further hand-overs append.
    return connections;
}

StandInProcess::StandInProcess()
    : thread([this] {
          started.set_value(static_cast<long long>(::syscall(SYS_gettid)));
          ended.get_future().wait();
      }) {
    // Blocks until the thread has reported its id, so pid is set when construction returns; the
    // promises are declared before thread, so they exist before the thread body runs.
    pid = started.get_future().get();
}

StandInProcess::~StandInProcess() {
    // Releasing the thread must come before join; otherwise join would wait forever on a thread
    // blocked on ended.
    ended.set_value();
    thread.join();
}

ListenerSession::ListenerSession() {
    // Port 0 lets the system choose the port; admission is declared before monitor, so it outlives
    // the monitor that points at it.
    monitor = std::make_unique<ZEVProfilerSocketMonitor>(0, &admission);
    ZEVProfilerSocketMonitor::Timing timing;
    timing.bindRetrySeconds = 1;
    timing.acceptSeconds = 1;
    timing.firstFrameSeconds = 5;
    timing.acceptPauseFirstSeconds = 1;
    timing.acceptPauseMaxSeconds = 2;
    monitor->setTiming(timing);
    EXPECT_EQ(monitor->startBackgroundThread(), 1);
    // Waits up to Patient ms for the background thread to bind; port() reads this same value.
    EXPECT_TRUE(eventually([&] { return monitor->getBoundPort() != 0; }));
}

// The monitor is reset first, so its thread stops and its connections close while admission still
// exists.
ListenerSession::~ListenerSession() { monitor.reset(); }

std::unique_ptr<ConnectedPeer> connectPeer(ListenerSession& session, long long pid, long long correlator) {
    auto connected = std::make_unique<ConnectedPeer>();
    // These are non-fatal checks, so a failed connect or send still returns a ConnectedPeer; if no
    // reply comes within Patient ms, answered and answerOk are both false.
    EXPECT_TRUE(connected->peer.connectTo(session.port()));
    EXPECT_TRUE(connected->peer.sendRecord(ping(correlator, pid)));
    std::optional<SentRecord> reply = readRecord(connected->peer);
    connected->answered = reply.has_value();
    // Field 14 is 2 in an OK response, as response() writes it; a missing field reads as -999 and
    // counts as not OK.
    connected->answerOk = reply && reply->numeric(14) == 2;
    return connected;
}

void ListenedAgent::SetUp() {
    AppServerAgent::SetUp();
    // A write to a socket the other side has closed then fails with an error instead of ending the
    // test process.
    signal(SIGPIPE, SIG_IGN);
    useRealClocks();
    ZEVProtocol::registerProtocol();
}

void ListenedAgent::TearDown() {
    stopAgent();
    listener.reset();
    AppServerAgent::TearDown();
}

void ListenedAgent::listen() {
    listener = std::make_unique<ZEVProfilerSocketMonitor>(0, &admission);
    ZEVProfilerSocketMonitor::Timing timing;
    timing.acceptSeconds = 1;
    timing.firstFrameSeconds = 5;
    listener->setTiming(timing);
    // A fatal failure here returns only from listen(), not from the calling test.
    ASSERT_EQ(listener->startBackgroundThread(), 1);
    ASSERT_TRUE(eventually([&] { return listener->getBoundPort() != 0; }));
}

WireWriter ping(long long correlator, long long pid) {
    WireWriter w;
    // Field 13 carries the correlator and field 4 the process id; the last two fields repeat one
    // fixed value.
    w.header(0, 1, 1).numeric(13, correlator).numeric(4, pid).numeric(24, 1304155).numeric(25, 1304155);
    return w;
}

WireWriter response(long long correlator, bool ok, long long data, const char* text) {
    WireWriter w;
    w.header(0, 1, 5).numeric(13, correlator).numeric(14, ok ? 2 : 1);
    // A zero data and a null text are left out, so a data value of 0 is never on the wire.
    if (data) w.numeric(15, data);
    if (text) w.string(28, text);
    return w;
}

WireWriter sampleHeader(int type) {
    WireWriter w;
    w.header(0, 2, static_cast<std::uint32_t>(type));
    return w;
}

WireWriter threadSample(long long pid, long long threadId, const char* threadName) {
    return sampleHeader(10).numeric(4, pid).numeric(2, threadId).numeric(304, 25).string(301, threadName);
}

// A bare header of type 998 with no fields; AnsweringPeer sends it after every poll stream.
WireWriter endOfSamples() { return sampleHeader(998); }

WireWriter profilerError(long long code, const char* text) {
    return sampleHeader(17).numeric(360, code).string(361, text);
}

WireWriter abbreviation(const char* full, const char* abbreviated) {
    return sampleHeader(59).string(1020, full).string(1021, abbreviated);
}

WireWriter collectorMessage(const char* severity, const char* text, long long javaMillis) {
    return sampleHeader(62).numeric(1123, javaMillis).string(1121, severity).string(1122, text);
}

// The first numeric field with the key wins; string fields with that key are skipped, and missing
// is returned when none matches.
long long SentRecord::numeric(int key, long long missing) const {
    for (const auto& field : fields)
        if (field.type == zevtest::NumericFieldType && field.key == key) return field.value;
    return missing;
}

// Returns an empty string when no string field has the key, so an absent field and an empty one
// read the same.
std::string SentRecord::text(int key) const {
    for (const auto& field : fields)
        if (field.type == zevtest::StringFieldType && field.key == key) return field.text;
    return "";
}

std::optional<SentRecord> readRecord(zevtest::FakeCollectorPeer& peer, int millis) {
    std::optional<Bytes> payload = peer.readFrame(millis);
    // A timeout and an undecodable payload both give nullopt, so the caller cannot tell them
    // apart.
    if (!payload) return std::nullopt;
    std::optional<zevtest::WireRecord> record = zevtest::parseRecord(*payload);
    if (!record) return std::nullopt;
    SentRecord sent;
    sent.dataType = record->dataType;
    sent.kind = static_cast<int>(record->kind);
    sent.fields = record->fields;
    sent.payload = *payload;
    return sent;
}

// Held by shared_ptr so the reading thread's copy keeps it alive; lock guards every container and
// counter, while stopping is atomic so stop() can set it without taking the lock.
struct AnsweringPeer::State {
    std::mutex lock;
    std::vector<SentRecord> seen;
    std::vector<Bytes> pollStream;
    std::map<int, long long> refusals;
    std::map<int, std::string> refusalTexts;
    std::set<int> resets;
    std::set<int> silenced;
    std::chrono::milliseconds pace{0};
    int pollsAnswered = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

void answerInitiateAndLeaveThePoll(zevtest::FakeCollectorPeer& peer) {
    std::optional<SentRecord> initiate = readRecord(peer);
    ASSERT_TRUE(initiate.has_value());
    ASSERT_TRUE(peer.sendRecord(response(initiate->numeric(13), true)));
    std::optional<SentRecord> poll = readRecord(peer);
    ASSERT_TRUE(poll.has_value());
    // Kind 2 is the poll; it is read and left unanswered.
    EXPECT_EQ(poll->kind, 2);
}

namespace {

// Sends the bytes unless the peer is stopped first. A test that fails midway stops its peer
// while the agent no longer reads: a blocking send of a large stream would then never return
// and the failure would show as a hang.
bool sendUnlessStopped(zevtest::FakeCollectorPeer& peer, const Bytes& bytes, const std::atomic<bool>& stopping) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (stopping.load()) return false;
        // MSG_DONTWAIT keeps each send from blocking, so stopping is checked between partial
        // writes; MSG_NOSIGNAL makes a closed peer an error instead of a signal.
        ssize_t n = ::send(peer.descriptor(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{peer.descriptor(), POLLOUT, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        // Any other error, or a send that returned 0, ends the attempt with the stream unsent.
        return false;
    }
    return true;
}

}  // namespace

AnsweringPeer::AnsweringPeer(zevtest::FakeCollectorPeer& peer, std::map<int, long long> refusals)
    : state(std::make_shared<State>()) {
    std::shared_ptr<State> s = state;
    // Refusals are moved in before the thread is created, which is why they apply from the first
    // request.
    s->refusals = std::move(refusals);
    // peer is captured by reference, so it must outlive this object; stop() joins the thread
    // before the destructor returns.
    s->thread = std::thread([s, &peer] {
        while (!s->stopping.load()) {
            // The 50 ms read timeout bounds how long the loop takes to notice stopping.
            std::optional<SentRecord> request = readRecord(peer, 50);
            if (!request) {
                // A closed connection reads nothing at once: do not spin on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // A request without field 13 is answered with correlator 0.
            long long correlator = request->numeric(13, 0);
            std::vector<Bytes> stream;
            std::chrono::milliseconds pace{0};
            bool silent = false, refused = false, reset = false;
            long long code = 0;
            std::string text;
            {
                // Every setting is copied under the lock and then acted on without it, so setters
                // and seen() do not wait behind a long, paced poll stream.
                std::lock_guard<std::mutex> hold(s->lock);
                s->seen.push_back(*request);
                stream = s->pollStream;
                pace = s->pace;
                silent = s->silenced.count(request->kind) != 0;
                auto refusal = s->refusals.find(request->kind);
                if (refusal != s->refusals.end()) {
                    refused = true;
                    code = refusal->second;
                    auto refusalText = s->refusalTexts.find(request->kind);
                    if (refusalText != s->refusalTexts.end()) text = refusalText->second;
                }
                reset = s->resets.count(request->kind) != 0;
            }
            // A reset takes precedence over silence, and silence over any reply; the request is
            // recorded in seen either way.
            if (reset) {
                peer.reset();
                continue;
            }
            if (silent) continue;
            // Polls always take the stream branch, so a refusal set for kind 2 is not used here.
            if (request->kind == 2) {
                bool whole = true;
                for (const Bytes& frame : stream) {
                    if (pace.count() > 0) std::this_thread::sleep_for(pace);
                    whole = sendUnlessStopped(peer, zevtest::frameOf(frame), s->stopping);
                    if (!whole) break;
                }
                // The end marker is sent only if every stream frame went out, and the poll is
                // counted only if the marker went out too; a stopped or failed send leaves
                // pollsAnswered unchanged.
                if (whole && sendUnlessStopped(peer, endOfSamples().frame(), s->stopping)) {
                    std::lock_guard<std::mutex> hold(s->lock);
                    ++s->pollsAnswered;
                }
            } else {
                // A refused request gets a not-OK answer with its code and text; any other request
                // gets OK with code 0, which response() leaves out.
                peer.sendRecord(response(correlator, !refused, code, text.empty() ? nullptr : text.c_str()));
            }
        }
    });
}

AnsweringPeer::~AnsweringPeer() { stop(); }

void AnsweringPeer::stop() {
    state->stopping.store(true);
    // A second call, such as the destructor's after an explicit stop, only sets the flag, because
    // the thread is no longer joinable.
    if (state->thread.joinable()) state->thread.join();
}

std::vector<SentRecord> AnsweringPeer::seen() {
    std::lock_guard<std::mutex> hold(state->lock);
    return state->seen;
}

std::size_t AnsweringPeer::count(int requestType) {
    std::lock_guard<std::mutex> hold(state->lock);
    std::size_t n = 0;
    for (const auto& record : state->seen) n += record.kind == requestType ? 1 : 0;
    return n;
}

// The new stream applies from the next poll read; a poll that is already streaming keeps its own
// copy.
void AnsweringPeer::setPollStream(std::vector<Bytes> frames) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->pollStream = std::move(frames);
}

void AnsweringPeer::refuse(int requestType, long long code, const char* text) {
    std::lock_guard<std::mutex> hold(state->lock);
    // A later call for the same type replaces the code; a null text keeps any text set earlier for
    // that type.
    state->refusals[requestType] = code;
    if (text) state->refusalTexts[requestType] = text;
}

void AnsweringPeer::resetOn(int requestType) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->resets.insert(requestType);
}

void AnsweringPeer::silenceOnPoll() { silenceOn(2); }

void AnsweringPeer::silenceOn(int requestType) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->silenced.insert(requestType);
}

std::size_t AnsweringPeer::setPollPace(std::chrono::milliseconds pause) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->pace = pause;
    std::size_t polls = 0;
    // Polls are counted from seen, where the reading thread records a poll under this same lock
    // before it copies the pace.
    for (const auto& record : state->seen) polls += record.kind == 2 ? 1 : 0;
    return polls;
}

int AnsweringPeer::pollsAnswered() {
    std::lock_guard<std::mutex> hold(state->lock);
    return state->pollsAnswered;
}

}  // namespace sessionkit
