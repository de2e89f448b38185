/*
 * Parses the ";"-separated levels text and passes each module level to the sink, but only while
 * the latest appserver pair named a server the sink accepted.
 */
#include "agent/pmi/ZEVEPMInstrumentationLevels.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCTokenizer.h"

#include <climits>
#include <cstring>

ZEV_TRACE_UNIT("ZEVEPMDC");

// Builds the value digit by digit in a long long and stops once it passes INT_MAX, so it cannot
// overflow: "12" gives 1, then 12. "2147483648" fails on its last digit, and "", "-1" and "3a" all
// fail.
bool ZEVEPMInstrumentationLevels::readLevel(const char* text, long long& level) {
    if (!text || !*text) return false;
    long long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) return false;
    }
    level = value;
    return true;
}

void ZEVEPMInstrumentationLevels::parse(const RWCString& text, Sink& sink) {
    ZEV_ENTRY("ZEVEPMInstrumentationLevels::parse", ZEV_PRIVATE);
    bool current = false;
    RWCTokenizer pairs(text);
    RWCString pair;
    while (!(pair = pairs(";")).isNull()) {
        RWCTokenizer parts(pair);
        RWCString key = parts("=");
        RWCString value = parts("=");
        if (key == "appserver") {
            current = sink.server(value.data());
            continue;
        }
        // A rejected appserver pair clears current, so that server's pairs are dropped rather than
        // filed under the server before it.
        if (!current) continue;
        long long level = 0;
        if (!readLevel(value.data(), level)) {
            ZEV_TRACE_ERROR("Level \"%s\" of module %s is not a level; ignored", value.data(), key.data());
            continue;
        }
        sink.level(key.data(), level);
    }
}
