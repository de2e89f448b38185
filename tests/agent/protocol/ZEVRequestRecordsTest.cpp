// The request records of the collector session: the payload of every sendable request against
// the independent encoder of tests/support, and what the decoder makes of received payloads.
#include "agent/protocol/ZEVCollectGCData.h"
#include "agent/protocol/ZEVCollectWorkload.h"
#include "agent/protocol/ZEVDumpJVMRequest.h"
#include "agent/protocol/ZEVHeapCollectionRequest.h"
#include "agent/protocol/ZEVInitiateCollectionRequest.h"
#include "agent/protocol/ZEVKillThreadRequest.h"
#include "agent/protocol/ZEVMonitorCollectionRequest.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/protocol/ZEVRefreshInstrumentationRequest.h"
#include "agent/protocol/ZEVResponse.h"
#include "agent/protocol/ZEVSetCapturePercentRequest.h"
#include "agent/protocol/ZEVSetExceptionWorkload.h"
#include "agent/protocol/ZEVSetInflightThreshold.h"
#include "agent/protocol/ZEVStartTrace.h"
#include "agent/protocol/ZEVStopCollectionRequest.h"
#include "agent/protocol/ZEVStopTrace.h"
#include "agent/protocol/ZEVWADetailedTrace.h"
#include "agent/runtime/ZEVKeyValueSet.h"
#include "platform/services/TAV6.h"
#include "tests/agent/protocol/ProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace protocoltest;
using zevtest::WireWriter;

