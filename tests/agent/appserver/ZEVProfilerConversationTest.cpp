// The two exchanges with a data collector over a real connection that the real listener
// accepted from the tests/support peer: request and response (33, 18 with the collector's
// data and text, 19, 30), poll streams as golden frame sequences, the poll a query anchor
// asks for, the collector's error codes and the heap-level keywords.
#include "AppServerTestKit.h"
#include "CollectorSessionKit.h"

#include "agent/anchors/ZEVMethodAnchor.h"
#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/protocol/ZEVKillThreadRequest.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVMessageSample.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "platform/rw/RWOrdered.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

using namespace sessionkit;

namespace {

using Server = ZEVApplicationServerBase;

// A server whose collection flags the test sets, that records what the stream hands it and,
// for the poll tests, the polls it would send.
class ConversationServer : public ZEVApplicationServerBase {
public:
    explicit ConversationServer(const char* name) : ZEVApplicationServerBase(name, Running, MonitoredServerType, 0) {}
    int collectingProfilerData() const override { return profiler; }
    int collectingWorkloadData() const override { return workload; }
    int collectingGCData() const override { return gc; }
    int collectingHeapData() const override { return heap; }
    void saveStringAbbreviationSample(const ZEVStringAbbreviationSample& sample) override {
        abbreviations.push_back(sample.getStringData(ZEVStringAbbreviationSample::AbbreviationKey).data());
    }
    void processMessageSample(const ZEVMessageSample& sample) const override {
        messages.push_back(sample.getMessageText());
    }
    unsigned obtainSamplesFromProfiler(ZEVPollRequest& request, const ZEVResourceAnchor*) override {
        polls.push_back(request.getMask());
        pollClass.push_back(request.getStringData(ZEVPollRequest::ClassNameKey).data());
        pollMethod.push_back(request.getStringData(ZEVPollRequest::MethodNameKey).data());
        pollThread.push_back(request.getThreadId());
        return 0;
    }
    void setTimeout(int seconds) { socketReceiveTimeout = seconds; }
    void setMask(long long mask) { profilerCollectionMask = mask; }

    std::atomic<int> profiler{0}, workload{0}, gc{0}, heap{0};
    std::vector<std::string> abbreviations;
    mutable std::vector<std::string> messages;
    std::vector<long long> polls;
    std::vector<std::string> pollClass, pollMethod;
    std::vector<int> pollThread;
};

class Conversation : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        useRealClocks();
        startAgent("<MonitorAppServer Name=\"server1\"/>\n");
        ZEVProtocol::registerProtocol();
        ZEVProfilerSamples::registerSampleClasses();
        ZEVWorkloadSamples::registerSampleClasses();
        server = std::make_unique<ConversationServer>("server1");
        session = std::make_unique<ListenerSession>();
        session->admission.captureOnly = true;
        reconnect();
        server->setTimeout(2);
    }
    // A new peer and the connection the listener handed over for it.
    void reconnect() {
        std::size_t before = session->admission.handed().size();
        connected = connectPeer(*session, 4242);
        ASSERT_TRUE(connected->answerOk);
        ASSERT_TRUE(eventually([&] { return session->admission.handed().size() == before + 1; }));
        connection = session->admission.handed().back();
    }
    void TearDown() override {
        session.reset();
        connected.reset();
        server.reset();
        AppServerAgent::TearDown();
    }
    zevtest::FakeCollectorPeer& peer() { return connected->peer; }

    std::unique_ptr<ConversationServer> server;
    std::unique_ptr<ListenerSession> session;
    std::unique_ptr<ConnectedPeer> connected;
    ZEVSocketConnection* connection = nullptr;
};

