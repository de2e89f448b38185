/*
 * Passes each handle release to one optional, atomically swappable hook; with no hook installed, a
 * release does nothing.
 */
#include "platform/services/NIB6.h"

#include <atomic>

namespace {
std::atomic<NIB6_DropHook> dropHook{nullptr};
}

int NIB6_Drop(unsigned long long handle) {
    NIB6_DropHook hook = dropHook.load(std::memory_order_acquire);
    if (hook) hook(handle);
    // Answers 0 whether or not a hook ran.
    return 0;
}

NIB6_DropHook NIB6_SetDropHook(NIB6_DropHook hook) {
    return dropHook.exchange(hook, std::memory_order_acq_rel);
}
