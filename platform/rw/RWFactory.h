#ifndef ZEV_PLATFORM_RW_RWFACTORY_H
#define ZEV_PLATFORM_RW_RWFACTORY_H

// The collectable factory: a process-wide table of creator functions,
// found by class identifier or by class name. Registration may happen
// during static initialisation and removal during static destruction;
// all functions are safe from any thread.

#include "platform/rw/RWCollectable.h"

typedef RWCollectable* (*RWuserCreator)();

// Registers (or replaces) the creator of a class under its id and name.
void rwAddToFactory(RWuserCreator creator, RWClassID id, const char* name);
// Removes the registration of the class with this id / name (both keys).
void rwRemoveFromFactory(RWClassID id);
void rwRemoveFromFactory(const char* name);
// A new object of the registered class; null when none is registered.
RWCollectable* rwCreateFromFactory(RWClassID id);
RWCollectable* rwCreateFromFactory(const char* name);
// A literal id (such as 0) would otherwise be ambiguous with the name forms.
inline void rwRemoveFromFactory(int id) {
    rwRemoveFromFactory(static_cast<RWClassID>(id));
}
inline RWCollectable* rwCreateFromFactory(int id) {
    return rwCreateFromFactory(static_cast<RWClassID>(id));
}

#endif
