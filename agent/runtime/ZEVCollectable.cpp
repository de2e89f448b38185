/*
 * Gives ZEVCollectable its collection-library plumbing: allocation through the memory manager, new
 * instances and copies of its own class, and a factory entry under atom 0 and the name
 * "ZEVCollectable". The registration object is a namespace-scope constant. It therefore adds the
 * creator during static initialisation and removes the atom entry and the name entry at static
 * destruction.
 */
#include "agent/runtime/ZEVCollectable.h"

#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/rw/RWFactory.h"

const RWClassID ZEVCollectable::myAtom = 0;

void* ZEVCollectable::operator new(std::size_t size) noexcept {
    return ZEVMemoryManager::operator new(size);
}

void ZEVCollectable::operator delete(void* block, std::size_t size) noexcept {
    ZEVMemoryManager::operator delete(block, size);
}

RWCollectable* ZEVCollectable::newSpecies() const { return new ZEVCollectable; }

RWCollectable* ZEVCollectable::copy() const { return new ZEVCollectable(*this); }

RWCollectable* rwCreateZEVCollectable() { return new ZEVCollectable; }

namespace {
// Registers the creator with the collection library's factory for the life of the program.
struct RWInitCtorZEVCollectable {
    RWInitCtorZEVCollectable() { rwAddToFactory(rwCreateZEVCollectable, ZEVCollectable::myAtom, "ZEVCollectable"); }
    ~RWInitCtorZEVCollectable() {
        rwRemoveFromFactory(ZEVCollectable::myAtom);
        rwRemoveFromFactory("ZEVCollectable");
    }
};
const RWInitCtorZEVCollectable registerZEVCollectable;
}  // namespace
