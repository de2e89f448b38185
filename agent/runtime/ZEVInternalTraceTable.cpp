/*
 * Keeps a thread's recent function entries and exits in a fixed ring, and mirrors the open calls
 * in a shadow stack of the same size. newTraceEntry writes every record into the ring, overwriting
 * the oldest once the ring wraps. Entries are pushed onto the stack and exits pop it, matched by
 * name. record and print read the ring oldest first, while printStackDump and
 * getSourceFileAndFunctionName read the stack from its top.
 */
#include "agent/runtime/ZEVInternalTraceTable.h"

#include "agent/runtime/ZEVTrace.h"

#include <cstring>

ZEV_TRACE_UNIT("ZEVCRECT");

namespace {
// Copies at most size - 1 characters and always terminates the copy; a null source gives an empty
// name. Example: with size 20, a 25-character file name keeps its first 19.
void copyCut(char* target, int size, const char* source) {
    if (!source) {
        target[0] = 0;
        return;
    }
    std::size_t length = strnlen(source, static_cast<std::size_t>(size - 1));
    std::memcpy(target, source, length);
    target[length] = 0;
}
}  // namespace

// The table's preallocated arrays start from this: empty names, an entry record and value 0.
ZEVInternalTraceEntry::ZEVInternalTraceEntry() : type(ZEVTraceEntry), value(0) {
    fileName[0] = 0;
    functionName[0] = 0;
}

ZEVInternalTraceEntry::ZEVInternalTraceEntry(const char* file, const char* function,
                                             _ZEVInternalTraceType entryType, unsigned long entryValue)
    : type(entryType), value(static_cast<unsigned>(entryValue)) {
    setName(file, function);
}

void ZEVInternalTraceEntry::setName(const char* file, const char* function) {
    copyCut(fileName, FileNameSize, file);
    copyCut(functionName, FunctionNameSize, function);
}

void ZEVInternalTraceEntry::print() const {
    TAV6_FUNCTION(zevTraceBlock_, "ZEVInternalTraceEntry::print", ZEV_PRIVATE);
    TAV6_Printf(&zevTraceBlock_, __LINE__, "Trace Entry: File: %s  Function: %s   Type: %s  Parm: 0X%8X ",
                fileName, functionName, type == ZEVTraceExit ? "Exit" : "Entry", value);
}

ZEVStackTraceEntry::ZEVStackTraceEntry(const char* file, const char* function, int entryDepth)
    : depth(entryDepth) {
    setName(file, function);
}

ZEVStackTraceEntry::ZEVStackTraceEntry(const ZEVInternalTraceEntry& entry, int entryDepth)
    : ZEVInternalTraceEntry(entry), depth(entryDepth) {}

// Only the names are compared, not type, value or depth, so an exit record matches the frame its
// entry pushed.
int ZEVStackTraceEntry::operator==(const ZEVInternalTraceEntry& other) const {
    return std::strcmp(fileName, other.getFileName()) == 0 &&
                   std::strcmp(functionName, other.getFunctionName()) == 0
               ? 1
               : 0;
}

void ZEVStackTraceEntry::print() const {
    TAV6_FUNCTION(zevTraceBlock_, "ZEVStackTraceEntry::print", ZEV_PRIVATE);
    TAV6_Printf(&zevTraceBlock_, __LINE__, "%3i %s %s", depth, fileName, functionName);
}

ZEVInternalTraceTable::ZEVInternalTraceTable(int size)
    : ringStart(nullptr), ringEnd(nullptr), writePosition(nullptr), wrapped(0), stackStart(nullptr),
      stackEnd(nullptr), stackTop(nullptr) {
    // A size of zero or less still builds one slot, so neither the ring nor the stack is ever
    // empty.
    if (size <= 0)
        size = 1;
    ringStart = new ZEVInternalTraceEntry[static_cast<std::size_t>(size)];
    ringEnd = ringStart + size;
    writePosition = ringStart;
    stackStart = new ZEVStackTraceEntry[static_cast<std::size_t>(size)];
    stackEnd = stackStart + size;
    stackTop = stackStart;
}

ZEVInternalTraceTable::~ZEVInternalTraceTable() {
    delete[] ringStart;
    delete[] stackStart;
}

void ZEVInternalTraceTable::newTraceEntry(const char* file, const char* function,
                                          _ZEVInternalTraceType type, unsigned long value) {
    ZEVInternalTraceEntry record(file, function, type, value);
    *writePosition = record;
    // Once the ring wraps, wrapped stays 1 and each new record overwrites the oldest.
    if (++writePosition == ringEnd) {
        wrapped = 1;
        writePosition = ringStart;
    }
    if (type == ZEVTraceEntry) {
        // An entry beyond the stack's capacity is recorded in the ring but not pushed; a pushed
        // entry's depth is its index on the stack.
        if (stackTop < stackEnd) {
            *stackTop = ZEVStackTraceEntry(record, static_cast<int>(stackTop - stackStart));
            ++stackTop;
        }
    } else if (type == ZEVTraceExit) {
        // Pops frames down to and including the nearest one with the same names, dropping any
        // inner frames whose exits were not recorded; with no match, the stack ends empty.
        while (stackTop > stackStart) {
            --stackTop;
            if (*stackTop == record)
                break;
        }
    }
}

int ZEVInternalTraceTable::recordCount() const {
    return wrapped ? static_cast<int>(ringEnd - ringStart) : static_cast<int>(writePosition - ringStart);
}

const ZEVInternalTraceEntry* ZEVInternalTraceTable::record(int index) const {
    if (index < 0 || index >= recordCount())
        return nullptr;
    // Once the ring has wrapped, the oldest record sits at writePosition. Example: with size 4
    // after 6 records, writePosition is slot 2, so record(0) is slot 2 and record(3) is slot (2 +
    // 3) % 4 = 1.
    const ZEVInternalTraceEntry* oldest = wrapped ? writePosition : ringStart;
    long offset = (oldest - ringStart) + index;
    long size = ringEnd - ringStart;
    return ringStart + (offset % size);
}

void ZEVInternalTraceTable::print() const {
    int count = recordCount();
    for (int i = 0; i < count; ++i)
        record(i)->print();
}

void ZEVInternalTraceTable::printStackDump() const {
    for (const ZEVStackTraceEntry* entry = stackTop; entry > stackStart;) {
        --entry;
        entry->print();
    }
}

int ZEVInternalTraceTable::getSourceFileAndFunctionName(RWCString& file, RWCString& function,
                                                        int level) const {
    if (level < 0 || level >= stackDepth())
        return 0;
    // Level 0 is the innermost frame; with depth 3, level 1 reads the second entry from the top. A
    // level out of range answers 0 and leaves both strings unchanged.
    const ZEVStackTraceEntry* entry = stackTop - 1 - level;
    file = entry->getFileName();
    function = entry->getFunctionName();
    return 1;
}
