// The data-collector stand-in (zevcollector.jar) in a real JVM, against the test peer of
// tests/support playing the agent's listener: its PING, the answer to every request type as
// the scenario asks, a poll's frames read with the test decoder, the trace file, the journal.
#include "tests/support/CollectorStandIn.h"
#include "tests/support/FakeCollectorPeer.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using zevtest::Bytes;
using zevtest::FakeCollectorPeer;
using zevtest::WireRecord;
using zevtest::WireWriter;

const int Patient = 30000;  // milliseconds: limits for what should happen at once
// This level is expected in both key 24 and key 25 of the PING, because the handshake test passes
// no level property.
const long long NativeBuildLevel = 1304155;

// The stand-in of this build.
class StandIn : public zevtest::CollectorStandIn {
public:
    explicit StandIn(const std::string& name) : CollectorStandIn(name, ZEV_JAVA, ZEV_COLLECTOR_JAR, ZEV_ZEVPROF_DIR) {}
    // ASSERT_TRUE inside this void method ends only this method when it fails, so the test that
    // called it carries on afterwards.
    void start(std::uint16_t port, const std::vector<std::string>& properties = {}) {
        ASSERT_TRUE(CollectorStandIn::start(port, properties));
    }
    int waitForExit() { return CollectorStandIn::waitForExit(Patient); }
};

// The first numeric field with the key is returned. The sentinel -12345 marks an absent key, which
// is why tests compare against it to show that a value was not sent.
std::int64_t valueOf(const WireRecord& record, std::int32_t key, std::int64_t otherwise = -12345) {
    for (const auto& f : record.fields)
        if (f.type == zevtest::NumericFieldType && f.key == key) return f.value;
    return otherwise;
}

std::string textOf(const WireRecord& record, std::int32_t key) {
    for (const auto& f : record.fields)
        if (f.type == zevtest::StringFieldType && f.key == key) return f.text;
    return "<absent>";
}

// The method waits for one frame and decodes it. On a timeout, or when the frame cannot be
// decoded, it records a failure, including the frame in hex, and returns an empty record.
WireRecord readRecord(FakeCollectorPeer& peer) {
    auto frame = peer.readFrame(Patient);
    EXPECT_TRUE(frame.has_value());
    if (!frame) return {};
    auto record = zevtest::parseRecord(*frame);
    EXPECT_TRUE(record.has_value()) << zevtest::toHex(*frame);
    return record.value_or(WireRecord{});
}

WireWriter response(std::int64_t id, bool ok, std::int64_t data = 0) {
    WireWriter r;
    r.header(0, 1, 5).numeric(13, id).numeric(14, ok ? 2 : 1);
    if (data) r.numeric(15, data);
    return r;
}

// A request carries its type as the record kind and its correlator id in key 13; callers append
// further keys through the returned writer.
WireWriter request(int type, std::int64_t id) {
    WireWriter r;
    r.header(0, 1, static_cast<std::uint32_t>(type)).numeric(13, id);
    return r;
}

// Connects the stand-in to a listening peer and accepts its PING.
class StandInSession : public ::testing::Test {
protected:
    void open(StandIn& standIn, std::vector<std::string> properties = {}) {
        ASSERT_TRUE(peer.listenOnLoopback());
        standIn.start(peer.port(), std::move(properties));
        ASSERT_TRUE(peer.acceptOne(Patient));
    }

    // The PING must be data type 1 and kind 1. The answer echoes the PING's own correlator from
    // key 13, and `accept` chooses both the acceptance flag and the data value sent back.
    WireRecord handshake(bool accept = true) {
        WireRecord ping = readRecord(peer);
        EXPECT_EQ(ping.dataType, 1);
        EXPECT_EQ(ping.kind, 1u);
        EXPECT_TRUE(peer.sendRecord(response(valueOf(ping, 13), accept, accept ? 1304232 : 104)));
        return ping;
    }

    FakeCollectorPeer peer;
};

TEST_F(StandInSession, PingCarriesPidAndLevelsOfTheNativeLibrary) {
    StandIn standIn("ping");
    open(standIn, {"-Dzev.collector.pid=4242"});
    WireRecord ping = handshake(false);
    EXPECT_EQ(valueOf(ping, 13), 1);
    // The pid property given at start is the one sent in key 4, and key 1340 is absent because no
    // pingSource property was given.
    EXPECT_EQ(valueOf(ping, 4), 4242);
    EXPECT_EQ(valueOf(ping, 24), NativeBuildLevel);
    EXPECT_EQ(valueOf(ping, 25), NativeBuildLevel);
    EXPECT_EQ(valueOf(ping, 1340), -12345);
    peer.close();
    EXPECT_EQ(standIn.waitForExit(), 1);  // refused
}

