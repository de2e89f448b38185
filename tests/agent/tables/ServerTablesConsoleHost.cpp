// The agent of the server-table console test: the application-server tests' agent (fake
// background tasks, a parameter file with two servers, node name "host1") with the server
// tables registered for ZEVAgent::LoadAgents, two running servers of the later class that
// carry the fixture records of every table, and the framework's loop serving the console
// (VUAXO_LOG_PATH names its folder) until SIGTERM.
#include "ServerTablesKit.h"

#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/tables/ZEVServerTables.h"
#include "platform/framework/AXO.h"
#include "platform/framework/FrameworkTest.h"

#include <csignal>
#include <string>

namespace {

class ConsoleHost : public AppServerAgent {
public:
    void TestBody() override {}
    int run(int argc, char** argv) {
        SetUp();
        ZEVPMISamples::registerClasses();
        ZEVServerTables::registerTables();
        startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n"
                   "<MonitorAppServer Name=\"server2\" StatisticInterval=\"0\"/>\n");
        if (!agent) return 1;
        const unsigned pids[] = {4711, 4712};
        for (int i = 0; i < 2; ++i) {
            const std::string name = "server" + std::to_string(i + 1);
            auto* server = new TableServer(name.c_str(), ZEVApplicationServerBase::Running, pids[i]);
            server->init();
            agent->defineNewAppServer(server);
            fileOwnRecords(*server, clockNow);
            fileFixtureRecords(*server, clockNow);
            if (i == 0) fileWorkloadSamples(*server, clockNow);
        }
        const int rc = agent->Process(argc, argv);
        FrameworkTest::Reset();
        deleteServerTableManagers();
        TearDown();
        return rc;
    }
};

void onSignal(int) { AXO_Shutdown(1); }

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, onSignal);
    ConsoleHost host;
    return host.run(argc, argv);
}
