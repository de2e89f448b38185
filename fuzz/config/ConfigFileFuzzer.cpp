// Feeds arbitrary bytes to the parameter store as its parameter file, then asks it what the
// agent asks: sets by name, exclusion, Take Action checks, the printout.
#include "agent/config/ZEVConfigParms.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "fuzz/support/FuzzTemporaryFolder.h"
#include "platform/services/TAV6.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string path;
ZEVAgentEnvironment* environment = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The printout and the messages go to the trace on every input: keep them off the terminal.
    setenv("ZEV_TRACE_FILE", "/dev/null", 1);
    setenv("ZEV_MSG_PATH", ZEV_FUZZ_MESSAGES_DIR, 1);
    TAV6_Reload();
    // Removed with its folder at the fuzzer's end.
    static zevfuzz::TemporaryFolder folder("config");
    path = folder.file("zev.xml");
    environment = new ZEVAgentEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    ZEVConfigParms store;
    unsigned rc = store.readFromFile(path.c_str());
    if (rc != 0 && rc != 113) std::abort();

    ZEVAgentConfigParms* agent = store.getAgentConfigParms();
    volatile std::size_t sink = std::string(agent->getAgentId()).size();
    RWSlistCollectablesIterator* next = store.getAppServersIterator();
    while (RWCollectable* item = (*next)()) {
        auto* set = static_cast<ZEVAppServerConfigParms*>(item);
        if (store.getAppServerConfigParms(set->getName()) == nullptr) std::abort();
        sink = sink + static_cast<std::size_t>(store.isExcluded(set->getName()));
        sink = sink + static_cast<std::size_t>(store.isAuthorized("admin", set->getName()));
    }
    delete next;
    sink = sink + static_cast<std::size_t>(store.isAuthorized("operator1", nullptr));
    sink = sink + store.printText().size();
    (void)sink;
    return 0;
}