namespace {

// Default correlator id of the golden cases; withId sets it unless a case passes its own.
const unsigned Id = 42;

// build returns a newly allocated request that the caller owns; the tests wrap it in unique_ptr.
// expected is the payload written by the test encoder, and the tests compare the request's own
// encoding with its bytes.
struct GoldenCase {
    const char* name;
    std::function<ZEVRequest*()> build;
    WireWriter expected;
};

// Returns the same pointer, so a case's lambda can construct, set the id and return in one
// expression.
ZEVRequest* withId(ZEVRequest* request, unsigned id = Id) {
    request->setCorrelatorId(id);
    return request;
}

// 0x80000001 cast to int is negative, so key 2 is sent sign-extended as -2147483647. Empty texts
// are not sent, and the extra pair 40 goes last even though its value is 0, which for a member
// would mean not sent.
ZEVRequest* pollWithExtras() {
    auto* poll = new ZEVPollRequest(0x200, "", "", "", "", "com.acme.Order", "submit", static_cast<int>(0x80000001u));
    ZEVKeyValueSet extras;
    extras.defineKeyValuePair(40, 0LL);
    poll->save(extras);
    return withId(poll);
}

// The pid is narrowed to int, and the levels go in through their keys, which the golden shows as
// 24 and 25. The id is 1, as in the listener's handshake.
ZEVRequest* pingOf(long long pid, long long profilerLevel, long long workloadLevel) {
    auto* ping = new ZEVPingRequest(static_cast<int>(pid));
    ping->saveNumericData(ZEVPingRequest::ProfilerBuildLevelKey, profilerLevel);
    ping->saveNumericData(ZEVPingRequest::WorkloadAnalysisBuildLevelKey, workloadLevel);
    return withId(ping, 1);
}

// A function-local static, built once on first use and shared by the three RequestPayloads tests.
const std::vector<GoldenCase>& goldenCases() {
    static const std::vector<GoldenCase> cases = {
        {"ping of process 4242 at both required levels", [] { return pingOf(4242, 1203318, 1304104); },
         requestHeader(1).numeric(13, 1).numeric(4, 4242).numeric(24, 1203318).numeric(25, 1304104)},
        {"response accepted", [] { return withId(new ZEVResponse(1, 1304232, nullptr), 1); },
         requestHeader(5).numeric(13, 1).numeric(14, 2).numeric(15, 1304232)},
        {"response refused, data 0", [] { return withId(new ZEVResponse(0, 0, nullptr), 1); },
         requestHeader(5).numeric(13, 1).numeric(14, 1)},
        {"response refused, profiler level", [] { return withId(new ZEVResponse(0, 104, nullptr), 1); },
         requestHeader(5).numeric(13, 1).numeric(14, 1).numeric(15, 104)},
        {"response flag 5 is OK", [] { return withId(new ZEVResponse(5, 0, nullptr)); },
         requestHeader(5).numeric(13, Id).numeric(14, 2)},
        {"response flag -1 is OK", [] { return withId(new ZEVResponse(-1, 0, nullptr)); },
         requestHeader(5).numeric(13, Id).numeric(14, 2)},
        {"response refusal with second value and text",
         [] {
             // Refused with data 110 and text "n/a". The extra key 37 is sent after the member
             // keys, and the text follows all numeric pairs.
             auto* response = new ZEVResponse(0, 110, "n/a");
             response->saveNumericData(37, 7);
             return withId(response);
         },
         requestHeader(5).numeric(13, Id).numeric(14, 1).numeric(15, 110).numeric(37, 7).string(28, "n/a")},
        {"poll for threads, errors, resources and messages", [] { return withId(new ZEVPollRequest(0x20C0200, "", "", "", "", "", "", 0), 43); },
         requestHeader(2).numeric(13, 43).numeric(1, 0x20C0200)},
        {"poll with thread id sign-extended, names, extra pair last", pollWithExtras,
         requestHeader(2)
             .numeric(13, Id)
             .numeric(1, 0x200)
             .numeric(2, -2147483647LL)
             .string(10, "com.acme.Order")
             .string(11, "submit")
             .numeric(40, 0)},
        {"poll with mask 0 and nothing else", [] { return withId(new ZEVPollRequest()); },
         requestHeader(2).numeric(13, Id)},
        {"initiate collection", [] { return withId(new ZEVInitiateCollectionRequest(0xE00, 5, "com.acme.*", "toString", 60)); },
         requestHeader(3).numeric(13, Id).numeric(12, 0xE00).numeric(16, 5).numeric(23, 60).string(18, "com.acme.*").string(19, "toString")},
        {"initiate collection, interval 0 and no texts",
         [] { return withId(new ZEVInitiateCollectionRequest(0x200, 5, nullptr, "", 0)); },
         requestHeader(3).numeric(13, Id).numeric(12, 0x200).numeric(16, 5)},
        {"stop collection", [] { return withId(new ZEVStopCollectionRequest()); }, requestHeader(4).numeric(13, Id)},
        {"kill thread zero-extended", [] { return withId(new ZEVKillThreadRequest(0x80000001u)); },
         requestHeader(6).numeric(13, Id).numeric(2, 0x80000001LL)},
        {"kill thread 0", [] { return withId(new ZEVKillThreadRequest(0)); }, requestHeader(6).numeric(13, Id)},
        {"dump JVM", [] { return withId(new ZEVDumpJVMRequest()); }, requestHeader(7).numeric(13, Id)},
        {"collect workload, not all calls, no depth",
         [] { return withId(new ZEVCollectWorkload("Servlet", "", ZEVCollectWorkload::NotAllCalls, 0)); },
         requestHeader(8).numeric(13, Id).string(650, "Servlet")},
        {"collect workload, all calls",
         [] { return withId(new ZEVCollectWorkload("Servlet,EJB", "com.acme.*", ZEVCollectWorkload::AllCalls, -3)); },
         requestHeader(8).numeric(13, Id).numeric(652, 1).numeric(654, -3).string(650, "Servlet,EJB").string(651, "com.acme.*")},
        {"start trace, -1 entries unsigned, third text not sent",
         [] {
             // The entry count 0xFFFFFFFF is sent unsigned, as 4294967295. The nullptr and empty
             // texts are dropped, the zero interval is not sent, the second copy of the server
             // name never goes out, and the final 1 becomes key 667.
             return withId(new ZEVStartTrace("/tmp/zev17.trc", "server1", "server1", 2, "abc", nullptr, "", 0xFFFFFFFFu, 0, 1));
         },
         requestHeader(9)
             .numeric(13, Id)
             .numeric(661, 4294967295LL)
             .numeric(662, 2)
             .numeric(667, 1)
             .string(660, "/tmp/zev17.trc")
             .string(666, "server1")
             .string(663, "abc")},
        {"start trace, every field",
         [] { return withId(new ZEVStartTrace("/t/zev1.trc", "s", "s", 5, "c", "10.0.0.1", "bob", 100, 60, 0)); },
         requestHeader(9)
             .numeric(13, Id)
             .numeric(661, 100)
             .numeric(662, 5)
             .numeric(664, 60)
             .string(660, "/t/zev1.trc")
             .string(666, "s")
             .string(663, "c")
             .string(676, "10.0.0.1")
             .string(677, "bob")},
        {"stop trace", [] { return withId(new ZEVStopTrace()); }, requestHeader(10).numeric(13, Id)},
        {"exception workload, -1 maximum unsigned",
         [] { return withId(new ZEVSetExceptionWorkload("wl1", 0xFFFFFFFFu, 250)); },
         requestHeader(11).numeric(13, Id).numeric(671, 4294967295LL).numeric(672, 250).string(670, "wl1")},
        {"detailed trace stop", [] { return withId(new ZEVWADetailedTrace(ZEVWADetailedTrace::StopWATrace)); },
         requestHeader(12).numeric(13, Id).numeric(30, 2)},
        {"detailed trace start with detail",
         [] {
             // The detail text is saved as key 673 after the member key 30, which is 1 for a
             // start.
             auto* trace = new ZEVWADetailedTrace(ZEVWADetailedTrace::StartWATrace);
             trace->saveStringData(673, "verbose");
             return withId(trace);
         },
         requestHeader(12).numeric(13, Id).numeric(30, 1).string(673, "verbose")},
        {"heap collection", [] { return withId(new ZEVHeapCollectionRequest("com.acme.Order", ZEVHeapCollectionRequest::High)); },
         requestHeader(13).numeric(13, Id).numeric(674, 4).string(675, "com.acme.Order")},
        {"heap collection without classes", [] { return withId(new ZEVHeapCollectionRequest(nullptr, ZEVHeapCollectionRequest::Low)); },
         requestHeader(13).numeric(13, Id).numeric(674, 2)},
        {"GC data: 1053 maximum records, 1054 discard",
         [] { return withId(new ZEVCollectGCData(ZEVCollectGCData::StartCollect, "/logs/gc.log", 30, ZEVCollectGCData::Discard, 200)); },
         requestHeader(15)
             .numeric(13, Id)
             .numeric(1050, 1)
             .numeric(1052, 30)
             .numeric(1053, 200)
             .numeric(1054, 1)
             .string(1051, "/logs/gc.log")},
        {"GC data defaults", [] { return withId(new ZEVCollectGCData()); },
         requestHeader(15).numeric(13, Id).numeric(1050, 1).numeric(1052, 60).numeric(1053, 200).numeric(1054, 1)},
        {"in-flight threshold 0", [] { return withId(new ZEVSetInflightThreshold(0)); }, requestHeader(18).numeric(13, Id)},
        {"in-flight threshold 5", [] { return withId(new ZEVSetInflightThreshold(5)); },
         requestHeader(18).numeric(13, Id).numeric(678, 5)},
        {"capture percent, workload only", [] { return withId(new ZEVSetCapturePercentRequest(50, 0)); },
         requestHeader(19).numeric(13, Id).numeric(679, 50)},
        {"lock analysis level 0, cost 0", [] { return withId(new ZEVMonitorCollectionRequest(0, 0)); },
         requestHeader(20).numeric(13, Id)},
        {"lock analysis high", [] { return withId(new ZEVMonitorCollectionRequest(2, 100)); },
         requestHeader(20).numeric(13, Id).numeric(1320, 2).numeric(1321, 100)},
        {"refresh instrumentation", [] { return withId(new ZEVRefreshInstrumentationRequest("instr.ctl")); },
         requestHeader(21).numeric(13, Id).string(1330, "instr.ctl")},
        {"correlator id 0 is not sent", [] { return withId(new ZEVDumpJVMRequest(), 0); }, requestHeader(7)},
        {"timeout never sent",
         [] {
             // The timeout is part of the request object, but the golden shows that it adds
             // nothing to the payload.
             auto* request = new ZEVStopTrace();
             request->setTimeout(30);
             return withId(request);
         },
         requestHeader(10).numeric(13, Id)},
    };
    return cases;
}

// Hex strings make a mismatch show readable, differing bytes.
TEST(RequestPayloads, EverySendableRequestMatchesTheTestEncoder) {
    for (const GoldenCase& golden : goldenCases()) {
        SCOPED_TRACE(golden.name);
        std::unique_ptr<ZEVRequest> request(golden.build());
        EXPECT_EQ(zevtest::toHex(encode(*request)), zevtest::toHex(golden.expected.bytes()));
    }
}

// Each numeric pair adds 16 bytes, so two, three and four pairs give 40, 56 and 72 bytes. The poll
// has keys 13 and 1 only, hence 40.
TEST(RequestPayloads, HandshakeAndPollSizes) {
    const std::map<std::string, std::size_t> sizes = {{"ping of process 4242 at both required levels", 72},
                                                      {"response accepted", 56},
                                                      {"response refused, data 0", 40},
                                                      {"response refused, profiler level", 56},
                                                      {"poll for threads, errors, resources and messages", 40}};
    for (const GoldenCase& golden : goldenCases()) {
        auto size = sizes.find(golden.name);
        if (size != sizes.end()) {
            EXPECT_EQ(golden.expected.size(), size->second) << golden.name;
        }
    }
}

// Every golden that the dispatch decodes comes back as the same class, with the same
// contents: the payload re-encodes alike. Clones encode alike too.
TEST(RequestPayloads, DecodedAndClonedRequestsEncodeAlike) {
    // Clones must keep the type and id and encode alike. Decoding is checked only for goldens
    // whose bytes the dispatch can turn back into the same request.
    for (const GoldenCase& golden : goldenCases()) {
        SCOPED_TRACE(golden.name);
        std::unique_ptr<ZEVRequest> built(golden.build());
        // clone's result is cast down because clone is declared on a base class; the tests need
        // ZEVRequest accessors.
        std::unique_ptr<ZEVRequest> copy(static_cast<ZEVRequest*>(built->clone()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getRequestType(), built->getRequestType());
        EXPECT_EQ(copy->getCorrelatorId(), built->getCorrelatorId());
        EXPECT_EQ(encode(*copy), encode(*built));

        int type = built->getRequestType();
        if (type >= 18 && type <= 20) continue;  // only ever sent
        if (built->getCorrelatorId() == 0) continue;  // decoding takes an id where key 13 is missing
        if (built->getExtraFields()) continue;        // extra pairs are the sender's, never decoded
        auto decoded = decodeAs<ZEVRequest>(golden.expected.bytes());
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->getRequestType(), type);
        // typeid of the dereferenced pointers compares dynamic classes, so a decode to a base
        // class or a sibling class fails here.
        EXPECT_EQ(typeid(*decoded), typeid(*built));
        EXPECT_EQ(zevtest::toHex(encode(*decoded)), zevtest::toHex(golden.expected.bytes()));
    }
}

// Types 18 to 20 are sendable, yet like 0, 14, 16, 17, 22, -1 and 1000 they have no received
// class. Each gives null and exactly one "Undefined RequestType received" line.
TEST(RequestDispatch, TypesWithoutAReceivedClassGiveNullAndTheTraceLine) {
    for (int type : {0, 14, 16, 17, 18, 19, 20, 22, -1, 1000}) {
        SCOPED_TRACE(type);
        TAV6_Capture capture;
        EXPECT_EQ(decode(requestHeader(type).numeric(13, 7).bytes()), nullptr);
        std::size_t lines = 0;
        for (const auto& line : TAV6_Captured()) {
            if (line.text.find("Undefined RequestType received") != std::string::npos) ++lines;
        }
        EXPECT_EQ(lines, 1u);
    }
}

// A header with only key 13 of 99 is enough to build every received class, and the id is kept as
// 99.
TEST(RequestDispatch, ReceivedTypesGiveTheirClass) {
    const std::map<int, std::function<bool(ZEVTransportableData*)>> classes = {
        {1, [](ZEVTransportableData* r) { return dynamic_cast<ZEVPingRequest*>(r) != nullptr; }},
        {2, [](ZEVTransportableData* r) { return dynamic_cast<ZEVPollRequest*>(r) != nullptr; }},
        {3, [](ZEVTransportableData* r) { return dynamic_cast<ZEVInitiateCollectionRequest*>(r) != nullptr; }},
        {4, [](ZEVTransportableData* r) { return dynamic_cast<ZEVStopCollectionRequest*>(r) != nullptr; }},
        {5, [](ZEVTransportableData* r) { return dynamic_cast<ZEVResponse*>(r) != nullptr; }},
        {6, [](ZEVTransportableData* r) { return dynamic_cast<ZEVKillThreadRequest*>(r) != nullptr; }},
        {7, [](ZEVTransportableData* r) { return dynamic_cast<ZEVDumpJVMRequest*>(r) != nullptr; }},
        {8, [](ZEVTransportableData* r) { return dynamic_cast<ZEVCollectWorkload*>(r) != nullptr; }},
        {9, [](ZEVTransportableData* r) { return dynamic_cast<ZEVStartTrace*>(r) != nullptr; }},
        {10, [](ZEVTransportableData* r) { return dynamic_cast<ZEVStopTrace*>(r) != nullptr; }},
        {11, [](ZEVTransportableData* r) { return dynamic_cast<ZEVSetExceptionWorkload*>(r) != nullptr; }},
        {12, [](ZEVTransportableData* r) { return dynamic_cast<ZEVWADetailedTrace*>(r) != nullptr; }},
        {13, [](ZEVTransportableData* r) { return dynamic_cast<ZEVHeapCollectionRequest*>(r) != nullptr; }},
        {15, [](ZEVTransportableData* r) { return dynamic_cast<ZEVCollectGCData*>(r) != nullptr; }},
        {21, [](ZEVTransportableData* r) { return dynamic_cast<ZEVRefreshInstrumentationRequest*>(r) != nullptr; }},
    };
    for (const auto& [type, isClass] : classes) {
        SCOPED_TRACE(type);
        // decode returns a base pointer owned by the caller; each predicate checks the dynamic
        // class through dynamic_cast.
        auto record = decode(requestHeader(type).numeric(13, 99).bytes());
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(isClass(record.get()));
        auto* request = static_cast<ZEVRequest*>(record.get());
        EXPECT_EQ(request->getRequestType(), type);
        EXPECT_EQ(request->getCorrelatorId(), 99u);
    }
}

// Key 14 maps to OK(): 2 gives 1, 1 gives 0, 0 gives -1, and a missing key gives 1. Without key 15
// the data is 0 and the text is empty.
TEST(ReceivedResponse, OkFlagOnTheWire) {
    struct Case {
        const char* name;
        std::optional<long long> key14;
        int ok;
    };
    for (const Case& c : {Case{"2", 2, 1}, Case{"1", 1, 0}, Case{"0", 0, -1}, Case{"none", std::nullopt, 1}}) {
        SCOPED_TRACE(c.name);
        WireWriter record = requestHeader(5).numeric(13, 7);
        if (c.key14) record.numeric(14, *c.key14);
        auto response = decodeAs<ZEVResponse>(record.bytes());
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->OK(), c.ok);
        EXPECT_EQ(response->getResponseData(), 0);
        EXPECT_STREQ(response->getResponseDataString(), "");
    }
    auto refused = decodeAs<ZEVResponse>(
        requestHeader(5).numeric(13, 7).numeric(14, 1).numeric(15, 0x100000068LL).numeric(37, -5).string(28, "n/a").bytes());
    ASSERT_NE(refused, nullptr);
    // Key 15 keeps all 64 bits, 0x100000068, unlike the 32-bit members of other classes.
    EXPECT_EQ(refused->getResponseData(), 0x100000068LL);
    EXPECT_EQ(refused->getNumericData(37), -5);
    EXPECT_STREQ(refused->getResponseDataString(), "n/a");
}

