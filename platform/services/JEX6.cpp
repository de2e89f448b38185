/*
 * Implements the per-thread anchor and the out-of-line steps of frame handling: dropping a record
 * that is not on top, raising, and recording foreign exceptions. Each step traces through TAV6.
 */
#include "platform/services/JEX6.h"

#include <cstdlib>

#include "platform/services/TAV6.h"

TAV6_UNIT("ZEVPLATF")

namespace {
// Each thread starts with no frame record and raised code 0.
thread_local JEX6_Anchor threadAnchor = {nullptr, 0};
}

JEX6_Anchor* JEX6_Thread() { return &threadAnchor; }

void JEX6__DropFrame(JEX6_Anchor* anchor, JEX6_Frame* record, const char* file, int line) {
    TAV6_FUNCTION(tb, "JEX6__DropFrame", 0x1000);
    if (!anchor || !record) return;
    // Walks from the top down; when record is not found, the chain is left unchanged.
    for (JEX6_Frame* f = anchor->top; f; f = f->link) {
        if (f == record) {
            // Records above it belong to functions that have left without unlinking.
            anchor->top = record->link;
            if (TAV6_Flags(&tb) & TAV6_ERROR) {
                TAV6_Printf(&tb, __LINE__, "Frame record %p dropped out of order at %s:%d",
                            static_cast<void*>(record), file ? file : "?", line);
            }
            return;
        }
    }
}

void JEX6__Raise(JEX6_Anchor* anchor, unsigned long code) {
    TAV6_FUNCTION(tb, "JEX6__Raise", 0x1000);
    if (!anchor) anchor = JEX6_Thread();
    // The code is stored before the check, so it is set even on the abort path.
    anchor->raisedCode = code;
    if (!anchor->top) {
        // Nothing can resume: the raise would run off the thread.
        TAV6_Printf(&tb, __LINE__, "Raise of code %lu on a thread without a frame record", code);
        std::abort();
    }
    throw JEX6_Raised{code};
}

unsigned long JEX6__ForeignFault(JEX6_Anchor* anchor, unsigned long code, const char* what) {
    TAV6_FUNCTION(tb, "JEX6__ForeignFault", 0x1000);
    if (!anchor) anchor = JEX6_Thread();
    anchor->raisedCode = code;
    if (TAV6_Flags(&tb) & TAV6_ERROR) {
        TAV6_Printf(&tb, __LINE__, "Program fault 0x%lX: C++ exception %s", code,
                    what ? what : "of unknown type");
    }
    // Returned so JEX6_Protect can assign it in one step.
    return code;
}
