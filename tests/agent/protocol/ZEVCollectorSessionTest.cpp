// The data-collector stand-in (zevcollector.jar, its own JVM) against the real listener: its PING
// is accepted and its connection handed over; the agent's request classes go out on that
// connection and come back answered as the scenario asks; a poll's frames read with the test
// decoder of tests/support carry every sample type; the stand-in's journal lists the requests in
// the order they were sent.
#include "agent/protocol/ZEVCollectGCData.h"
#include "agent/protocol/ZEVCollectWorkload.h"
#include "agent/protocol/ZEVDumpJVMRequest.h"
#include "agent/protocol/ZEVHeapCollectionRequest.h"
#include "agent/protocol/ZEVInitiateCollectionRequest.h"
#include "agent/protocol/ZEVKillThreadRequest.h"
#include "agent/protocol/ZEVMonitorCollectionRequest.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/protocol/ZEVRefreshInstrumentationRequest.h"
#include "agent/protocol/ZEVResponse.h"
#include "agent/protocol/ZEVSetCapturePercentRequest.h"
#include "agent/protocol/ZEVSetExceptionWorkload.h"
#include "agent/protocol/ZEVSetInflightThreshold.h"
#include "agent/protocol/ZEVStartTrace.h"
#include "agent/protocol/ZEVStopCollectionRequest.h"
#include "agent/protocol/ZEVStopTrace.h"
#include "agent/protocol/ZEVWADetailedTrace.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSocketConnection.h"
#include "tests/agent/protocol/FakeAdmission.h"
#include "tests/agent/protocol/ProtocolTestSupport.h"
#include "tests/support/CollectorStandIn.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using protocoltest::eventually;

namespace {

// Both limits are the same 30 s: the first in milliseconds for eventually and waitForExit, the
// second in seconds for ZEVSocketConnection::receive.
const int Patient = 30000;
const long PatientSeconds = 30;

// The registration runs during static initialisation so that it is in place before any test
// starts; the stored pointer is never read. The environment ignores SIGPIPE, builds the agent
// environment and registers the protocol's classes.
const auto* const agentEnvironment = ::testing::AddGlobalTestEnvironment(new protocoltest::AgentEnvironment);

// Copies exactly length() bytes of the buffer, so zevtest::parseRecord sees one frame's payload.
zevtest::Bytes bytesOf(const ZEVBuffer& buffer) {
    const auto* data = reinterpret_cast<const unsigned char*>(buffer.data());
    return zevtest::Bytes(data, data + buffer.length());
}

class CollectorSession : public ::testing::Test {
protected:
    CollectorSession() : standIn("session", ZEV_JAVA, ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR) {
        admission.servers.push_back({4242, true, false, true, {}});
    }

    // The second argument is the first-frame limit in seconds (20), passed to the listener's
    // timing.
    void startListener() { listener = protocoltest::startListener(&admission, 20); }

    // The listener, the stand-in, and the connection the server was handed.
    ZEVSocketConnection* connect() {
        startListener();
        EXPECT_TRUE(standIn.start(listener->getBoundPort(), {"-Dzev.collector.pid=4242"}));
        // Waits until server 0 holds exactly one handed-over connection; if that never happens,
        // the result is null, which the test asserts against.
        EXPECT_TRUE(eventually([&] { return admission.takenBy(0).size() == 1; }));
        auto taken = admission.takenBy(0);
        return taken.empty() ? nullptr : taken[0];
    }

    std::unique_ptr<ZEVBuffer> receive(ZEVSocketConnection& connection) {
        ZEVReturnCode rc;
        // Any nonzero return code is recorded as a failure; the buffer it returns may still be
        // null, and callers check for that.
        std::unique_ptr<ZEVBuffer> buffer(connection.receive(rc, PatientSeconds, ZEVSocketConnection::TimeoutMessage));
        EXPECT_EQ(static_cast<unsigned>(rc), 0u);
        return buffer;
    }

    // Sends the request and decodes the answer with the agent's own decoder.
    std::unique_ptr<ZEVResponse> exchange(ZEVSocketConnection& connection, const ZEVRequest& request) {
        // request.send returns 0 on success. The reply is rebuilt by buildFromBuffer, and
        // ownership passes to the returned pointer only when the record is a ZEVResponse;
        // otherwise the record is freed and null is returned.
        EXPECT_EQ(request.send(connection), 0u);
        auto buffer = receive(connection);
        if (!buffer) return nullptr;
        std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(*buffer));
        auto* response = dynamic_cast<ZEVResponse*>(record.get());
        if (response) record.release();
        return std::unique_ptr<ZEVResponse>(response);
    }

    protocoltest::FakeAdmission admission;
    zevtest::CollectorStandIn standIn;
    std::unique_ptr<ZEVProfilerSocketMonitor> listener;
};