// The six texts a PING carries, in their order on the wire.
const WireWriter PingTexts =
    WireWriter().string(655, "a").string(657, "b").string(26, "c").string(29, "d").string(850, "e").string(31, "f");

// Key 1340 of 2 gives RemotePMI. Key 1341 keeps its low 32 bits: (2^32)+5 reads 5. Keys 3 and 22
// read 0 although they were sent, and key 999 is not encoded again.
TEST(ReceivedPing, MembersKeysAndWidths) {
    auto ping = decodeAs<ZEVPingRequest>(requestHeader(1)
                                             .numeric(13, 1)
                                             .numeric(3, 33)
                                             .numeric(4, 4242)
                                             .numeric(22, 44)
                                             .numeric(24, 1203318)
                                             .numeric(25, 1304104)
                                             .numeric(27, -9)
                                             .numeric(1340, 2)
                                             .numeric(1341, (1LL << 32) + 5)
                                             .numeric(1365, 12)
                                             .numeric(999, 1)
                                             .raw(PingTexts.bytes())
                                             .bytes());
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->getProcessId(), 4242);
    EXPECT_EQ(ping->getProfilerBuildLevel(), 1203318);
    EXPECT_EQ(ping->getWorkloadAnalysisBuildLevel(), 1304104);
    EXPECT_EQ(ping->getPingSource(), ZEVPingRequest::RemotePMI);
    EXPECT_EQ(ping->getNumericData(1341), 5);
    EXPECT_EQ(ping->getNumericData(27), -9);
    EXPECT_EQ(ping->getNumericData(3), 0);
    EXPECT_EQ(ping->getNumericData(22), 0);
    EXPECT_EQ(ping->getNumericData(1365), 12);
    int i = 0;
    // The i-th key of the list comes back as the one-letter text 'a' + i, in the wire order of
    // PingTexts.
    for (int key : {655, 657, 26, 29, 850, 31})
        EXPECT_EQ(std::string(ping->getStringData(key).data()), std::string(1, static_cast<char>('a' + i++)));
    // Keys 3, 22 and 1365 are dropped when it is encoded again.
    EXPECT_EQ(zevtest::toHex(encode(*ping)),
              zevtest::toHex(requestHeader(1)
                                 .numeric(13, 1)
                                 .numeric(4, 4242)
                                 .numeric(24, 1203318)
                                 .numeric(25, 1304104)
                                 .numeric(27, -9)
                                 .numeric(1340, 2)
                                 .numeric(1341, 5)
                                 .raw(PingTexts.bytes())
                                 .bytes()));

    // 2^32 - 1 has all 32 low bits set, so key 1341 reads -1. Without key 1340 the source is
    // DataCollector, and without key 24 the profiler level is 0.
    auto minusOne = decodeAs<ZEVPingRequest>(requestHeader(1).numeric(13, 1).numeric(1341, (1LL << 32) - 1).bytes());
    ASSERT_NE(minusOne, nullptr);
    EXPECT_EQ(minusOne->getNumericData(1341), -1);
    EXPECT_EQ(minusOne->getPingSource(), ZEVPingRequest::DataCollector);
    EXPECT_EQ(minusOne->getProfilerBuildLevel(), 0);
}

