#include "agent/runtime/ZEVProductEventSample.h"

#include "agent/runtime/ZEVTrace.h"

#include <cctype>
#include <cstring>

ZEV_TRACE_UNIT("ZEVCPESA");

ZEVProductEventSample::ZEVProductEventSample() : severity(0), line(0) {}

ZEVProductEventSample* ZEVProductEventSample::clone() const {
    return new ZEVProductEventSample(*this);
}

void ZEVProductEventSample::setTimeStamp(const std::tm* time) {
    timeStamp = formatTimeStamp(time, 0);
}

void ZEVProductEventSample::setFile(const char* name) {
    if (!name) {
        file = "";
        return;
    }
    // Log lines name a source by its path in the project; the event names the file alone.
    const char* slash = std::strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    const char* dot = std::strchr(base, '.');
    file = dot ? RWCString(base, static_cast<std::size_t>(dot - base)) : RWCString(base);
}

namespace {
bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void ZEVProductEventSample::splitText(const char* text, RWCString* id, RWCString* description) {
    *id = "";
    *description = "";
    if (!text)
        return;
    // The first word, then the white space after it (line ends included), then the rest
    // up to a line end; a word or rest beyond its limit is consumed whole and cut.
    const char* p = text;
    while (isWhite(*p))
        ++p;
    const char* word = p;
    while (*p && !isWhite(*p))
        ++p;
    std::size_t wordLength = static_cast<std::size_t>(p - word);
    *id = RWCString(word, wordLength > MsgIdLimit ? MsgIdLimit : wordLength);
    if (wordLength == 0)
        return;
    while (isWhite(*p))
        ++p;
    const char* rest = p;
    while (*p && *p != '\r' && *p != '\n')
        ++p;
    std::size_t restLength = static_cast<std::size_t>(p - rest);
    *description = RWCString(rest, restLength > MsgDescLimit ? MsgDescLimit : restLength);
}
