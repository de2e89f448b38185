/*
 * Keeps a trace thread's open entries in a ZEVQueue of OpenEntry-sized elements, each pairing a
 * copied trace-records row with its full time. addEntry fills an OpenEntry on the stack and hands
 * it to add. pullEntry searches with a bare row, which works because the row is OpenEntry's first
 * member, so the comparer finds each element's row at the element's start. cmpEvent matches rows,
 * and printEvent serves as the queue's print hook.
 */
#include "agent/tables/ZEVEventsQueue.h"

#include "agent/runtime/ZEVTrace.h"
#include "agent/tables/ZEVAPPTRTable.h"

#include <cstring>
#include <string>

ZEV_TRACE_UNIT("ZEVCQUEU");

namespace {
struct OpenEntry {
    zev_zevapptr_data_t row;
    long long time;
};

int compareEntries(const void* key, const void* element) {
    return ZEVEventsQueue::cmpEvent(static_cast<const zev_zevapptr_data_t*>(key),
                                    static_cast<const zev_zevapptr_data_t*>(element));
}

void printEntry(const void* element) { ZEVEventsQueue::printEvent(static_cast<const zev_zevapptr_data_t*>(element)); }

// Stops at the first NUL or at the width, whichever comes first, then drops trailing blanks, so an
// unterminated full-width field still prints. For example, "ab  " gives "ab".
std::string shown(const char* field, std::size_t width) {
    std::size_t length = strnlen(field, width);
    while (length > 0 && field[length - 1] == ' ') --length;
    return std::string(field, length);
}
}  // namespace

ZEVEventsQueue::ZEVEventsQueue(const int capacity) : ZEVQueue(capacity, sizeof(OpenEntry)) {
    setCompareElement(&compareEntries);
    setPrintElement(&printEntry);
}

void ZEVEventsQueue::addEntry(const zev_zevapptr_data_t& row, long long time) {
    OpenEntry entry;
    entry.row = row;
    entry.time = time;
    add(&entry);
}

bool ZEVEventsQueue::pullEntry(const zev_zevapptr_data_t& row, long long& time) {
    const OpenEntry* entry = static_cast<const OpenEntry*>(pull(&row));
    if (!entry) return false;
    time = entry->time;
    return true;
}

int ZEVEventsQueue::cmpEvent(const zev_zevapptr_data_t* key, const zev_zevapptr_data_t* element) {
    // The names compare as whole fixed-width buffers, bytes after a terminator included. Level is
    // compared by relation rather than by subtraction, so extreme levels cannot overflow.
    int result = std::memcmp(element->class_name, key->class_name, sizeof key->class_name);
    if (result == 0) result = std::memcmp(element->method, key->method, sizeof key->method);
    if (result == 0) result = std::memcmp(element->thread, key->thread, sizeof key->thread);
    if (result == 0) result = element->level < key->level ? -1 : element->level > key->level ? 1 : 0;
    return result;
}

void ZEVEventsQueue::printEvent(const zev_zevapptr_data_t* row) {
    ZEV_ENTRY("ZEVEventsQueue::printEvent", ZEV_PRIVATE);
    const std::string className = shown(row->class_name, sizeof row->class_name);
    const std::string method = shown(row->method, sizeof row->method);
    const std::string thread = shown(row->thread, sizeof row->thread);
    if (row->event == 1)
        ZEV_TRACE_ALWAYS("%s %s entered at level %ld thread %s.\n", className.c_str(), method.c_str(),
                         static_cast<long>(row->level), thread.c_str());
    else
        ZEV_TRACE_ALWAYS("%s %s exited at level %ld thread %s.\n", className.c_str(), method.c_str(),
                         static_cast<long>(row->level), thread.c_str());
}
