// Base of every data object of the agent: a collectable that lives in the collection
// classes and is allocated through the memory manager.
#pragma once

#include "platform/rw/RWCollectable.h"

#include <cstddef>

class ZEVCollectable : public RWCollectable {
public:
    ZEVCollectable() = default;
    ZEVCollectable(const ZEVCollectable& other) = default;
    ZEVCollectable& operator=(const ZEVCollectable& other) = default;
    ~ZEVCollectable() override = default;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override { return myAtom; }
    static RWClassID classIsA() { return myAtom; }

    static const RWClassID myAtom;
};

// The creator the collection library's factory holds for "ZEVCollectable".
RWCollectable* rwCreateZEVCollectable();
