/*
 * Gives the base defaults by identity: isEqual holds only for the same object, compareTo orders by
 * address, and hash xors the address with itself shifted right 32 bits.
 */
#include "platform/rw/RWCollectable.h"

#include <cstdint>

RWCollectable::~RWCollectable() = default;

RWCollectable* RWCollectable::newSpecies() const {
    return new RWCollectable();
}

RWCollectable* RWCollectable::copy() const {
    return new RWCollectable(*this);
}

RWClassID RWCollectable::isA() const {
    return RW_ID_COLLECTABLE;
}

int RWCollectable::compareTo(const RWCollectable* other) const {
    auto a = reinterpret_cast<std::uintptr_t>(this);
    auto b = reinterpret_cast<std::uintptr_t>(other);
    return a == b ? 0 : (a < b ? -1 : 1);
}

unsigned RWCollectable::hash() const {
    auto a = reinterpret_cast<std::uintptr_t>(this);
    return static_cast<unsigned>(a ^ (a >> 32));
}

bool RWCollectable::isEqual(const RWCollectable* other) const {
    return this == other;
}
