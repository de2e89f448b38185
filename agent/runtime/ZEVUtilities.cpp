/*
 * Traced helper functions: a sleep, an empty host name, a hex dump into a string or the trace, and
 * the text of a system error number. Each opens a trace entry of its own class and hands the real
 * work to a platform or portable routine.
 */
#include "agent/runtime/ZEVUtilities.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCString.h"
#include "platform/services/MOK6.h"

#include <cerrno>
#include <string>

ZEV_TRACE_UNIT("ZEVCUTIL");

void ZEVSleep(int seconds) {
    ZEV_ENTRY("ZEVSleep", ZEV_PUBLIC);
    MOK6_Sleep(seconds);
}

void NT_GetName(char* buffer, const int) {
    ZEV_ENTRY("NT_GetName", ZEV_PRIVATE);
    if (buffer)
        buffer[0] = 0;
}

int SnapHex(const unsigned char* data, int length, const char* title, RWCString* output) {
    ZEV_ENTRY("SnapHex", ZEV_PRIVATE);
    // The output is cleared first so that it holds only this dump, because each line is appended
    // to it.
    if (output)
        *output = RWCString();
    ZEVSnapHexLines(data, length, title, [&](const char* line, std::size_t count) {
        if (output) {
            output->append(line, count);
        } else {
            // The line is data: it goes out through "%s", never as a format. Its doubled
            // percent signs stay doubled, as in the string form.
            std::string text(line, count);
            ZEV_TRACE_ALWAYS("%s", text.c_str());
        }
    });
    return 0;
}


const char* ZEVGetLastError(RWCString* output, int errorNumber) {
    ZEV_ENTRY("ZEVGetLastError", ZEV_PUBLIC);
    // An errorNumber of 0 reads errno at this point and uses that value.
    int number = errorNumber != 0 ? errorNumber : errno;
    std::string text = ZEVGetLastErrorText(number);
    // With no output the text is still built, but only the empty literal comes back.
    if (!output)
        return "";
    *output = RWCString(text.c_str());
    ZEV_TRACE_DETAIL("%s", output->data());
    // The pointer belongs to *output and stays valid only while that string is unchanged.
    return output->data();
}
