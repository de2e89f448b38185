// One named argument of a component-trace entry: a title and the exact bytes of a value,
// which may hold any byte values.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"

class ZEVComponentTraceEntryArgument : public ZEVCollectable {
public:
    ZEVComponentTraceEntryArgument(const char* title, const void* value, int length);
    ZEVComponentTraceEntryArgument(const ZEVComponentTraceEntryArgument& other);
    ZEVComponentTraceEntryArgument& operator=(const ZEVComponentTraceEntryArgument& other);
    ~ZEVComponentTraceEntryArgument() override;

    RWClassID isA() const override { return 0x7FE9; }
    RWCollectable* copy() const override;

    // Hex dump of the value's bytes into the trace, under the title.
    virtual void print() const;
    virtual const RWCString* getTitle() const { return &title; }
    virtual const RWCString* getValue() const { return &value; }

    // Keeps only the first `length` bytes of the value (an entry's size budget).
    void truncateValue(std::size_t length);

private:
    RWCString title;
    RWCString value;
};
