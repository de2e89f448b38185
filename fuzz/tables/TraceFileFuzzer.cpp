// Any bytes as an application trace file: up to the first new-line the summary, read from a
// real file by the summary reader, then each further line (the last one without its
// new-line) decoded by the trace-records table's record reader into its row, and each line
// also as a field value: decode of encode gives the value back without its outer blanks
// whenever its encoding fits a field.
#include "agent/tables/ZEVAPPTFTable.h"
#include "fuzz/support/FuzzTemporaryFolder.h"
#include "agent/tables/ZEVAPPTRTable.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Fixture {
    Fixture() : folder("trace") {
        path = folder.file("zev1.trc");
        zev_zevapptr_init();
        request = FrameworkTest::Open("ZEVAPPTR", RequestDetail());
        if (!request) std::abort();
    }
    zev_zevapptr_agent& agent() const { return *static_cast<zev_zevapptr_agent*>(request->get()); }
    zevfuzz::TemporaryFolder folder;
    std::string path;
    std::unique_ptr<FrameworkTest::Request> request;
};

const Fixture& fixture() {
    static const Fixture made;
    return made;
}

bool white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void checkRoundTrip(const std::string& line) {
    const std::string value(line.c_str());  // a field value ends at a zero byte
    std::size_t first = 0, last = value.size();
    while (first < last && white(value[first])) ++first;
    while (last > first && white(value[last - 1])) --last;
    const std::string inner = value.substr(first, last - first);
    std::size_t encoded = inner.size();
    for (char c : inner) encoded += c == '#' ? 1 : 0;
    const char* back = zev_zevapptr_agent::decode(zev_zevapptr_agent::encode(value.c_str()));
    if (encoded <= 511 && inner != back) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Fixture& f = fixture();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    {
        std::ofstream file(f.path, std::ios::binary | std::ios::trunc);
        file << input.substr(0, end);
    }
    zev_zevapptf_data_t summary;
    std::memset(&summary, ' ', sizeof summary);
    if (zev_zevapptf_agent::getSummaryInfo(f.path.c_str(), &summary) != 1) __builtin_trap();

    zev_zevapptr_agent& agent = f.agent();
    agent.threads.initialize();
    std::size_t at = end == std::string::npos ? input.size() : end + 1;
    while (at < input.size()) {
        const std::size_t next = input.find('\n', at);
        const bool ended = next != std::string::npos;
        const std::string line = input.substr(at, (ended ? next : input.size()) - at);
        const int rc = agent.processTrc(line.c_str(), ended);
        if (rc != zev_zevapptr_agent::Record && rc != zev_zevapptr_agent::NotARecord &&
            rc != zev_zevapptr_agent::OtherThread)
            __builtin_trap();
        checkRoundTrip(line);
        at = ended ? next + 1 : input.size();
    }
    return 0;
}
