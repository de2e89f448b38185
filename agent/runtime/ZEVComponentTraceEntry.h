// One record of a component trace: when it was built, on which thread, what kind of call it
// records (getTraceEntryType, given by subclasses) and its named arguments.
//
// An entry keeps at most MaxDataBytes bytes of titles and values: a table request may add
// one argument per row, and the trace keeps 50 entries for the life of the process. An
// argument that does not fit whole keeps the bytes that fit; once the budget is spent,
// further arguments are dropped.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVTime.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWSlistCollectables.h"

#include <cstddef>
#include <pthread.h>

class ZEVComponentTraceEntryArgument;

class ZEVComponentTraceEntry : public ZEVCollectable {
public:
    static constexpr std::size_t MaxDataBytes = 65536;

    // Time now, no arguments, the calling thread.
    ZEVComponentTraceEntry();
    // An independent entry with copies of every argument.
    ZEVComponentTraceEntry(const ZEVComponentTraceEntry& other);
    // Copies the time and the thread and appends copies of the source's arguments.
    ZEVComponentTraceEntry& operator=(const ZEVComponentTraceEntry& other);
    ~ZEVComponentTraceEntry() override;

    RWClassID isA() const override { return 0x7FEA; }
    RWCollectable* copy() const override;

    virtual RWCString getTimeString() const;
    virtual RWCString getThreadIdString() const;
    virtual RWCString getTraceEntryType() const;
    // One line "<time> <type> Thread <id>", then each argument's dump.
    virtual void print() const;
    virtual void newArgument(const char* title, const void* value, int length);
    // The entry takes ownership (and deletes an argument it cannot keep).
    virtual void newArgument(ZEVComponentTraceEntryArgument* argument);
    virtual const pthread_t* getThreadId() const { return &threadId; }

    const RWSlistCollectables& getArguments() const { return arguments; }
    std::size_t getDataBytes() const { return dataBytes; }

private:
    ZEVTime time;
    RWSlistCollectables arguments;
    pthread_t threadId;
    // The number trace lines show for that thread (its kernel thread id).
    unsigned long printableId;
    std::size_t dataBytes;
};
