// The application-server object inside a whole agent (fake background tasks): construction
// from a realistic parameter file, exclusion, status changes, status texts, the subnode
// name and its registration, Take Action authorisation, and the agent's registry.
#include "AppServerTestKit.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/core/ZEVAgent.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;

// Each case puts one attribute on server1's element, starts the agent with server2 excluded,
// builds a stopped server1 and checks the value read back and the numbered messages. For example,
// JVMProfilerCPUSampleInterval 0 reads back as 5 with ZEV0037W, and MinimumSamplingInterval 601
// reads back as 0 with ZEV0039W while 600 is kept as it is.
TEST_F(AppServerAgent, ConstructionReadsAndChecksTheServersSettings) {
    struct Case {
        const char* attribute;  // on server1's element
        // A captureless lambda converts to this plain function pointer, so each case can name the
        // getter it checks.
        int (*read)(const RecordingServer&);
        int expected;
        const char* message;  // expected numbered message, or null for none
    } cases[] = {
        {"JVMProfilerCPUSampleInterval=\"0\"", [](const RecordingServer& s) { return s.getProfilerCpuSampleInterval(); }, 5, "ZEV0037W"},
        {"JVMProfilerCPUSampleInterval=\"1000\"", [](const RecordingServer& s) { return s.getProfilerCpuSampleInterval(); }, 1000, nullptr},
        {"MinimumSamplingInterval=\"601\"", [](const RecordingServer& s) { return s.getMinimumSamplingInterval(); }, 0, "ZEV0039W"},
        {"MinimumSamplingInterval=\"600\"", [](const RecordingServer& s) { return s.getMinimumSamplingInterval(); }, 600, nullptr},
        {"StatisticInterval=\"0\"", [](const RecordingServer& s) { return s.getStatisticInterval(); }, 0, nullptr},
        {"StatisticInterval=\"-1\"", [](const RecordingServer& s) { return s.getStatisticInterval(); }, 0, "ZEV0034W"},
        {"JVMProfilerSampleInterval=\"1000000\"", [](const RecordingServer& s) { return s.getProfilerSampleInterval(); }, 0, "ZEV0036W"},
        {"JVMProfilerCollectStopAfter=\"-5\"", [](const RecordingServer& s) { return s.getProfilerStopAfter(); }, 0, "ZEV0035W"},
        {"JVMProfilerCollect=\"tc\"", [](const RecordingServer& s) { return static_cast<int>(s.getProfilerCollectionMask()); }, 0xA00, nullptr},
        {"JVMProfilerCollect=\"M\"", [](const RecordingServer& s) { return static_cast<int>(s.getProfilerCollectionMask()); }, 0x600, nullptr},
        {"JVMProfilerCollect=\"A\"", [](const RecordingServer& s) { return static_cast<int>(s.getProfilerCollectionMask()); }, 0x9000, nullptr},
        {"JVMProfilerCollect=\"X\"", [](const RecordingServer& s) { return static_cast<int>(s.getProfilerCollectionMask()); }, 0, "ZEV0031E"},
        {"JVMProfilerCollect=\"CC\"", [](const RecordingServer& s) { return static_cast<int>(s.getProfilerCollectionMask()); }, 0, "ZEV0031E"},
        {"JVMProfilerCollect=\"HG\"", [](const RecordingServer& s) { return static_cast<int>(s.getProfilerCollectionMask()); }, 0x2000, "ZEV0081W"},
    };
    // The agent is started again for every case, so each attribute is read from a fresh parameter
    // text and no earlier case's server or messages carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        startAgent(std::string("<MonitorAppServer Name=\"server1\" ") + c.attribute + "/>\n" +
                       "<MonitorAppServer Name=\"server2\" Exclude=\"Yes\"/>\n",
                   "SOLARIS,1.4.2*,H\n");
        // The capture begins after startAgent, so the counts below cover what building server1
        // logs.
        TAV6_Capture capture;
        auto server = makeServer("server1", Server::Stopped);
        EXPECT_EQ(c.read(*server), c.expected);
        // An id must appear once when it is the case's message and never otherwise, so a case with
        // a null message asserts that none of these seven ids were logged.
        for (const char* id : {"ZEV0031E", "ZEV0034W", "ZEV0035W", "ZEV0036W", "ZEV0037W", "ZEV0039W", "ZEV0081W"})
            EXPECT_EQ(capture.count(id), c.message && std::string(c.message) == id ? 1u : 0u) << id;
    }
}

