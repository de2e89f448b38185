/*
 * Maps each return code to its fixed text, drawn from the same ZEVReturnCode.def list that the
 * enumeration is built from, so text i belongs to code i.
 */
#include "agent/runtime/ZEVReturnCode.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCRTCD");

namespace {
const char* const Descriptions[] = {
#define ZEV_RC(number, name, text) text,
#include "agent/runtime/ZEVReturnCode.def"
#undef ZEV_RC
};
const unsigned NumMessages = sizeof(Descriptions) / sizeof(Descriptions[0]);
static_assert(sizeof(Descriptions) / sizeof(Descriptions[0]) == 172, "one text per code 0..171");
}  // namespace

const char* ZEVReturnCode::getDescription(unsigned value) {
    ZEV_ENTRY("ZEVReturnCode::getDescription", ZEV_PRIVATE);
    // Any value from NumMessages (172) upward answers "Unknown" instead of reading past the table.
    const char* text = value < NumMessages ? Descriptions[value] : "Unknown";
    if (ZEV_TRACE_ON(TAV6_ENTRY_EXIT))
        ZEV_TRACE_ALWAYS("Description of %u: %s", value, text);
    return text;
}
