/*
 * Builds trace entries stamped with the creating thread and the time. dataBytes keeps a running
 * count of title and value bytes, so both newArgument forms stop an entry from growing past
 * MaxDataBytes. Copying goes through operator=, which appends a duplicate of each argument through
 * the owning newArgument, so a copy passes the same budget check. The destructor deletes the
 * arguments the entry owns.
 */
#include "agent/runtime/ZEVComponentTraceEntry.h"

#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <cstdio>

ZEV_TRACE_UNIT("QOBCCMCT");

ZEVComponentTraceEntry::ZEVComponentTraceEntry()
    : time(), threadId(pthread_self()), printableId(ZEVThread::callerPrintableId()), dataBytes(0) {
    ZEV_ENTRY("ZEVComponentTraceEntry::Constructor", ZEV_MINOR);
}

ZEVComponentTraceEntry::ZEVComponentTraceEntry(const ZEVComponentTraceEntry& other)
    : ZEVCollectable(other),
      time(),
      threadId(pthread_self()),
      printableId(ZEVThread::callerPrintableId()),
      dataBytes(0) {
    // The members are first set as for a new entry, with no arguments and dataBytes 0. operator=
    // then appends to an empty list, and the copy's dataBytes counts only what it kept.
    ZEV_ENTRY("ZEVComponentTraceEntry::CopyConstructor", ZEV_MINOR);
    *this = other;
}

ZEVComponentTraceEntry& ZEVComponentTraceEntry::operator=(const ZEVComponentTraceEntry& other) {
    ZEV_ENTRY("ZEVComponentTraceEntry::operator=", ZEV_MINOR);
    if (this == &other) return *this;
    time = other.time;
    threadId = other.threadId;
    printableId = other.printableId;
    // This appends rather than replaces. An entry that already has arguments keeps them, adds the
    // source's, and counts both against its budget. The source's dataBytes is not copied.
    RWSlistCollectablesIterator it(const_cast<RWSlistCollectables&>(other.arguments));
    while (RWCollectable* item = it()) {
        const auto* argument = static_cast<const ZEVComponentTraceEntryArgument*>(item);
        auto* duplicate = new ZEVComponentTraceEntryArgument(*argument);
        if (duplicate) newArgument(duplicate);
    }
    return *this;
}

ZEVComponentTraceEntry::~ZEVComponentTraceEntry() {
    ZEV_ENTRY("ZEVComponentTraceEntry::Destructor", ZEV_MINOR);
    arguments.clearAndDestroy();
}

RWCollectable* ZEVComponentTraceEntry::copy() const { return new ZEVComponentTraceEntry(*this); }

void ZEVComponentTraceEntry::newArgument(const char* title, const void* value, int length) {
    ZEV_ENTRY("ZEVComponentTraceEntry::newArgument", ZEV_MINOR);
    std::size_t titleBytes = title ? std::char_traits<char>::length(title) : 0;
    // A title that alone would fill or pass the remaining budget drops the argument. For example,
    // dataBytes 65530 plus a 6-byte title reaches 65536, so nothing is added.
    if (dataBytes + titleBytes >= MaxDataBytes) return;
    // For example, dataBytes 65500 and a 6-byte title leave room 30, so a length of 100 is kept as
    // 30. dataBytes then reaches exactly 65536, and every later argument is refused.
    std::size_t room = MaxDataBytes - dataBytes - titleBytes;
    int kept = length;
    // A negative length keeps no value bytes.
    if (kept < 0) kept = 0;
    if (static_cast<std::size_t>(kept) > room) kept = static_cast<int>(room);
    auto* argument = new ZEVComponentTraceEntryArgument(title, value, kept);
    if (!argument) return;
    // Counted by the trimmed length, so the total never passes MaxDataBytes.
    dataBytes += titleBytes + static_cast<std::size_t>(kept);
    arguments.append(argument);
}

void ZEVComponentTraceEntry::newArgument(ZEVComponentTraceEntryArgument* argument) {
    ZEV_ENTRY("ZEVComponentTraceEntry::newArgument", ZEV_MINOR);
    if (!argument) return;
    // Same budget rule as the other form, but the argument already exists. A title that does not
    // fit causes the argument to be deleted, because the caller handed over ownership.
    std::size_t titleBytes = argument->getTitle()->length();
    if (dataBytes + titleBytes >= MaxDataBytes) {
        delete argument;
        return;
    }
    std::size_t room = MaxDataBytes - dataBytes - titleBytes;
    argument->truncateValue(room);
    // Counts the value's length after truncation, which may be less than room.
    dataBytes += titleBytes + argument->getValue()->length();
    arguments.append(argument);
}

RWCString ZEVComponentTraceEntry::getTimeString() const {
    ZEV_ENTRY("ZEVComponentTraceEntry::getTimeString", ZEV_MINOR);
    return time.asString();
}

RWCString ZEVComponentTraceEntry::getThreadIdString() const {
    ZEV_ENTRY("ZEVComponentTraceEntry::getThreadIdString", ZEV_MINOR);
    char text[32];
    // 32 bytes hold any unsigned long in decimal.
    std::snprintf(text, sizeof text, "%lu", printableId);
    return RWCString(text);
}

RWCString ZEVComponentTraceEntry::getTraceEntryType() const {
    ZEV_ENTRY("ZEVComponentTraceEntry::getTraceEntryType", ZEV_MINOR);
    return RWCString();
}

void ZEVComponentTraceEntry::print() const {
    ZEV_ENTRY("ZEVComponentTraceEntry::print", ZEV_MINOR);
    RWCString line = getTimeString();
    line += " ";
    line += getTraceEntryType();
    line += " Thread ";
    line += getThreadIdString();
    ZEV_TRACE_ALWAYS("%s", line.data());
    RWSlistCollectablesIterator it(const_cast<RWSlistCollectables&>(arguments));
    while (RWCollectable* item = it()) static_cast<const ZEVComponentTraceEntryArgument*>(item)->print();
}