// Letters come back upper-cased in one fixed order whatever order they were written in: "tc" reads
// back "CT". The full mask gives "CHTMGAW", and an empty mask gives an empty text.
TEST_F(AppServerAgent, CollectionLettersReadBackInTheirOrder) {
    startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerCollect=\"tc\"/>\n");
    auto server = makeServer("server1", Server::Stopped);
    EXPECT_EQ(std::string(server->getProfilerCollectionTypes()), "CT");
    EXPECT_EQ(std::string(Server::getProfilerCollectionType(0x7FFFFFFFFFFFLL).data()), "CHTMGAW");
    EXPECT_EQ(std::string(Server::getProfilerCollectionType(0).data()), "");
    RWCString letters("hm");
    ZEVReturnCode rc;
    // The text is upper-cased in place. The mask 0x1600 is M's 0x600 (as in the construction
    // cases) plus 0x1000 for the H.
    EXPECT_EQ(server->determineProfilerCollectionType(letters, &rc), 0x1600LL);
    EXPECT_EQ(std::string(letters.data()), "HM");
    EXPECT_TRUE(rc.OK());
    letters = "C,T";
    // A comma is not a letter: the whole text is refused with mask 0 and return code 58.
    EXPECT_EQ(server->determineProfilerCollectionType(letters, &rc), 0LL);
    EXPECT_EQ(static_cast<unsigned>(rc), 58u);
}

