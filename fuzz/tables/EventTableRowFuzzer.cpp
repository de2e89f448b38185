// Log and product events of any field lengths and bytes into the rows of the event tables,
// pushed and pulled: the first byte picks the event kind and its severity, the rest is cut
// at NUL bytes into the event's texts (time stamp, thread or file, component or function,
// message id, message). A log event is filed in a log file (history and push), a product
// event in the product-event collector, then the retained events are pulled by a request
// of their table; every row is built into a buffer with a guard byte after it. Requests
// are opened per input, so nothing piles up across runs.
#include "agent/events/ZEVLogFile.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/tables/ZEVASERRTable.h"
#include "agent/tables/ZEVEventTables.h"
#include "agent/tables/ZEVPREVTable.h"
#include "agent/tables/ZEVTableGroup.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Open {
    ZEVAgentEnvironment environment;
    ZEVLogFile logFile{"fuzz_stdout.log", 60, 5, nullptr};
    Open() {
        for (const ZEVTableEntry* entry : ZEVEventTables::group()) entry->init();
        environment.getProductEventCollector()->setMaxSamples(5);
        ZEVEventTables::installPushes();
    }
};

// ORIGINNODE and NODE_NAME predicates, so the framework's filter reads every row offered.
RequestDetail filtered() {
    RequestDetail detail;
    detail.AddTextPredicate("ORIGINNODE", INTF_NE, "x").AddTextPredicate("NODE_NAME", INTF_NE, "y");
    return detail;
}

Open& open() {
    static Open* state = new Open;
    return *state;
}

std::vector<std::string> fields(const std::string& input, std::size_t count) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < count) {
        const std::size_t end = input.find('\0', start);
        if (end == std::string::npos) break;
        parts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(start <= input.size() ? input.substr(start) : std::string());
    parts.resize(count);
    return parts;
}

// The row the table's builder makes, in a buffer with a guard byte after it.
template <class Row, class Event>
void buildGuarded(const Event& event) {
    std::vector<char> bytes(sizeof(Row) + 1, '\x5a');
    setRow(reinterpret_cast<Row*>(bytes.data()), &event, nullptr);
    if (bytes[sizeof(Row)] != '\x5a') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Open& state = open();
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> f = fields(input, 5);
    const char* table = data[0] & 1 ? "ZEVASERR" : "ZEVPREV";
    // Open while the event is filed: its push is offered to this request.
    auto stream = FrameworkTest::Open(table, filtered());
    if (data[0] & 1) {
        auto* event = new ZEVLogEventSample;
        event->setThreadId(f[0].c_str());
        event->setComponent(f[1].c_str());
        event->setMsgId(f[2].c_str());
        event->setMessage(f[3].c_str());
        event->setSeverity(f[4].c_str());
        buildGuarded<zev_zevaserr_data_t>(*event);
        state.logFile.insertSample(event);
    } else {
        auto* event = new ZEVProductEventSample;
        event->setFile(f[0].c_str());
        event->setFunction(f[1].c_str());
        event->setMsgId(f[2].c_str());
        event->setMsgDesc(f[3].c_str());
        event->setSeverity(static_cast<int>(data[0]) - 128);
        event->setLine(static_cast<int>(f[4].size()));
        buildGuarded<zev_zevprev_data_t>(*event);
        state.environment.getProductEventCollector()->insertSample(event);
    }
    // A request pulls what its table retains (ZEVASERR's pass finds no agent and no rows).
    auto pull = FrameworkTest::Open(table, filtered());
    if (pull) pull->TakeSample();
    return 0;
}