TEST_F(Conversation, ExchangesAnswerWhatTheCollectorSaid) {
    struct Case {
        const char* name;
        // The reply the peer sends to the request (correlator filled in), or none.
        std::function<std::optional<WireWriter>(long long correlator)> reply;
        unsigned rc;
        long long data;
        const char* text;
    } cases[] = {
        {"OK", [](long long id) { return std::optional<WireWriter>(response(id, true)); }, 0, 0, ""},
        {"refused", [](long long id) { return std::optional<WireWriter>(response(id, false, 70, "JIT on")); }, 18,
         70, "JIT on"},
        {"another request's answer",
         [](long long id) { return std::optional<WireWriter>(response(id + 1, true, 5, "late")); }, 18, 5, "late"},
        {"a sample instead", [](long long) { return std::optional<WireWriter>(endOfSamples()); }, 19, 0, ""},
        {"a request instead", [](long long id) { return std::optional<WireWriter>(ping(id, 4242)); }, 19, 0, ""},
        {"silence", [](long long) { return std::optional<WireWriter>(); }, 30, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZEVKillThreadRequest request(77);
        if (auto reply = c.reply(request.getCorrelatorId())) {
            ASSERT_TRUE(peer().sendRecord(*reply));
        }
        long long data = -1;
        RWCString text("before");
        EXPECT_EQ(server->sendRequestToProfiler(connection, request, 1, Server::ResponseExpected, &data, &text), c.rc);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(std::string(text.data()), c.text);
        std::optional<SentRecord> sent = readRecord(peer());
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->kind, 6);
        EXPECT_EQ(sent->numeric(2), 77);
    }
    ZEVKillThreadRequest request(1);
    long long data = 9;
    EXPECT_EQ(server->sendRequestToProfiler(nullptr, request, 1, Server::ResponseExpected, &data, nullptr), 33u);
    EXPECT_EQ(data, 0);
    EXPECT_EQ(server->sendRequestToProfiler(connection, request, 1, Server::NoResponseExpected, nullptr, nullptr), 0u);
}

TEST_F(Conversation, PollStreamsAreReadToTheirEnd) {
    struct Case {
        const char* name;
        std::vector<WireWriter> stream;
        unsigned rc;
        std::size_t collected;
        std::vector<std::string> abbreviations;
        std::vector<std::string> messages;
        const char* logged;        // a message the stream logs, or null
        long long pingAnswered;    // correlator of a PING answered mid-stream, or 0
    } cases[] = {
        {"only the end", {endOfSamples()}, 0, 0, {}, {}, nullptr, 0},
        {"PING, two threads, end",
         {ping(91, 4242), threadSample(4242, 1, "main"), threadSample(4242, 2, "worker"), endOfSamples()}, 0, 2, {},
         {}, nullptr, 91},
        {"error 70 goes on",
         {profilerError(70, "jit"), threadSample(4242, 1, "main"), endOfSamples()}, 0, 1, {}, {}, "ZEV0045E", 0},
        {"abbreviation, resource and message samples are not collected",
         {abbreviation("com.acme.Shop", "#12"), sampleHeader(18).numeric(4, 4242),
          collectorMessage("W", "heap low", 1700000000000LL), threadSample(4242, 3, "#12"), endOfSamples()},
         0, 1, {"#12"}, {"heap low"}, nullptr, 0},
        {"a request other than PING", {response(5, true), threadSample(4242, 1, "main"), endOfSamples()}, 19, 0, {},
         {}, nullptr, 0},
        {"an undecodable record", {WireWriter().u16(0)}, 19, 0, {}, {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->abbreviations.clear();
        server->messages.clear();
        TAV6_Capture capture;
        for (const WireWriter& frame : c.stream) ASSERT_TRUE(peer().sendRecord(frame));
        ZEVPollRequest poll(0x200, "", "", "", "", "", "", 0);
        RWOrdered samples;
        EXPECT_EQ(server->collectDataFromProfilerSocket(connection, poll, samples), c.rc);
        EXPECT_EQ(samples.entries(), c.collected);
        samples.clearAndDestroy();
        EXPECT_EQ(server->abbreviations, c.abbreviations);
        EXPECT_EQ(server->messages, c.messages);
        if (c.logged) {
            EXPECT_EQ(capture.count(c.logged), 1u);
        }
        std::optional<SentRecord> sent = readRecord(peer());
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->kind, 2);
        EXPECT_EQ(sent->numeric(1), 0x200);
        if (c.pingAnswered) {
            std::optional<SentRecord> answer = readRecord(peer());
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->kind, 5);
            EXPECT_EQ(answer->numeric(13), c.pingAnswered);
            EXPECT_EQ(answer->numeric(14), 2);
        }
        // What a failed stream left unread is not the next case's.
        if (c.rc != 0) reconnect();
    }
}

