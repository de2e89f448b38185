// Base of the events that become pushed rows of the two event tables: log-file records
// and the agent's own product events. Both keep their texts as RWCString, hand them to a
// row column with the zero-filling copy below, and carry the same kind of time stamp.
//
// Ownership: an event is owned by whichever queue holds it; copy() makes an independent
// copy (the pending queue keeps copies). No locking of its own: the owner's lock guards it.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"

#include <ctime>

class ZEVEventSample : public ZEVCollectable {
public:
    ZEVEventSample() = default;
    ZEVEventSample(const ZEVEventSample&) = default;
    ZEVEventSample& operator=(const ZEVEventSample&) = default;
    ~ZEVEventSample() override = default;

    // Fills width bytes of the buffer with zeros, then copies the first min(width, length)
    // bytes of the value: a value of width bytes or more leaves no terminator, as the
    // event tables' columns expect. A null value or a width below 1 copies nothing.
    void copyString(const RWCString* value, char* buffer, const int width) const;

    // Years since 1900, month (1 to 12), day, hour, minute and second of the broken-down
    // time, then the milliseconds: "%03d%02d%02d%02d%02d%02d%03d". For 2000 to 2099 this
    // is the framework's 16-character stamp.
    static RWCString formatTimeStamp(const std::tm* time, int milliseconds);
};
