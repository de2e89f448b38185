// Feeds arbitrary records to a log file's parser under several date formats and versions,
// and the same bytes as a product event's text to its split. Every event that comes out
// keeps the cuts of the record grammar.
#include "agent/events/ZEVLogFile.h"
#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/runtime/ZEVProductEventSample.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char* const DateFormats[] = {"", "dd.mm.yy", "yy/dd/mm", "mm-yy-dd", "d", "x%ny", "dd mm yy"};
const char* const Versions[] = {"6.1.0.0", "4.0.7", "3.5", ""};
const std::size_t Formats = sizeof DateFormats / sizeof DateFormats[0];

std::size_t currentFormat = 0;
std::size_t currentVersion = 0;
RWCString dateFormat() { return RWCString(DateFormats[currentFormat]); }
RWCString version() { return RWCString(Versions[currentVersion]); }

ZEVReturnCode check(const ZEVLogEventSample& e, const ZEVApplicationServer*, void*) {
    if (e.getThreadId().length() > 8 || e.getComponent().length() > 99 || e.getMsgId().length() > 9 ||
        e.getMessage().length() > 256)
        std::abort();
    return ZEVReturnCode();
}

// One log file per date format: each reads its format when it is made.
ZEVLogFile* fileFor(std::size_t format) {
    static ZEVLogFile* files[Formats] = {};
    if (!files[format]) {
        currentFormat = format;
        files[format] = new ZEVLogFile("fuzz.log", 60, 3, nullptr);
    }
    return files[format];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static bool installed = false;
    if (!installed) {
        ZEVLogFileAgentLink::setDateFormatSource(&dateFormat);
        ZEVLogFileAgentLink::setVersionSource(&version);
        ZEVLogFileAgentLink::setPushHook(&check, nullptr);
        installed = true;
    }
    currentVersion = (data[0] >> 4) % 4;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    fileFor(data[0] % Formats)->processLine(text.c_str());

    RWCString id, description;
    ZEVProductEventSample::splitText(text.c_str(), &id, &description);
    if (id.length() > ZEVProductEventSample::MsgIdLimit || description.length() > ZEVProductEventSample::MsgDescLimit)
        std::abort();
    return 0;
}
