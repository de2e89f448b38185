// The two server classes inside a whole agent: the factory by WebSphere version, the
// subnode identity of each class, the log-scan settings, the log-file scanner and a new
// process id.
#include "AppServerTestKit.h"
#include "FakePMICollector.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/events/ZEVLogFile.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using Server = ZEVApplicationServerBase;
std::string factoryVersion;

void installFactoryCollector() { FakePMICollector::install(factoryVersion.c_str()); }

class ServerVariants : public AppServerAgent {
protected:
    // An agent whose PMI data collector reports the version.
    void startWithVersion(const std::string& version, const std::string& servers = "") {
        factoryVersion = version;
        startAgent(servers, "", "", &installFactoryCollector);
    }
    std::unique_ptr<ZEVApplicationServer> build(const char* name, Server::_AppServerStatus status = Server::Stopped,
                                                unsigned pid = 0, const char* logFile = "",
                                                long long start = 1234567890123LL) {
        return std::unique_ptr<ZEVApplicationServer>(ZEVApplicationServer::buildNew(
            name, status, Server::MonitoredServerType, pid, logFile, "err.log", start));
    }
};

TEST_F(ServerVariants, TheFactoryPicksTheClassByVersionAndRegistersItsSubnode) {
    const std::string v4Affinity = "0000000000000000000000400000000000000000000";
    const std::string v5Affinity = "0000000000000000000000000000100000000000000";
    struct Case {
        const char* version;  // null: no PMI data collector
        bool v5;
    } cases[] = {
        {"3.5.7", false}, {"4.0.2", false}, {"5.1.1", true}, {"6.1.0.0", true}, {"", true}, {nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no collector");
        if (c.version) {
            startWithVersion(c.version);
        } else {
            // Fake tasks only: the agent's PMI task is no PMI data collector.
            startAgent("");
        }
        auto server = build("server1");
        ASSERT_TRUE(server);
        EXPECT_EQ(dynamic_cast<ZEVApplicationServerV5*>(server.get()) != nullptr, c.v5);
        EXPECT_EQ(server->getStartTime(), 1234567890123LL);
        std::vector<FrameworkState::Subnode> subnodes = FrameworkTest::Subnodes();
        ASSERT_EQ(subnodes.size(), 1u);
        EXPECT_EQ(subnodes[0].name, std::string("server1:host1:") + (c.v5 ? "ZEV5" : "ZEVB"));
        const std::string& affinity = c.v5 ? v5Affinity : v4Affinity;
        EXPECT_EQ(subnodes[0].affinity, affinity);
        ASSERT_EQ(affinity.size(), 43u);
        EXPECT_EQ(affinity.find_first_not_of('0'), c.v5 ? 28u : 22u);
        EXPECT_EQ(affinity[c.v5 ? 28 : 22], c.v5 ? '1' : '4');
        server.reset();
    }
}

}  // namespace
