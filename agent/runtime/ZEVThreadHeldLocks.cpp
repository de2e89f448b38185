// The lock half of ZEVThread: the tables of the locks a thread holds, and the hooks through
// which ZEVLock reports every grant, end of a hold and wait of the thread.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCTHED");

using Table = ZEVThread::HeldLockPlaceholderTable;

Table::HeldLockPlaceholderTable(_Mode tableMode)
    : size(Size), freeCount(Size), entryCount(0), lastIndex(-1), highIndex(-1), mode(tableMode) {
    ZEV_ENTRY("ZEVThread::HeldLockPlaceholderTable::HeldLockPlaceholderTable", ZEV_PRIVATE);
}

int Table::addNewEntry(const ZEVLock* lock, const void* token) {
    if (freeCount <= 0) {
        ZEVException overflow(ZEVReturnCode::TooManyLocks, 0, 0, ZEVException::MessageOnly,
                              ZEVException::Error, ZEVException::Display);
        ZEVAgentEnvironment::raiseException(overflow);
        // Nothing to raise it through: the hold is not recorded, and the caller undoes it.
        return 0;
    }
    for (int i = 0; i < size; ++i) {
        if (placeholders[i].isClear()) {
            placeholders[i] = HeldLockPlaceholder(lock, token);
            --freeCount;
            ++entryCount;
            lastIndex = i;
            if (i > highIndex) highIndex = i;
            return 1;
        }
    }
    return 0;
}

void Table::clearAt(int i) {
    placeholders[i].clear();
    ++freeCount;
    --entryCount;
    if (highIndex == i) --highIndex;
}

void Table::removeEntry(const ZEVLock* lock) {
    if (!lock) return;
    if (lastIndex >= 0 && placeholders[lastIndex] == lock) {
        clearAt(lastIndex);
        lastIndex = -1;
        return;
    }
    for (int i = 0; i <= highIndex; ++i) {
        if (placeholders[i] == lock) {
            clearAt(i);
            return;
        }
    }
}

int Table::find(const ZEVLock* lock) {
    if (!lock) return -1;
    if (lastIndex >= 0 && placeholders[lastIndex] == lock) return lastIndex;
    for (int i = 0; i <= highIndex; ++i) {
        if (placeholders[i] == lock) {
            lastIndex = i;
            return i;
        }
    }
    return -1;
}

const void* Table::getTokenFor(const ZEVLock* lock) {
    int i = find(lock);
    return i >= 0 ? placeholders[i].getToken() : nullptr;
}

int Table::isLockOwned(const ZEVLock* lock) { return find(lock) >= 0 ? 1 : 0; }

const ZEVLock* Table::first() const {
    for (int i = 0; i <= highIndex; ++i)
        if (!placeholders[i].isClear()) return placeholders[i].getLock();
    return nullptr;
}

void Table::diagDump() const {
    ZEV_ENTRY("ZEVThread::HeldLockPlaceholderTable::diagDump", ZEV_PRIVATE);
    static const char ShareMessage[] = "   The following lock is held shared";
    static const char ExclMessage[] = "   The following lock is held exclusively";
    for (int i = 0; i <= highIndex; ++i) {
        if (placeholders[i].isClear()) continue;
        ZEV_TRACE_ALWAYS("%s", mode == Shared ? ShareMessage : ExclMessage);
        placeholders[i].getLock()->diagDump();
    }
}

const ZEVLock* Table::HeldLockPlaceholderIterator::next() {
    while (index <= table.highIndex) {
        const HeldLockPlaceholder& placeholder = table.placeholders[index++];
        if (!placeholder.isClear()) return placeholder.getLock();
    }
    return nullptr;
}

// ---- Lock hooks ----------------------------------------------------------------------------

int ZEVThread::waitForUnavailableLock(const ZEVLock& lock, int) {
    ZEV_ENTRY("ZEVThread::waitForUnavailableLock", ZEV_MINOR);
    awaitedLock.store(&lock, std::memory_order_relaxed);
    setState(WaitingForLock);
    ZEV_RETURN(1);
}