// The poll mask keeps all 64 bits, while the thread id keeps its low 32 bits: 0xFFFFFFFF80000000
// reads INT32_MIN, and key 2 reads it sign-extended.
TEST(ReceivedRequests, MembersOfEachClass) {
    auto poll = decodeAs<ZEVPollRequest>(
        requestHeader(2).numeric(13, 5).numeric(1, 1LL << 40).numeric(2, 0xFFFFFFFF80000000LL).string(10, "C").bytes());
    ASSERT_NE(poll, nullptr);
    EXPECT_EQ(poll->getMask(), 1LL << 40);
    EXPECT_EQ(poll->getThreadId(), INT32_MIN);
    EXPECT_EQ(poll->getNumericData(2), static_cast<long long>(INT32_MIN));

    // 32-bit members keep the low 32 bits of what arrives.
    auto trace = decodeAs<ZEVStartTrace>(
        requestHeader(9).numeric(13, 5).numeric(661, (1LL << 32) + 7).numeric(662, -1).string(665, "third").bytes());
    ASSERT_NE(trace, nullptr);
    // (2^32)+7 keeps its low 32 bits, 7, and -1 reads 4294967295 because the member holds the low
    // 32 bits unsigned.
    EXPECT_EQ(trace->getNumericData(661), 7);
    EXPECT_EQ(trace->getNumericData(662), 4294967295LL);
    EXPECT_EQ(std::string(trace->getStringData(665).data()), "third");

    // The thread id of a kill-thread request keeps all 64 bits, unlike the poll's thread id above.
    auto kill = decodeAs<ZEVKillThreadRequest>(requestHeader(6).numeric(13, 5).numeric(2, (1LL << 32) + 7).bytes());
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(kill->getThreadId(), (1LL << 32) + 7);

    // Key 654 is held signed, so -1 stays -1.
    auto workload = decodeAs<ZEVCollectWorkload>(requestHeader(8).numeric(13, 5).numeric(654, -1).bytes());
    ASSERT_NE(workload, nullptr);
    EXPECT_EQ(workload->getNumericData(654), -1);

    // Only key 1050 arrives; the other members keep the values the default constructor gave them.
    auto gc = decodeAs<ZEVCollectGCData>(requestHeader(15).numeric(13, 5).numeric(1050, 2).bytes());
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->getNumericData(1050), 2);
    EXPECT_EQ(gc->getNumericData(1052), 60);  // what the record lacks keeps its constructed value
    EXPECT_EQ(gc->getNumericData(1053), 200);
}

