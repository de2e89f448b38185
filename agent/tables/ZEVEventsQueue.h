// The open entries of one thread of a trace file: a ZEVQueue whose elements are a
// trace-records row as read and the full time of the record (Java milliseconds), so an
// exit's elapsed time is the difference of full times, not of the six-digit time column.
// Two rows match when their class_name, method, thread and level are equal.
#pragma once

#include "agent/tables/ZEVQueue.h"

struct zev_zevapptr_data_t;

class ZEVEventsQueue : public ZEVQueue {
public:
    explicit ZEVEventsQueue(const int capacity);

    // Queues a copy of the row with its full time (dropped when the list is full).
    void addEntry(const zev_zevapptr_data_t& row, long long time);
    // Takes out the oldest entry matching the row; false when none does.
    bool pullEntry(const zev_zevapptr_data_t& row, long long& time);

    // 0 exactly when class_name, method, thread and level are equal.
    static int cmpEvent(const zev_zevapptr_data_t* key, const zev_zevapptr_data_t* element);
    // Traces "<class> <method> entered at level <n> thread <name>." (exited for an exit).
    static void printEvent(const zev_zevapptr_data_t* row);
};