// Method samples with class names of 10 MiB: each sample keeps the bound of its name, the
// bytes passed over are counted, and each poll that cut some says so once in the trace.
TEST_F(Conversation, LongTextsOfAPollAreCutCountedAndReportedOncePerPoll) {
    const std::string className(10u << 20, 'C');
    const unsigned long long cutPerSample = className.size() - ZEVSample::MaxReceivedTextLength;
    // The stream goes out once the poll has come: 30 MiB do not fit the socket's buffers.
    std::vector<Bytes> stream;
    for (long long thread = 1; thread <= 3; ++thread)
        stream.push_back(
            sampleHeader(11).numeric(4, 4242).numeric(2, thread).string(10, className).string(11, "run").bytes());
    stream.push_back(threadSample(4242, 1, "main").bytes());
    // 30 MiB a poll can pause longer than the fixture's short wait on a loaded machine; only
    // a hang should reach this one.
    server->setTimeout(120);
    AnsweringPeer answering(peer());
    answering.setPollStream(stream);
    for (unsigned long long poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        TAV6_Capture capture;
        ZEVPollRequest request(0x200, "", "", "", "", "", "", 0);
        RWOrdered samples;
        EXPECT_EQ(server->collectDataFromProfilerSocket(connection, request, samples), 0u);
        ASSERT_EQ(samples.entries(), 4u);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* sample = static_cast<const ZEVSample*>(samples.at(i));
            EXPECT_EQ(std::string(sample->getStringData(10).data()),
                      className.substr(0, ZEVSample::MaxReceivedTextLength));
            EXPECT_EQ(std::string(sample->getStringData(11).data()), "run");
        }
        samples.clearAndDestroy();
        EXPECT_EQ(server->getReceivedTextBytesCut(), poll * 3 * cutPerSample);
        EXPECT_EQ(capture.count("3 samples of a poll had texts longer than 4096 bytes: " +
                                std::to_string(3 * cutPerSample) + " bytes dropped (" +
                                std::to_string(poll * 3 * cutPerSample) + " in all)"),
                  1u);
    }
    answering.stop();
    EXPECT_EQ(answering.count(2), 2u);
}

TEST_F(Conversation, AStreamCutMidwayLeavesItsSamplesToTheCaller) {
    ASSERT_TRUE(peer().sendRecord(threadSample(4242, 1, "main")));
    ASSERT_TRUE(peer().sendRecord(threadSample(4242, 2, "worker")));
    WireWriter half = threadSample(4242, 3, "cut");
    zevtest::Bytes frame = half.frame();
    frame.resize(frame.size() / 2);
    ASSERT_TRUE(peer().sendBytes(frame));
    peer().close();
    ZEVPollRequest poll(0x200, "", "", "", "", "", "", 0);
    RWOrdered samples;
    unsigned rc = server->collectDataFromProfilerSocket(connection, poll, samples);
    EXPECT_NE(rc, 0u);
    EXPECT_EQ(samples.entries(), 2u);
    samples.clearAndDestroy();
}

TEST_F(Conversation, ASilentCollectorTimesOut) {
    server->setTimeout(1);
    ZEVPollRequest poll(0x200, "", "", "", "", "", "", 0);
    RWOrdered samples;
    EXPECT_EQ(server->collectDataFromProfilerSocket(connection, poll, samples), 30u);
    EXPECT_EQ(server->collectDataFromProfilerSocket(nullptr, poll, samples), 33u);
}

