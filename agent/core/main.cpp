// zevagent: each subsystem registers what start-up needs of it (tables, task creators,
// record and sample classes), then the agent runs until it is stopped.
#include "agent/core/ZEVAgent.h"
#include "agent/protocol/ZEVProtocol.h"

int main(int argc, char** argv) {
    ZEVProtocol::registerProtocol();
    return ZEVAgentMain(argc, argv);
}
