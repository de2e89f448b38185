#ifndef ZEV_PLATFORM_RW_RWCOLLECTABLE_H
#define ZEV_PLATFORM_RW_RWCOLLECTABLE_H

// RWCollectable: the base of every object kept in the collections.
//
// Collections hold RWCollectable pointers and never own them, except that
// clearAndDestroy and removeAndDestroy delete elements. Searching uses
// isEqual (and hash in hash tables); sorting uses compareTo.

#include "platform/rw/RWDefs.h"

class RWvistream; // streaming is never used by the agent: declared only
class RWFile;

class RWCollectable {
public:
    RWCollectable() = default;
    RWCollectable(const RWCollectable&) = default;
    RWCollectable& operator=(const RWCollectable&) = default;
    virtual ~RWCollectable();

    // A new default object of the same class; the caller owns it.
    virtual RWCollectable* newSpecies() const;
    // A new copy of this object; the caller owns it.
    virtual RWCollectable* copy() const;
    // The class identifier.
    virtual RWClassID isA() const;
    // <0, 0, >0 ordering; the base orders by address.
    virtual int compareTo(const RWCollectable* other) const;
    // The base hashes the address.
    virtual unsigned hash() const;
    // The base compares identity.
    virtual bool isEqual(const RWCollectable* other) const;

    static RWClassID classIsA() { return RW_ID_COLLECTABLE; }
};

#endif
