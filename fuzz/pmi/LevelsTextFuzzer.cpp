// Arbitrary text as the Java client's current-levels text: every pair is parsed, and the
// levels filed for the servers the sink knows ("s1", "s2") must be within range.
#include "agent/pmi/ZEVEPMInstrumentationLevels.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
class Sink : public ZEVEPMInstrumentationLevels::Sink {
public:
    bool server(const char* name) override { return std::strcmp(name, "s1") == 0 || std::strcmp(name, "s2") == 0; }
    void level(const char* module, long long value) override {
        if (!module || value < 0 || value > INT_MAX) std::abort();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RWCString text(reinterpret_cast<const char*>(data), size);
    Sink sink;
    ZEVEPMInstrumentationLevels::parse(text, sink);
    return 0;
}
