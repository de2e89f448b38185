#ifndef ZEV_PLATFORM_RW_RWDEFS_H
#define ZEV_PLATFORM_RW_RWDEFS_H

// Basic types and constants shared by the collection-class stand-in.

#include <cstddef>

// Class identifier answered by RWCollectable::isA(). Values of 0x8000 and
// above belong to the library's own classes; the agent numbers its classes
// below 0x8000.
typedef unsigned short RWClassID;

// "No position": returned by searches that find nothing.
const std::size_t RW_NPOS = ~static_cast<std::size_t>(0);

// Class identifiers of the library's own classes.
enum : RWClassID {
    RW_ID_COLLECTABLE = 0x8000,
    RW_ID_COLLECTABLESTRING = 0x8001,
    RW_ID_COLLECTION = 0x8002,
    RW_ID_SLISTCOLLECTABLES = 0x8003,
    RW_ID_SLISTCOLLECTABLESQUEUE = 0x8004,
    RW_ID_DLISTCOLLECTABLES = 0x8005,
    RW_ID_ORDERED = 0x8006,
    RW_ID_HASHTABLE = 0x8007,
    RW_ID_BINARYTREE = 0x8008
};

#endif
