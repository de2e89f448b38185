/*
 * Implements the bounded block list. Live element pointers run from slots to end; the slots past
 * end keep blocks from earlier removes so later adds reuse them, and emptyElement answers a remove
 * on an empty list.
 */
#include "agent/tables/ZEVQueue.h"

#include "agent/runtime/ZEVMemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {
// Zero-fills the block, so a newly used slot and the empty element read as all zero bytes.
void* newBlock(unsigned width) {
    void* block = ZEVMemoryManager::operator new(width);
    if (block) std::memset(block, 0, width);
    return block;
}
void freeBlock(void* block, unsigned width) {
    if (block) ZEVMemoryManager::operator delete(block, width);
}
}  // namespace

// A capacity of 0 or less still gets a one-entry slot array, so end points at real storage, but
// capacity 0 makes every add drop its element.
ZEVQueue::ZEVQueue(const int capacity_, const unsigned width)
    : emptyElement(newBlock(width)),
      slots(new void*[capacity_ > 0 ? capacity_ : 1]()),
      end(slots),
      capacity(capacity_ > 0 ? capacity_ : 0),
      elementWidth(width) {}

ZEVQueue::~ZEVQueue() {
    initialize();
    freeBlock(emptyElement, elementWidth);
    delete[] slots;
}

void ZEVQueue::initialize() {
    for (int i = 0; i < capacity; ++i) {
        freeBlock(slots[i], elementWidth);
        slots[i] = nullptr;
    }
    end = slots;
}

void ZEVQueue::add(const void* element) {
    if (full()) return;
    // A slot at end holds either null or a block left by an earlier remove or pull. Only a null
    // slot gets a new block, and a failed allocation leaves the slot null.
    if (!*end && !(*end = newBlock(elementWidth))) return;
    std::memcpy(*end, element, elementWidth);
    ++end;
}

void* ZEVQueue::takeOut(int place) {
    void* taken = slots[place];
    // Shifts the later pointers down by one. For place 1 of [a,b,c] the list becomes [a,c], and
    // b's block moves to the freed slot just past the new end.
    std::move(slots + place + 1, end, slots + place);
    --end;
    *end = taken;
    return taken;
}

void* ZEVQueue::remove() {
    if (empty()) return emptyElement;
    return takeOut(0);
}

void* ZEVQueue::pull(const void* key) {
    if (!compareElement) return nullptr;
    for (int i = 0; i < size(); ++i)
        if (compareElement(key, slots[i]) == 0) return takeOut(i);
    return nullptr;
}

void* ZEVQueue::search(const void* key) const {
    if (!compareElement) return nullptr;
    for (void** slot = slots; slot != end; ++slot)
        if (compareElement(key, *slot) == 0) return *slot;
    return nullptr;
}

void ZEVQueue::sort() {
    if (!compareElement) return;
    // A stable sort: elements that compare equal keep their order.
    CompareElement compare = compareElement;
    std::stable_sort(slots, end, [compare](const void* a, const void* b) { return compare(a, b) < 0; });
}

void ZEVQueue::print() const {
    if (!printElement) return;
    for (void** slot = slots; slot != end; ++slot) printElement(*slot);
}