// server2 is excluded by its element (the lowercase "yes" counts), and server3 by its type 2
// alone, although it has no element. Neither gets a subnode, framework calls, a monitor start or a
// settings set, and status changes report 0 without ZEV0017I.
TEST_F(AppServerAgent, ExcludedServersGetNothing) {
    startAgent("<MonitorAppServer Name=\"server2\" Exclude=\"yes\"/>\n");
    struct Case {
        const char* name;
        Server::_AppServerType type;
    } cases[] = {{"server2", Server::MonitoredServerType}, {"server3", static_cast<Server::_AppServerType>(2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each server so that Calls() shows only what this server's construction
        // made.
        FrameworkTest::Reset();
        TAV6_Capture capture;
        auto server = makeServer(c.name, Server::Running, c.type);
        EXPECT_EQ(server->isExcludedFromMonitoring(), 1);
        EXPECT_EQ(std::string(server->getSubnodeName()), "");
        EXPECT_TRUE(FrameworkTest::Calls().empty());
        EXPECT_EQ(server->monitorStarts, 0);
        EXPECT_EQ(server->getConfigParmsSet(), nullptr);
        EXPECT_EQ(server->setStatus(Server::Stopped), 0);
        EXPECT_EQ(server->setStatus(Server::Running), 0);
        EXPECT_EQ(capture.count("ZEV0017I"), 0u);
        EXPECT_EQ(server->monitorStarts, 0);
    }
}

// Only Stopped to Running reports 1, starts the monitor and logs ZEV0017I. Leaving Running for
// Stopped logs ZEV0018I, stops collection, drops the socket and marks the anchors. Stopped to
// LostContact does the same without a message. A change to the same status does nothing.
TEST_F(AppServerAgent, StatusTransitions) {
    startAgent("");
    struct Case {
        Server::_AppServerStatus from;
        Server::_AppServerStatus to;
        int result;
        const char* message;  // or null
        int stops, drops, starts;
        bool marked;
    } cases[] = {
        {Server::Stopped, Server::Stopped, 0, nullptr, 0, 0, 0, false},
        {Server::Stopped, Server::Running, 1, "ZEV0017I", 0, 0, 1, false},
        {Server::Running, Server::Stopped, 0, "ZEV0018I", 1, 1, 0, true},
        {Server::Stopped, Server::LostContact, 0, nullptr, 1, 1, 0, true},
        {Server::Running, Server::Running, 0, nullptr, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Server::getStatusText(c.from)) + " to " + Server::getStatusText(c.to));
        auto server = makeServer("server1", c.from);
        // The counts are cleared after construction, because a server built Running has already
        // started its monitor once in init.
        server->resetCounts();
        fileAnchors(*server);
        TAV6_Capture capture;
        EXPECT_EQ(server->setStatus(c.to), c.result);
        EXPECT_EQ(server->getStatus(), c.to);
        EXPECT_EQ(capture.count("ZEV0017I"), c.message && std::string(c.message) == "ZEV0017I" ? 1u : 0u);
        EXPECT_EQ(capture.count("ZEV0018I"), c.message && std::string(c.message) == "ZEV0018I" ? 1u : 0u);
        EXPECT_EQ(server->collectionStops, c.stops);
        EXPECT_EQ(server->socketDrops, c.drops);
        EXPECT_EQ(server->monitorStarts, c.starts);
        // Data sources 0, 1, 2, 6, 7 and 8 are marked; the log-file anchor stays live.
        for (const auto& filed : filedAnchors(*server)) {
            // Data source 3 is the log-file source; status changes never mark its anchor.
            bool logFile = filed.second == 3;
            EXPECT_EQ(filed.first->isPendingLogicallyDeleted() != 0, c.marked && !logFile) << filed.second;
        }
        // The server object itself is marked pending deletion together with its anchors.
        EXPECT_EQ(server->isPendingLogicallyDeleted() != 0, c.marked);
    }
}

// A server built Running starts its monitor in init and does it silently. Setting Running again
// reports 0 and starts nothing more.
TEST_F(AppServerAgent, ARunningServerStartsItsMonitorInInitWithoutMessage17) {
    startAgent("");
    TAV6_Capture capture;
    auto server = makeServer("server1", Server::Running);
    EXPECT_EQ(server->monitorStarts, 1);
    EXPECT_EQ(capture.count("ZEV0017I"), 0u);
    EXPECT_EQ(server->setStatus(Server::Running), 0);
    EXPECT_EQ(server->monitorStarts, 1);
}

// Texts exist for statuses -1 through 7. The values 8 and -2 fall outside the table and read back
// as an empty text.
TEST(AppServerStatusText, FromTheTable) {
    struct Case {
        int status;
        const char* text;
    } cases[] = {{-1, "Unknown"},  {0, "Uninitialized"}, {3, "Running"}, {5, "Stopped"},
                 {7, "StopRequested"}, {8, ""},         {-2, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Server::getStatusText(static_cast<Server::_AppServerStatus>(c.status))), c.text)
            << c.status;
}

// A probe built from a name alone has status Unknown. It equals the registered server of the same
// name either way round, and the comparison is case-sensitive, so "Server1" does not match.
TEST_F(AppServerAgent, AProbeFindsTheRealServerOfItsName) {
    startAgent("");
    ZEVAgent* agent = ZEVAgent::getAgent();
    agent->defineNewAppServer(makeServer("server1", Server::Running).release());
    Server probe("server1");
    EXPECT_EQ(probe.getStatus(), Server::Unknown);
    ZEVApplicationServerBase* real = agent->findAppServer("server1");
    ASSERT_NE(real, nullptr);
    EXPECT_TRUE(real->isEqual(&probe));
    EXPECT_TRUE(probe.isEqual(real));
    EXPECT_FALSE(Server("Server1").isEqual(real));
}

// ---- subnodes ---------------------------------------------------------------------------

TEST_F(AppServerAgent, SubnodeNamesFollowTheCutRules) {
    // Characters such as space and & become underscores. A long server name keeps 18 characters
    // and a long system name keeps 8, an AgentId takes the system name's place, and a
    // SubnodeAliasName takes the server name's place. The result never exceeds 32 characters.
    const std::string name40(40, 'a');
    struct Case {
        std::string agentAttributes;
        std::string serverElement;
        const char* name;
        std::string system;
        std::string expected;
    } cases[] = {
        {"", "", "server1", "host1", "server1:host1:ZEVB"},
        {"", "", "my server&x y", "host1", "my_server_x_y:host1:ZEVB"},
        {"", "", name40.c_str(), "systemname1234", name40.substr(0, 18) + ":systemna:ZEVB"},
        {"AgentId=\"agentid12345\"", "", "srv", "host", "srv:agentid12345:ZEVB"},
        {"", "<MonitorAppServer Name=\"server1\" SubnodeAliasName=\"shop front\"/>", "server1", "host1",
         "shop_front:host1:ZEVB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The system name must be set before startAgent, because the name is built while the
        // server is constructed.
        systemName = c.system;
        startAgent(c.serverElement, "", c.agentAttributes);
        FrameworkTest::Reset();
        auto server = makeServer(c.name, Server::Stopped);
        EXPECT_EQ(std::string(server->getSubnodeName()), c.expected);
        EXPECT_LE(std::string(server->getSubnodeName()).size(), 32u);
        auto calls = FrameworkTest::Calls();
        // Construction makes exactly two calls, register then send. The second register argument
        // is "AFFINITY" padded with 35 spaces to 43 characters.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].name, "AXO_Subnode_Register");
        ASSERT_EQ(calls[0].args.size(), 4u);
        EXPECT_EQ(calls[0].args[0], c.expected);
        EXPECT_EQ(calls[0].args[1], std::string("AFFINITY") + std::string(35, ' '));
        EXPECT_EQ(calls[0].args[2], "ZV");
        EXPECT_EQ(calls[0].args[3], "01.30.00");
        EXPECT_EQ(calls[1].name, "AXO_Subnode_SendRequest");
        EXPECT_EQ(server->isSubnodeRegistered(), 1);
        // What the console's SUBNODES request lists.
        auto subnodes = FrameworkTest::Subnodes();
        ASSERT_EQ(subnodes.size(), 1u);
        EXPECT_EQ(subnodes[0].name, c.expected);
        // Built once: a second build changes nothing.
        server->buildSubnodeName();
        EXPECT_EQ(std::string(server->getSubnodeName()), c.expected);
    }
    // The 40-character case is exactly 32 long.
    EXPECT_EQ(name40.substr(0, 18).size() + std::string(":systemna:ZEVB").size(), 32u);
}

// When the one refused registration hits, no send follows and the server stays unregistered. The
// retry with no failure set returns 0. When the send is refused, a retry that is refused again
// returns 36.
TEST_F(AppServerAgent, RefusedRegistrationsGive36) {
    startAgent("");
    {
        FrameworkTest::Reset();
        FrameworkTest::FailSubnodeRegistrations(1);
        auto server = makeServer("server1", Server::Stopped);
        EXPECT_EQ(server->isSubnodeRegistered(), 0);
        auto calls = FrameworkTest::Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "AXO_Subnode_Register");
        EXPECT_EQ(server->registerSubNode(), 0u);
    }
    {
        FrameworkTest::Reset();
        FrameworkTest::FailSubnodeSends(1);
        auto server = makeServer("server1", Server::Stopped);
        EXPECT_EQ(server->isSubnodeRegistered(), 0);
        FrameworkTest::FailSubnodeSends(1);
        EXPECT_EQ(server->registerSubNode(), 36u);
    }
}

// "oper*" admits any user whose name begins with oper, such as operator1, and "admin" must match
// whole. Any other user, or an empty one, gets 47. So does anyone when the list is empty
// (server4). A probe server that has no settings gives 46.
TEST_F(AppServerAgent, TakeActionAuthorisation) {
    startAgent("<MonitorAppServer Name=\"server1\" TakeActionAuthUsers=\"admin,oper*\"/>\n"
               "<MonitorAppServer Name=\"server4\" TakeActionAuthUsers=\"\"/>\n");
    auto server = makeServer("server1", Server::Stopped);
    struct Case {
        const char* user;
        unsigned rc;
    } cases[] = {{"operator1", 0}, {"admin", 0}, {"guest", 47}, {"", 47}};
    for (const Case& c : cases) EXPECT_EQ(server->authorizedForCommand(c.user), c.rc) << c.user;
    EXPECT_EQ(makeServer("server4", Server::Stopped)->authorizedForCommand("admin"), 47u);
    Server probe("server1");
    EXPECT_EQ(probe.authorizedForCommand("admin"), 46u);
}

// ---- registry ----------------------------------------------------------------------------

TEST_F(AppServerAgent, Registry) {
    // Only lowercase server9 gets defined, so the configured Server9 is reported with ZEV0033W:
    // the name matching is case-sensitive.
    startAgent("<MonitorAppServer Name=\"server1\"/>\n<MonitorAppServer Name=\"Server9\"/>\n");
    ZEVAgent* agent = ZEVAgent::getAgent();
    // Being configured does not register a server; it can be looked up only after
    // defineNewAppServer.
    EXPECT_EQ(agent->findAppServer("server1"), nullptr);
    EXPECT_EQ(agent->findAppServerMatchingSubnode("server1:host1:ZEVB"), nullptr);
    TAV6_Capture capture;
    RecordingServer* first = makeServer("server1", Server::Running).release();
    agent->defineNewAppServer(first);
    EXPECT_EQ(capture.count("ZEV0007I"), 1u);
    EXPECT_EQ(capture.count("server1 has been discovered; its status is Running"), 1u);
    // Another server whose subnode name is the same (an alias): the first defined wins.
    RecordingServer* second = makeServer("server1", Server::Stopped).release();
    agent->defineNewAppServer(second);
    EXPECT_EQ(agent->findAppServer("server1"), first);
    EXPECT_EQ(agent->findAppServerMatchingSubnode(first->getSubnodeName()), first);
    EXPECT_EQ(agent->findAppServer("SERVER1"), nullptr);
    agent->defineNewAppServer(makeServer("server9", Server::Running).release());
    agent->testUndefinedAppServerDefinitions();
    EXPECT_EQ(capture.count("ZEV0033W"), 1u);
    EXPECT_EQ(capture.count("Server9"), 1u);
    // Walks keep the order of definition.
    agent->lock(ZEVShared);
    // The iterator is owned here and walked under the agent's shared lock so that the list cannot
    // change during the walk.
    std::unique_ptr<RWSlistCollectablesIterator> walk(agent->getAppServerIterator());
    std::vector<RWCollectable*> order;
    while (RWCollectable* item = (*walk)()) order.push_back(item);
    agent->release(ZEVShared);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], first);
    EXPECT_EQ(order[1], second);
    // The agent stops each server before it deletes it, under its exclusive lock.
    std::vector<std::string>& stopped = RecordingServer::shutdownJournal();
    stopped.clear();
    stopAgent();
    EXPECT_EQ(stopped, (std::vector<std::string>{"server1 locked", "server1 locked", "server9 locked"}));
}

}  // namespace