TEST_F(CollectorSession, RequestsAnsweredAsTheScenarioAsksAndAPollOfEverySampleType) {
    // The scenario makes CollectWorkload refused with data 133 and text "n/a", and answers DumpJVM
    // with correlator 99 instead of the request's own.
    standIn.scenario("on CollectWorkload\n  refuse 133 \"n/a\"\nend\non DumpJVM\n  correlator 99\nend\n");
    ZEVSocketConnection* connection = connect();
    ASSERT_NE(connection, nullptr);

    const std::string tracePath = standIn.path("zev17.trc").string();
    struct Case {
        const char* name;
        std::function<ZEVRequest*()> build;
    };
    const std::vector<Case> cases = {
        {"InitiateCollection", [] { return new ZEVInitiateCollectionRequest(0xE00, 5, "com.*", nullptr, 30); }},
        {"CollectWorkload", [] { return new ZEVCollectWorkload("Servlet", "", ZEVCollectWorkload::AllCalls, 0); }},
        {"SetExceptionWorkload", [] { return new ZEVSetExceptionWorkload("wl1", 0xFFFFFFFFu, 250); }},
        {"MonitorCollection", [] { return new ZEVMonitorCollectionRequest(1, 10); }},
        {"SetInflightThreshold", [] { return new ZEVSetInflightThreshold(5); }},
        {"SetCapturePercent", [] { return new ZEVSetCapturePercentRequest(100, 100); }},
        {"HeapCollection", [] { return new ZEVHeapCollectionRequest("com.acme.*", ZEVHeapCollectionRequest::Low); }},
        {"CollectGCData", [] { return new ZEVCollectGCData(ZEVCollectGCData::StartCollect, "/logs/gc.log", 60, ZEVCollectGCData::Discard, 200); }},
        {"WADetailedTrace", [] { return new ZEVWADetailedTrace(ZEVWADetailedTrace::StartWATrace); }},
        {"RefreshInstrumentation", [] { return new ZEVRefreshInstrumentationRequest("instr.ctl"); }},
        {"StartTrace", [&] { return new ZEVStartTrace(tracePath.c_str(), "server1", "server1", 1, nullptr, nullptr, nullptr, 100, 0, 0); }},
        {"StopTrace", [] { return new ZEVStopTrace(); }},
        {"KillThread", [] { return new ZEVKillThreadRequest(7); }},
        {"DumpJVM", [] { return new ZEVDumpJVMRequest(); }},
        {"StopCollection", [] { return new ZEVStopCollectionRequest(); }},
    };
    std::vector<std::string> sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZEVRequest> request(c.build());
        auto response = exchange(*connection, *request);
        sent.push_back(c.name);
        ASSERT_NE(response, nullptr);
        // Refused by the scenario: OK is 0, and the refusal still carries the request's correlator
        // id.
        if (std::string(c.name) == "CollectWorkload") {
            EXPECT_EQ(response->OK(), 0);
            EXPECT_EQ(response->getResponseData(), 133);
            EXPECT_STREQ(response->getResponseDataString(), "n/a");
            EXPECT_EQ(response->getCorrelatorId(), request->getCorrelatorId());
        } else if (std::string(c.name) == "DumpJVM") {
            EXPECT_EQ(response->OK(), 1);
            // The scenario's correlator replaces the request's id here, so this answer does not
            // echo it.
            EXPECT_EQ(response->getCorrelatorId(), 99u);
        } else {
            EXPECT_EQ(response->OK(), 1);
            EXPECT_EQ(response->getResponseData(), 0);
            EXPECT_EQ(response->getCorrelatorId(), request->getCorrelatorId());
        }
    }
    EXPECT_TRUE(std::filesystem::exists(tracePath));

    // Every bit the agent's background poll and on-demand polls can ask for.
    ZEVPollRequest poll(0x7FFFFFFFFLL, "", "", "", "", "", "", 0);
    ASSERT_EQ(poll.send(*connection), 0u);
    sent.push_back("Poll");
    std::set<std::uint32_t> types;
    // The poll is answered with a sequence of frames; a frame of kind 998 ends the sequence and is
    // not counted as a sample type.
    for (;;) {
        auto buffer = receive(*connection);
        ASSERT_NE(buffer, nullptr);
        auto record = zevtest::parseRecord(bytesOf(*buffer));
        ASSERT_TRUE(record.has_value());
        // Every frame of the poll answer must be a data record of type 2; requests are type 1.
        ASSERT_EQ(record->dataType, 2);
        if (record->kind == 998) break;
        types.insert(record->kind);
    }
    // Every type but the profiler error (17), which a collector without errors does not send.
    const std::set<std::uint32_t> expected = {10, 11, 12, 13, 14, 18, 31, 32, 33, 34, 35, 36, 39, 53, 54,
                                              56, 57, 58, 59, 61, 62, 63, 64, 65, 66, 76, 77, 78, 79};
    EXPECT_EQ(types, expected);

    // The server gives the connection back: the stand-in sees the end and stops.
    listener->deleteSocket(connection);
    EXPECT_EQ(standIn.waitForExit(Patient), 0);
    EXPECT_EQ(standIn.receivedRequests(), sent);
    auto journal = standIn.journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0].rfind("sent(Ping 13=1 4=4242 24=", 0), 0u) << journal[0];
    // The listener's answer carries correlator 1, an OK flag of 2 (accepted) and response data
    // 1304232.
    EXPECT_EQ(journal[1], "received(Response 13=1 14=2 15=1304232)");
}

TEST_F(CollectorSession, StandInWithAnOldProfilerLevelIsRefused) {
    startListener();
    // connect() is not used here because no hand-over is expected; this run passes a different
    // profiler level.
    ASSERT_TRUE(standIn.start(listener->getBoundPort(), {"-Dzev.collector.pid=4242", "-Dzev.collector.profilerLevel=1203317"}));
    EXPECT_EQ(standIn.waitForExit(Patient), 1);
    auto journal = standIn.journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[1], "received(Response 13=1 14=1 15=104)");
    EXPECT_TRUE(admission.takenBy(0).empty());
}

}  // namespace