TEST_F(StandInSession, PidOfItsOwnJvmWithoutTheProperty) {
    StandIn standIn("ownpid");
    open(standIn, {"-Dzev.collector.workloadLevel=0", "-Dzev.collector.pingSource=2"});
    WireRecord ping = handshake();
    EXPECT_GT(valueOf(ping, 4), 0);
    EXPECT_NE(valueOf(ping, 4), getpid());
    EXPECT_EQ(valueOf(ping, 25), -12345);  // a workload level of 0 is not sent
    EXPECT_EQ(valueOf(ping, 1340), 2);
    peer.close();
    EXPECT_EQ(standIn.waitForExit(), 0);
}

// Every request type but the poll gets one response with its correlator id; the scenario
// changes the answers it names. The journal lists the requests in order.
TEST_F(StandInSession, EveryRequestTypeAnsweredAsTheScenarioAsks) {
    StandIn standIn("requests");
    // The scenario makes these changes: CollectWorkload is refused with 133 and the text "n/a",
    // DumpJVM answers with correlator 99, only the first StopCollection gets no answer, and
    // KillThread is answered with raw bytes.
    standIn.scenario(
        "on CollectWorkload\n  refuse 133 \"n/a\"\nend\n"
        "on DumpJVM\n  correlator 99\nend\n"
        "on StopCollection\n  times 1\n  silence\nend\n"
        "on KillThread\n  malformed 00 00 00 03 01 02 03\nend\n");
    open(standIn);
    handshake();

    const std::filesystem::path trace = standIn.path("zev17.trc");
    std::int64_t id = 100;
    std::vector<std::string> expectedNames;
    struct Case {
        int type;
        const char* name;
    };
    // Ids run from 101 to 117 in this order. This puts the second StartTrace at 112 and the two
    // StopCollection requests at 115 and 116.
    const Case cases[] = {{3, "InitiateCollection"}, {8, "CollectWorkload"}, {11, "SetExceptionWorkload"},
                          {12, "WADetailedTrace"}, {13, "HeapCollection"}, {15, "CollectGCData"},
                          {18, "SetInflightThreshold"}, {19, "SetCapturePercent"}, {20, "MonitorCollection"},
                          {21, "RefreshInstrumentation"}, {9, "StartTrace"}, {9, "StartTrace"},
                          {10, "StopTrace"}, {7, "DumpJVM"}, {4, "StopCollection"}, {4, "StopCollection"},
                          {6, "KillThread"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        WireWriter r = request(c.type, id);
        // A StartTrace request adds key 662, the trace path in key 660 and the server name in key
        // 666; that name later heads the trace file.
        if (c.type == 9) r.numeric(662, 1).string(660, trace.string()).string(666, "server1");
        ASSERT_TRUE(peer.sendRecord(r));
        expectedNames.push_back(c.name);
        // Only the first StopCollection, id 115, is silenced because of "times 1", so the one at
        // 116 is read normally.
        if (c.type == 4 && id == 115) continue;  // silence: no answer
        auto frame = peer.readFrame(Patient);
        ASSERT_TRUE(frame.has_value());
        if (c.type == 6) {
            // The first four raw bytes are read as a length of 3, so the frame's payload is the
            // remaining three bytes.
            EXPECT_EQ(zevtest::toHex(*frame), "01 02 03");  // the malformed bytes, read as a frame
            continue;
        }
        auto answer = zevtest::parseRecord(*frame);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->kind, 5u);
        if (c.type == 8) {
            EXPECT_EQ(valueOf(*answer, 14), 1);
            EXPECT_EQ(valueOf(*answer, 15), 133);
            EXPECT_EQ(textOf(*answer, 28), "n/a");
        } else if (c.type == 9 && id == 112) {
            EXPECT_EQ(valueOf(*answer, 14), 1);  // a trace is already active
            EXPECT_EQ(valueOf(*answer, 15), 103);
        } else {
            EXPECT_EQ(valueOf(*answer, 14), 2);
            // DumpJVM echoes the scenario's correlator of 99 instead of the request's id.
            EXPECT_EQ(valueOf(*answer, 13), c.type == 7 ? 99 : id);
        }
    }
    peer.close();
    // Closing the connection between requests counts as a normal end of the session, so the exit
    // code is 0.
    EXPECT_EQ(standIn.waitForExit(), 0);

    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The summary, five records of each of three threads (entry, nested entry, single event,
    // nested exit, exit), the end marker.
    ASSERT_EQ(lines.size(), 17u);
    // The summary line begins with the server name sent in key 666.
    EXPECT_EQ(lines[0].rfind("server1#inst#", 0), 0u);
    EXPECT_NE(lines[1].find("#1#0#com.telvor.shop.OrderServlet#doGet#"), std::string::npos);
    EXPECT_NE(lines[3].find("#3#1#com.telvor.shop.OrderServlet#audit#"), std::string::npos);
    EXPECT_EQ(lines.back(), "##");

    // The journal includes every request in sending order, including the silenced one, the
    // malformed answer's request and both duplicates.
    EXPECT_EQ(standIn.receivedRequests(), expectedNames);
}

// A poll with every bit gets every sample type, each with its keys in wire order, then the
// end marker; the second poll's threads have moved. The abbreviation comes first, once.
TEST_F(StandInSession, PollFramesDecodeIntoTheKeySetsOfEveryType) {
    // Numeric and string keys per sample type, after keys 20 and 21, as the collector session
    // defines them.
    auto range = [](int first, int last) {
        // Both bounds are included, so range(706, 731) yields 26 keys.
        std::vector<int> keys;
        for (int k = first; k <= last; ++k) keys.push_back(k);
        return keys;
    };
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> keys;
        for (const auto& p : parts) keys.insert(keys.end(), p.begin(), p.end());
        return keys;
    };
    // This run of delay keys is shared by types 31, 36 and 64.
    const std::vector<int> delays = range(706, 731);
    // Each sample type maps to its numeric keys (after 20 and 21) and its string keys, each list
    // in the order they appear on the wire.
    const std::map<int, std::pair<std::vector<int>, std::vector<int>>> keySets = {
        {10, {{2, 4, 316, 304, 305, 306, 307, 340, 309, 308, 341, 342, 310, 315, 314, 311, 312, 313}, {301, 302, 303}}},
        {11, {{2, 4, 314, 304, 305, 306, 307, 308, 309, 310, 315, 321, 322}, {10, 11, 320}}},
        {12, {{2, 4, 314, 304, 305, 306, 307}, {10, 330, 11, 320}}},
        {13, {{4, 340, 309, 308, 341, 342}, {10}}},
        {14, {{4, 314, 350, 352, 341, 342, 354, 355, 356, 357, 353, 358}, {}}},
        {17, {{360}, {361}}},
        {18, {join({{4, 314}, range(400, 410)}), {}}},
        {53, {join({{4, 1061, 1062, 1063}, range(1065, 1072), {1074, 1073, 1075}}), {1064}}},
        {54, {join({{4, 1061, 1076, 1071, 1072, 1077, 1078, 1063}, range(1079, 1085), {1074, 1086, 1087, 1088}}), {}}},
        {56, {join({{314, 4, 1001, 1002, 1003, 1008, 674}, range(1190, 1194), {1196, 1197}}), {10}}},
        {57, {{314, 4, 1001, 700}, {701, 702, 10}}},
        {58, {join({{314, 4, 1005, 700, 1003, 1008, 1009}, range(1190, 1194), range(1196, 1199)}),
              {701, 702, 10, 1006, 1007}}},
        {59, {{4}, {1020, 1021}}},
        {61, {{314, 4, 1005, 700, 1003, 1012, 1011, 1009, 1017}, join({{701, 702, 10, 1006, 1007, 1010}, range(1013, 1016)})}},
        {63, {{314, 4, 1001, 700, 1009}, {701, 702, 10, 1006, 1007}}},
        {76, {{314, 4, 1312, 1316, 1317, 1318}, {1306, 1307, 1308, 1309, 1310, 1311, 1315}}},
        {77, {{314, 4, 1304, 1305, 1316, 1317, 1318}, {1300, 1302, 1301, 1303, 1313, 1314, 1315}}},
        {78, {{314, 4, 1316, 1317, 1318, 1319}, {1313, 1314}}},
        {79, {{314, 4, 1312, 1316, 1317, 1318, 1319}, {1313, 1314, 1310, 1311, 1315}}},
        {31, {join({{314, 700, 703, 704, 732, 705}, delays, {4, 733}, range(734, 739), {1316, 1317, 1318}, range(740, 743)}),
              {701, 702}}},
        {32, {{314, 700, 750, 753, 703, 754, 755, 756, 757, 758, 759, 760, 761, 4, 762}, {701, 702, 751, 752}}},
        {33, {{4, 700, 314, 773, 770, 775, 776, 778, 779}, {701, 702, 777, 771, 772, 774}}},
        {34, {join({{4, 314}, range(783, 789)}), {8, 781, 782}}},
        {35, {join({{4, 314}, range(802, 808)}), {800, 801}}},
        {36, {join({{314, 703, 700, 812, 704, 732}, delays, {4, 813, 733}, range(734, 739), {1316, 1317, 1318}, range(740, 743)}),
              {701, 702, 810, 811, 814}}},
        {39, {{833, 62, 63, 836, 839, 840, 841}, {830, 831, 832, 837, 838}}},
        {62, {{4, 1120, 1123}, {1121, 1122}}},
        {64, {join({{314, 4, 700, 1153, 1154, 1155, 1156, 1157, 1158, 1160, 1161, 704, 703}, delays, range(734, 737),
                    range(740, 743), {1322, 1332, 1331}}),
              {701, 702, 1150, 1151, 1152, 1159, 814, 1333, 1323, 1324, 1325, 1326, 1327, 1328, 1329}}},
        {65, {{314, 4, 700, 1153, 1162, 1163, 1154, 1155, 1156, 1157, 1165, 1167}, {701, 702, 1150, 1159, 1164, 1166}}},
        {66, {{4, 314, 1174, 1176, 1178, 1180, 1182, 1184, 1186}, {1170, 1171, 1172}}},
    };

    StandIn standIn("poll");
    open(standIn, {"-Dzev.collector.pid=4242"});
    handshake();

    // The share of CPU samples each thread was busy in, by poll: the shop's threads change.
    std::map<int, std::map<std::int64_t, std::int64_t>> threadBusy;
    for (int poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        // A type-2 request is a poll, with its mask in key 1. The two polls use ids 201 and 202.
        ASSERT_TRUE(peer.sendRecord(request(2, 200 + poll).numeric(1, 0x7FFFFFFFFLL)));
        std::set<int> seen;
        std::vector<int> order;
        // Samples are read until kind 998, the end marker, which must carry no fields.
        for (;;) {
            WireRecord sample = readRecord(peer);
            ASSERT_EQ(sample.dataType, 2);
            order.push_back(static_cast<int>(sample.kind));
            if (sample.kind == 998) {
                EXPECT_TRUE(sample.fields.empty());
                break;
            }
            int type = static_cast<int>(sample.kind);
            auto keys = keySets.find(type);
            ASSERT_NE(keys, keySets.end()) << "sample type " << type;
            std::vector<int> numeric, strings;
            // The keys are split by field type while keeping their order, so each list can be
            // compared directly with the table.
            for (const auto& f : sample.fields) (f.type == zevtest::NumericFieldType ? numeric : strings).push_back(f.key);
            ASSERT_GE(numeric.size(), 2u);
            EXPECT_EQ(numeric[0], 20);
            EXPECT_EQ(numeric[1], 21);
            EXPECT_EQ(std::vector<int>(numeric.begin() + 2, numeric.end()), keys->second.first) << "type " << type;
            EXPECT_EQ(strings, keys->second.second) << "type " << type;
            // Types 17 and 39 are the only sample types whose key sets lack key 4.
            if (type != 17 && type != 39) {
                EXPECT_EQ(valueOf(sample, 4), 4242) << "type " << type;
            }
            if (type == 59) {
                EXPECT_EQ(textOf(sample, 1021), "#1");
                EXPECT_EQ(textOf(sample, 1020), "com.telvor.shop.OrderServlet");
            }
            // The order servlet's methods name their class by its abbreviation.
            if (type == 11 && textOf(sample, 11) == "doGet") {
                EXPECT_EQ(textOf(sample, 10), "#1");
            }
            if (type == 10) {
                ASSERT_GT(valueOf(sample, 310), 0);
                // The share is per mille of key 311 over key 310, stored per thread (key 2). For
                // example, 25 over 100 gives 250, and the assertion above guards against dividing
                // by zero.
                threadBusy[poll][valueOf(sample, 2)] = valueOf(sample, 311) * 1000 / valueOf(sample, 310);
            }
            seen.insert(type);
        }
        std::set<int> expected;
        for (const auto& [type, keys] : keySets) expected.insert(type);
        // Every type in the table is expected except 17; poll 2 also expects neither 59 nor 62.
        expected.erase(17);  // the collector reports no error
        if (poll == 2) {
            expected.erase(59);  // the abbreviation is defined once per connection
            expected.erase(62);  // the collector's message comes with its first poll
        }
        EXPECT_EQ(seen, expected);
        if (poll == 1) {
            // Type 59 comes first in poll 1, so its abbreviation is defined before any sample uses
            // "#1".
            EXPECT_EQ(order.front(), 59);
        }
    }

    // Each poll reports five threads, and their busy shares differ between the two polls.
    ASSERT_EQ(threadBusy[1].size(), 5u);
    EXPECT_EQ(threadBusy[2].size(), 5u);
    EXPECT_NE(threadBusy[1], threadBusy[2]);

    // A narrow mask asks for threads only (and the always-polled errors, resources, messages).
    ASSERT_TRUE(peer.sendRecord(request(2, 300).numeric(1, 0x20C0200)));
    std::vector<int> kinds;
    // Kinds are collected until the end marker, which is not itself added to the list.
    for (WireRecord r = readRecord(peer); r.kind != 998; r = readRecord(peer)) kinds.push_back(static_cast<int>(r.kind));
    EXPECT_EQ(kinds, (std::vector<int>{10, 10, 10, 10, 10, 18}));
    peer.close();
    EXPECT_EQ(standIn.waitForExit(), 0);
}