// A collector that never stops sending cannot hold the connection: past 1 000 000 records
// the stream is refused (19), past ten receive time-outs of steady records it has timed out
// (30). The
// generator thread writes records the server reads and drops (type 18), so only the count
// or the time grows.
class StreamGenerator {
public:
    explicit StreamGenerator(zevtest::FakeCollectorPeer& peer) : peer(peer) {}
    ~StreamGenerator() {
        if (thread.joinable()) finish();
    }
    // Sends `records` dropped records, then the frames of `tail`, in large writes.
    void sendRecords(unsigned long records, std::vector<WireWriter> tail) {
        thread = std::thread([this, records, tail] {
            const zevtest::Bytes one = droppedRecord();
            const unsigned long PerChunk = 10000;
            zevtest::Bytes chunk;
            for (unsigned long i = 0; i < PerChunk; ++i) chunk.insert(chunk.end(), one.begin(), one.end());
            unsigned long sent = 0;
            for (; sent + PerChunk <= records; sent += PerChunk)
                if (!peer.sendBytes(chunk)) return;
            for (; sent < records; ++sent)
                if (!peer.sendBytes(one)) return;
            for (const WireWriter& frame : tail)
                if (!peer.sendRecord(frame)) return;
        });
    }
    // Sends a dropped record every `millis` until finished.
    void trickle(int millis) {
        thread = std::thread([this, millis] {
            const zevtest::Bytes one = droppedRecord();
            while (!stopped.load() && peer.sendBytes(one))
                std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        });
    }
    // Stops the sending (a write blocked on a connection nobody reads fails) and waits.
    void finish() {
        stopped = true;
        ::shutdown(peer.descriptor(), SHUT_RDWR);
        if (thread.joinable()) thread.join();
    }

private:
    static zevtest::Bytes droppedRecord() { return sampleHeader(18).frame(); }
    zevtest::FakeCollectorPeer& peer;
    std::thread thread;
    std::atomic<bool> stopped{false};
};

TEST_F(Conversation, AStreamPastAMillionRecordsIsRefused) {
    // Record 1 000 000 is a PING, which is answered; record 1 000 001, the end marker, is
    // past the bound: the stream is refused, so both sides of the bound show in one stream.
    server->setTimeout(60);
    StreamGenerator generator(peer());
    generator.sendRecords(Server::MaxRecordsPerStream - 1, {ping(93, 4242), endOfSamples()});
    ZEVPollRequest poll(0x200, "", "", "", "", "", "", 0);
    RWOrdered samples;
    EXPECT_EQ(server->collectDataFromProfilerSocket(connection, poll, samples), 19u);
    EXPECT_EQ(samples.entries(), 0u);
    std::optional<SentRecord> sent = readRecord(peer());
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->kind, 2);
    std::optional<SentRecord> answer = readRecord(peer());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->kind, 5);
    EXPECT_EQ(answer->numeric(13), 93);
    generator.finish();
}

// A stream ends as timed out (30) both when one receive waits out its timeout and when the
// whole stream runs past ten of them; the trace tells which bound ended it.
TEST_F(Conversation, AStreamLongerThanTenTimeOutsTimesOut) {
    struct Case {
        const char* name;
        std::function<void(StreamGenerator&)> send;
        const char* traced;
        const char* notTraced;
    };
    const char* const PastTheLimit = "ran past its time limit";
    const char* const SilentReceive = "sent nothing within its receive timeout of 1 s";
    const Case cases[] = {
        // Every record comes well within the time-out, so only the stream's own bound ends it.
        {"a record every 50 ms", [](StreamGenerator& generator) { generator.trickle(50); }, PastTheLimit,
         SilentReceive},
        // A few records, then silence on an open connection.
        {"silence after five records", [](StreamGenerator& generator) { generator.sendRecords(5, {}); },
         SilentReceive, PastTheLimit},
    };
    server->setTimeout(1);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        if (&each != &cases[0]) reconnect();
        TAV6_Capture capture;
        StreamGenerator generator(peer());
        each.send(generator);
        ZEVPollRequest poll(0x200, "", "", "", "", "", "", 0);
        RWOrdered samples;
        EXPECT_EQ(server->collectDataFromProfilerSocket(connection, poll, samples), 30u);
        EXPECT_EQ(capture.count(each.traced), 1u);
        EXPECT_EQ(capture.count(each.notTraced), 0u);
        generator.finish();
    }
}