int ZEVThread::lockAcquired(ZEVLock& lock, int type, void* token) {
    setState(Running);
    awaitedLock.store(nullptr, std::memory_order_relaxed);
    if (!exclusiveTable) exclusiveTable = new HeldLockPlaceholderTable(Table::Exclusive);
    if (!sharedTable) sharedTable = new HeldLockPlaceholderTable(Table::Shared);
    if (type == ZEVShared) return sharedTable->addNewEntry(&lock, token);
    if (type == ZEVExclusive) return exclusiveTable->addNewEntry(&lock, nullptr);
    return 1;
}

void ZEVThread::lockWaitAbandoned(const ZEVLock&) {
    setState(Running);
    awaitedLock.store(nullptr, std::memory_order_relaxed);
}

void ZEVThread::lockFreed(ZEVLock& lock, int type) {
    if (type == ZEVShared && sharedTable) sharedTable->removeEntry(&lock);
    if (type == ZEVExclusive && exclusiveTable) exclusiveTable->removeEntry(&lock);
}

void* ZEVThread::getLockToken(ZEVLock& lock) const {
    return sharedTable ? const_cast<void*>(sharedTable->getTokenFor(&lock)) : nullptr;
}

void ZEVThread::callForEachLockHeld(void (*fn)(const ZEVLock*, const ZEVThread*, void*),
                                    void* user) const {
    ZEV_ENTRY("ZEVThread::callForEachLockHeld", ZEV_MINOR);
    if (exclusiveTable) {
        Table::HeldLockPlaceholderIterator it(*exclusiveTable);
        while (const ZEVLock* lock = it.next()) fn(lock, this, user);
    }
    if (sharedTable) {
        Table::HeldLockPlaceholderIterator it(*sharedTable);
        while (const ZEVLock* lock = it.next())
            if (!exclusiveTable || !exclusiveTable->isLockOwned(lock)) fn(lock, this, user);
    }
}

void ZEVThread::freeAllLocks() {
    ZEV_ENTRY("ZEVThread::freeAllLocks", ZEV_PUBLIC);
    // A lock reports the end of a hold to the thread object it finds for the caller. When
    // that is not this object (the environment is gone), the holds are ended whole and the
    // tables cleared here, so the loop always ends.
    const bool reported = static_cast<const ZEVThread*>(ZEVAgentEnvironment::getActiveThread()) == this;
    for (;;) {
        Table* table = nullptr;
        _LockRequestType type = ZEVExclusive;
        if (exclusiveTable && exclusiveTable->entries() > 0) {
            table = exclusiveTable;
        } else if (sharedTable && sharedTable->entries() > 0) {
            table = sharedTable;
            type = ZEVShared;
        } else {
            break;
        }
        ZEVLock* lock = const_cast<ZEVLock*>(table->first());
        if (!lock) break;
        if (reported) {
            lock->release(type);
        } else {
            lock->release(ZEVAllHolds);
            table->removeEntry(lock);
        }
    }
}

void ZEVThread::diagDumpLocks() const {
    // The tables change on their own thread under the lock mutex; a dump may come from
    // any thread.
    ZEVMutexHold hold(ZEVLock::pLockMutex.load(std::memory_order_acquire));
    if (getState() == WaitingForLock) {
        if (const ZEVLock* awaited = getAwaitedLock()) {
            TAV6_FUNCTION(tb, "ZEVThread::diagDump", ZEV_MINOR);
            TAV6_Printf(&tb, __LINE__, "   Dump of lock waiting for follows");
            awaited->diagDump();
        }
    }
    if (exclusiveTable && sharedTable &&
        (exclusiveTable->entries() > 0 || sharedTable->entries() > 0)) {
        TAV6_FUNCTION(tb, "ZEVThread::diagDump", ZEV_MINOR);
        TAV6_Printf(&tb, __LINE__, "   Dump of locks held follows");
        exclusiveTable->diagDump();
        sharedTable->diagDump();
    }
}