// A missing key 30 reads as StartWATrace, and the detail text comes through as key 673.
TEST(ReceivedRequests, DetailedTraceWithoutKey30IsAStart) {
    auto trace = decodeAs<ZEVWADetailedTrace>(requestHeader(12).numeric(13, 5).string(673, "all").bytes());
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->getNumericData(30), ZEVWADetailedTrace::StartWATrace);
    EXPECT_EQ(std::string(trace->getStringData(673).data()), "all");
}

// A member holding 0 is not sent. A received value that the member would hold as 0 counts as
// a missing key, so the record decodes, encodes, decodes and encodes alike.
TEST(ReceivedRequests, ValuesHeldAsZeroCountAsMissing) {
    // reads is what getNumericData gives after the first decode. Key 30 of 0, or with low 32 bits
    // 0, reads 1 like a missing key. GC 1052 of 0 reads its default 60, and 1053 of 2^32 has low
    // 32 bits 0, so it reads 200. A 64-bit poll mask of 0 reads 0.
    struct Case {
        const char* name;
        Bytes payload;
        int key;
        long long reads;
    };
    const Case cases[] = {
        {"detailed trace, key 30 of 0", requestHeader(12).numeric(13, 5).numeric(30, 0).bytes(), 30, 1},
        {"detailed trace, key 30 whose low 32 bits are 0",
         requestHeader(12).numeric(13, 5).numeric(30, 0x0008000800000000LL).bytes(), 30, 1},
        // Encoding 61, no key 13, and a field type of 0 that ends the fields before a stray byte.
        {"detailed trace as the fuzzer found it",
         zevtest::fromHex("003d0001 0000000c 00000001 0000001e 0008000800000000 00000000 48"), 30, 1},
        {"GC, poll frequency of 0", requestHeader(15).numeric(13, 5).numeric(1052, 0).bytes(), 1052, 60},
        {"GC, maximum records of 2^32", requestHeader(15).numeric(13, 5).numeric(1053, 1LL << 32).bytes(), 1053, 200},
        {"poll, 64-bit mask of 0 stays 0", requestHeader(2).numeric(13, 5).numeric(1, 0).bytes(), 1, 0},
        {"response, key 14 of 1 is still not OK", requestHeader(5).numeric(13, 5).numeric(14, 1).bytes(), 14, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = decodeAs<ZEVRequest>(c.payload);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getNumericData(c.key), c.reads);
        // Even the payload without key 13 decodes with a non-zero id, because decoding takes one.
        EXPECT_NE(first->getCorrelatorId(), 0u);
        Bytes once = encode(*first);
        auto second = decodeAs<ZEVRequest>(once);
        ASSERT_NE(second, nullptr);
        // After one round the encoding is stable: decoding and encoding it again gives the same
        // bytes.
        EXPECT_EQ(zevtest::toHex(encode(*second)), zevtest::toHex(once));
    }
    // A key 13 whose low 32 bits are 0 is no id: the one decoding took stays.
    ZEVDumpJVMRequest before;
    // 1<<32 has low 32 bits of 0, so key 13 is ignored and the id stays the one decoding took, the
    // next after before's.
    auto noId = decodeAs<ZEVResponse>(requestHeader(5).numeric(13, 1LL << 32).numeric(14, 2).bytes());
    ASSERT_NE(noId, nullptr);
    EXPECT_EQ(noId->getCorrelatorId(), before.getCorrelatorId() + 1);
}