TEST_F(StandInSession, PingInsideAPollAndGivenSamples) {
    StandIn standIn("givenpoll");
    // The scenario makes the poll send a PING first and then one given type-10 row with three
    // fields.
    standIn.scenario("on Poll\n  ping\n  type 10\n  row\n    4=77\n    2=5\n    301=\"worker\"\n  end\nend\n");
    open(standIn);
    handshake();
    ASSERT_TRUE(peer.sendRecord(request(2, 500).numeric(1, 0x200)));
    WireRecord ping = readRecord(peer);
    EXPECT_EQ(ping.dataType, 1);
    EXPECT_EQ(ping.kind, 1u);
    // This PING carries correlator 2, following the handshake PING's 1, and it must be answered
    // before the samples arrive.
    EXPECT_EQ(valueOf(ping, 13), 2);
    ASSERT_TRUE(peer.sendRecord(response(2, true)));
    WireRecord sample = readRecord(peer);
    EXPECT_EQ(sample.kind, 10u);
    // The given row holds exactly its three fields, with no keys 20 and 21 added.
    ASSERT_EQ(sample.fields.size(), 3u);
    EXPECT_EQ(valueOf(sample, 4), 77);
    EXPECT_EQ(valueOf(sample, 2), 5);
    EXPECT_EQ(textOf(sample, 301), "worker");
    EXPECT_EQ(readRecord(peer).kind, 998u);
    peer.close();
    EXPECT_EQ(standIn.waitForExit(), 0);
}

