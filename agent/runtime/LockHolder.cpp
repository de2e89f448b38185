/*
 * Holds the shared-hold record of a thread without a thread object, and counts two records equal
 * when they name one thread.
 */
#include "agent/runtime/LockHolder.h"

LockHolder::LockHolder(const pthread_t& id, int count, unsigned long printable)
    : SharedHold(count), threadId(id), printableId(printable) {}

LockHolder::~LockHolder() = default;

bool LockHolder::isEqual(const RWCollectable* other) const {
    if (!other || other->isA() != isA()) return false;
    return pthread_equal(threadId, static_cast<const LockHolder*>(other)->threadId) != 0;
}
