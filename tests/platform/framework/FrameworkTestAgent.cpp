// A small agent for the console test: dovmain serving the two sample tables, one subnode,
// the sample command callback, and SIGTERM routed to AXO_Shutdown as the real agent does.
#include <csignal>

#include "platform/framework/AXO.h"
#include "platform/framework/dovmain.h"
#include "tests/platform/framework/SampleTables.h"

namespace {

long loadTables() {
    SampleTables::Register();
    SampleTables::SetRows({{"srv1:host:ZEVB", "alpha", 1},
                           {"srv1:host:ZEVB", "beta", 20},
                           {"srv1:host:ZEVB", "gamma-long-name", 300}});
    return 0;
}

void onSignal(int) { AXO_Shutdown(1); }

}  // namespace

int main(int argc, char** argv) {
    AXO_SetProduct("ZV", "01.30.00");
    AXO_RegisterAgentLoader(loadTables);
    AXO_RegisterCommandCallback("ZV", SampleTables::Command);
    AXO_Subnode_Register("srv1:host:ZEVB", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    std::signal(SIGTERM, onSignal);
    std::signal(SIGQUIT, onSignal);
    int rc = dovmain(argc, argv);
    SampleTables::Unregister();
    return rc;
}