// The agent cuts a poll in flight when it stops: the stand-in, still answering, ends its
// session as when the agent closes between requests, not as a broken stream.
TEST_F(StandInSession, AConnectionCutWhileAPollIsAnsweredEndsTheSession) {
    StandIn standIn("cutpoll");
    standIn.scenario("on Poll\n  ping\nend\n");
    open(standIn);
    handshake();
    ASSERT_TRUE(peer.sendRecord(request(2, 600).numeric(1, 0x200)));
    EXPECT_EQ(readRecord(peer).kind, 1u);  // the PING inside the poll, unanswered
    // Resetting the connection while the PING inside the poll is unanswered still ends with exit
    // code 0.
    peer.reset();
    EXPECT_EQ(standIn.waitForExit(), 0);
}

TEST_F(StandInSession, HandshakeScenarios) {
    {
        StandIn standIn("malformedping");
        standIn.scenario("on Ping\n  malformed 00 00 00 02 01\nend\n");
        open(standIn);
        // The declared length of 2 is never completed, so no whole frame arrives within the 2000
        // ms wait.
        auto bytes = peer.readFrame(2000);
        EXPECT_FALSE(bytes.has_value());  // a frame of 2 bytes with only 1 sent: no whole frame
        peer.close();
        EXPECT_EQ(standIn.waitForExit(), 0);
    }
    {
        // This block uses a fresh peer, because the fixture's peer was already used and closed by
        // the first block.
        FakeCollectorPeer second;
        StandIn standIn("closeping");
        standIn.scenario("on Ping\n  close\nend\n");
        ASSERT_TRUE(second.listenOnLoopback());
        standIn.start(second.port());
        ASSERT_TRUE(second.acceptOne(Patient));
        EXPECT_TRUE(second.seesEndOfStream(Patient));
        EXPECT_EQ(standIn.waitForExit(), 0);
    }
}

}  // namespace