// Construction and decoding take ids from one counter. If before takes n, withoutKey gets n+1,
// after takes n+2, and withKey takes n+3 before key 13 replaces it with 9, the low 32 bits of
// 0x100000009. Last then takes n+4, which is after plus 2.
TEST(ReceivedRequests, DecodingTakesAnIdThatKey13Replaces) {
    ZEVDumpJVMRequest before;
    auto withoutKey = decodeAs<ZEVResponse>(requestHeader(5).numeric(14, 2).bytes());
    ASSERT_NE(withoutKey, nullptr);
    EXPECT_EQ(withoutKey->getCorrelatorId(), before.getCorrelatorId() + 1);
    ZEVDumpJVMRequest after;
    auto withKey = decodeAs<ZEVResponse>(requestHeader(5).numeric(13, 0x100000009LL).bytes());
    ASSERT_NE(withKey, nullptr);
    EXPECT_EQ(withKey->getCorrelatorId(), 9u);
    ZEVDumpJVMRequest last;
    EXPECT_EQ(last.getCorrelatorId(), after.getCorrelatorId() + 2);
}

// The poll-type mask of every sample type from 0 to 80 and of 997 to 999.
TEST(PollType, TableOfSampleTypes) {
    // Types missing from this map are expected to give 0, such as -1, 0, 15, 16, 19 to 30, 80 and
    // 997 to 999.
    std::map<int, long long> expected;
    auto range = [&](int first, int last, long long mask) {
        for (int type = first; type <= last; ++type) expected[type] = mask;
    };
    // Types 1 to 13 take bit type-1: type 1 gives 0x1 and type 13 gives 0x1000.
    for (int type = 1; type <= 13; ++type) expected[type] = 1LL << (type - 1);
    // Several types share a bit: 14 and 53 to 54 give 0x2000, and 31 to 36, 39 to 47, 55, 64 to 66
    // and 76 to 79 give 0x100000.
    range(14, 14, 0x2000);
    range(17, 17, 0x40000);
    range(18, 18, 0x80000);
    range(31, 36, 0x100000);
    range(39, 47, 0x100000);
    range(53, 54, 0x2000);
    range(55, 55, 0x100000);
    range(56, 57, 0x400000);
    range(58, 58, 0x800000);
    range(61, 61, 0x1000000);
    range(62, 62, 0x2000000);
    range(63, 63, 0x400000);
    range(64, 66, 0x100000);
    range(67, 67, 0x4000000);
    range(68, 68, 0x8000000);
    range(69, 69, 0x10000000);
    range(70, 70, 0x20000000);
    range(71, 71, 0x40000000);
    range(72, 72, 0x80000000LL);
    range(73, 73, 0x100000000LL);
    // 74 takes the higher bit 0x400000000 and 75 the lower 0x200000000, the reverse of their
    // numeric order.
    range(74, 74, 0x400000000LL);
    range(75, 75, 0x200000000LL);
    range(76, 79, 0x100000);
    std::vector<int> types;
    for (int type = -1; type <= 80; ++type) types.push_back(type);
    for (int type : {997, 998, 999}) types.push_back(type);
    for (int type : types) {
        auto found = expected.find(type);
        EXPECT_EQ(ZEVPollRequest::getPollType(type), found == expected.end() ? 0 : found->second) << "type " << type;
    }
}

TEST(StartTrace, TranslateWorkloadType) {
    // A non-empty prefix of a workload name, in any case, gives that name's value: "SERVL" gives 1
    // and "a" gives 4. Text longer than the name, a leading space, empty text, null or an unknown
    // letter gives 0.
    const std::vector<std::pair<const char*, int>> cases = {
        {"s", 1},     {"Servlet", 1}, {"SERVL", 1}, {"ejb", 2}, {"E", 2},      {"EJB", 2},      {"u", 3},
        {"User", 3},  {"a", 4},       {"All", 4},   {"P", 5},   {"portlet", 5}, {"Servlets", 0}, {"", 0},
        {nullptr, 0}, {"Users", 0},   {"x", 0},     {"EJBs", 0}, {" s", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ZEVStartTrace::translateWorkloadType(text), value) << (text ? text : "(null)");
}

}  // namespace
