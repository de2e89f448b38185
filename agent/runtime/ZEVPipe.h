// One operating-system pipe: write a whole string into it, or read everything that arrives
// until the writer has closed its end. A descriptor of 0 means that end is not open.
// Both ends are close-on-exec and never take descriptors 0 to 2, so a child that moves an
// end onto its standard output or error never loses it.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/rw/RWCString.h"

class ZEVPipe : public ZEVMemoryManager {
public:
    ZEVPipe();
    ~ZEVPipe() override;
    ZEVPipe(const ZEVPipe&) = delete;
    ZEVPipe& operator=(const ZEVPipe&) = delete;

    // Appends everything read until end of file; 44 after a read error (what was read stays).
    unsigned Read(RWCString* text);
    // Writes all the string's bytes; 44 when the write fails, also when nobody reads (the
    // process is not stopped by the broken pipe).
    unsigned Write(const RWCString* text);
    unsigned closeReadEnd();
    unsigned closeWriteEnd();
    // The read end, which the caller now owns (0 when it was not open); the pipe forgets it.
    int releaseReadEnd();
    // Closes *end when it is open and sets it to 0; 44 when the close failed.
    unsigned destroy(int* end);

    int getWriteEnd() const { return writeEnd; }
    int getReadEnd() const { return readEnd; }

    // Logs message 30 for a failing system call: its name and the text of the error number.
    static void logSystemCallFailure(const char* file, const char* function, int line,
                                     const char* call, int errorNumber);

private:
    int writeEnd;
    int readEnd;
};