// The poll an anchor asks for: bits by the anchor's sample type, narrowed by what is
// collected, and the three bits every poll carries.
TEST_F(Conversation, PollsAskForWhatIsCollected) {
    const long long Always = 0x40000 | 0x80000 | 0x2000000;
    struct Case {
        const char* name;
        int profiler, workload, gc, heap;
        long long mask;
        std::function<ZEVResourceAnchor*()> anchor;
        long long sent;  // the poll's mask, or 0 for none sent (21)
        const char* className;
        const char* methodName;
        int threadId;
    } cases[] = {
        {"nothing collected", 0, 0, 0, 0, 0x200, [] { return new ZEVThreadAnchor(4242, 5); }, 0, "", "", 0},
        {"thread anchor while only workload runs", 0, 1, 0, 0, 0x200, [] { return new ZEVThreadAnchor(4242, 5); }, 0,
         "", "", 0},
        {"thread anchor", 1, 0, 0, 0, 0xA00, [] { return new ZEVThreadAnchor(4242, 5); }, 0x200 | Always, "", "", 5},
        {"method anchor", 1, 0, 0, 0, 0x600,
         [] { return new ZEVMethodAnchor(4242, 6, "com.acme.Shop", "buy", "()V"); }, 0x400 | Always,
         "com.acme.Shop", "buy", 6},
        {"full poll while only GC runs", 0, 0, 1, 0, 0,
         [] { return new ZEVResourceAnchor(ZEVSample::FullPollQuerySampleType, ""); }, 0x2000 | Always, "", "", 0},
        {"full poll with threads and workload", 1, 1, 0, 0, 0x200,
         [] { return new ZEVResourceAnchor(ZEVSample::FullPollQuerySampleType, ""); }, 0x200 | 0x100000 | Always, "",
         "", 0},
        {"workload bit of the mask without workload", 1, 0, 0, 0, 0x100200,
         [] { return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(31), ""); }, 0, "", "", 0},
        {"class heap detail while heap runs", 0, 0, 0, 1, 0,
         [] { return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(58), ""); }, 0x800000 | Always, "",
         "", 0},
        {"collector messages are never asked alone", 1, 0, 0, 0, 0x200,
         [] { return new ZEVResourceAnchor(ZEVSample::MessageSampleType, ""); }, 0, "", "", 0},
        {"a type never polled", 1, 1, 1, 1, 0x3FFF, [] { return new ZEVResourceAnchor(ZEVSample::ServletSampleType, ""); },
         0, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->polls.clear();
        server->pollClass.clear();
        server->pollMethod.clear();
        server->pollThread.clear();
        server->profiler = c.profiler;
        server->workload = c.workload;
        server->gc = c.gc;
        server->heap = c.heap;
        server->setMask(c.mask);
        std::unique_ptr<ZEVResourceAnchor> anchor(c.anchor());
        unsigned rc = server->takeSampleFromProfiler(anchor.get());
        if (c.sent == 0) {
            EXPECT_EQ(rc, 21u);
            EXPECT_TRUE(server->polls.empty());
            continue;
        }
        EXPECT_EQ(rc, 0u);
        ASSERT_EQ(server->polls.size(), 1u);
        EXPECT_EQ(server->polls[0], c.sent);
        EXPECT_EQ(server->pollClass[0], c.className);
        EXPECT_EQ(server->pollMethod[0], c.methodName);
        EXPECT_EQ(server->pollThread[0], c.threadId);
    }
}

TEST_F(Conversation, CollectorErrorCodesBecomeOperatorMessages) {
    struct Case {
        unsigned code;
        const char* message;  // or null: a trace line only
    } cases[] = {{65, "ZEV0040E"}, {70, "ZEV0045E"}, {75, "ZEV0050E"}, {82, "ZEV0059E"}, {110, nullptr}, {64, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TAV6_Capture capture;
        server->handleProfilerError(ZEVReturnCode(c.code), "detail");
        if (c.message) {
            EXPECT_EQ(capture.count(c.message), 1u);
        } else {
            EXPECT_EQ(capture.count("Unable to interpret profiler error " + std::to_string(c.code)), 1u);
        }
    }
    TAV6_Capture capture;
    server->handleProfilerError(ZEVReturnCode(65u), "com.acme.Evil");
    EXPECT_EQ(capture.count("com.acme.Evil"), 1u);
}

TEST(HeapCollectionLevel, KeywordsAndAbbreviations) {
    struct Case {
        const char* text;
        int level;
        unsigned rc;
    } cases[] = {{"m", 3, 0},      {"MEDIUM", 3, 0}, {"high", 4, 0}, {"L", 2, 0},     {"n", 1, 0},
                 {"", 1, 127},     {"HIGHEST", 1, 127}, {"x", 1, 127}, {"MEDIUMS", 1, 127}, {nullptr, 1, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        ZEVReturnCode rc(5u);
        EXPECT_EQ(static_cast<int>(Server::convertHeapCollectionLevel(c.text, rc)), c.level);
        EXPECT_EQ(static_cast<unsigned>(rc), c.rc);
    }
}

}  // namespace
