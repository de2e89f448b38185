/*
 * Stores an argument's title and value as two strings. The value is built from a pointer and a
 * length, so zero bytes inside it are kept. Copies duplicate both strings. print hands the value
 * to ZEVSnapHexLines with the title as the heading and writes each line it produces to the trace.
 */
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"

#include "agent/runtime/ZEVPortable.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("QOBCCMCT");

ZEVComponentTraceEntryArgument::ZEVComponentTraceEntryArgument(const char* titleText,
                                                               const void* valueBytes,
                                                               int length)
    : title(titleText ? titleText : ""),
      value(valueBytes && length > 0 ? static_cast<const char*>(valueBytes) : "",
            valueBytes && length > 0 ? static_cast<std::size_t>(length) : 0) {
    ZEV_ENTRY("ZEVComponentTraceEntryArgument::Constructor", ZEV_MINOR);
}

ZEVComponentTraceEntryArgument::ZEVComponentTraceEntryArgument(
    const ZEVComponentTraceEntryArgument& other)
    : ZEVCollectable(other), title(other.title), value(other.value) {
    ZEV_ENTRY("ZEVComponentTraceEntryArgument::CopyConstructor", ZEV_MINOR);
}

ZEVComponentTraceEntryArgument& ZEVComponentTraceEntryArgument::operator=(
    const ZEVComponentTraceEntryArgument& other) {
    ZEV_ENTRY("ZEVComponentTraceEntryArgument::operator=", ZEV_MINOR);
    if (this != &other) {
        title = other.title;
        value = other.value;
    }
    return *this;
}

ZEVComponentTraceEntryArgument::~ZEVComponentTraceEntryArgument() = default;

RWCollectable* ZEVComponentTraceEntryArgument::copy() const {
    return new ZEVComponentTraceEntryArgument(*this);
}

void ZEVComponentTraceEntryArgument::truncateValue(std::size_t length) {
    // Only ever shortens: a length at or above the current size leaves the value unchanged.
    // newArgument passes the remaining room here.
    if (value.length() > length) value.resize(length);
}

void ZEVComponentTraceEntryArgument::print() const {
    ZEV_ENTRY("ZEVComponentTraceEntryArgument::print", ZEV_MINOR);
    // The dump goes line by line through a constant format: the value's bytes and the title
    // are data and never reach a format string.
    ZEVSnapHexLines(reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.length()), title.data(),
                    [&](const char* text, std::size_t length) {
                        // "%.*s" with an explicit length prints exactly the line's bytes and needs
                        // no terminator.
                        TAV6_Printf(&zevTraceBlock_, __LINE__, "%.*s",
                                    static_cast<int>(length), text);
                    });
}
