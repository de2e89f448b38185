// The lock half of ZEVThread: the tables of the locks a thread holds, and the hooks through
// which ZEVLock reports every grant, end of a hold and wait of the thread.
#include "agent/runtime/LockHolder.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCTHED");

using Table = ZEVThread::HeldLockPlaceholderTable;

namespace {
// Another thread may read a table as it stands: relaxed loads.
int get(const std::atomic<int>& field) {
    return field.load(std::memory_order_relaxed);
}
}  // namespace

Table::HeldLockPlaceholderTable(_Mode tableMode)
    : entryCount(0), lastIndex(-1), highIndex(-1), mode(tableMode) {
    ZEV_ENTRY("ZEVThread::HeldLockPlaceholderTable::HeldLockPlaceholderTable", ZEV_PRIVATE);
}

int Table::refuseEntry() {
    ZEVException overflow(ZEVReturnCode::TooManyLocks, 0, 0, ZEVException::MessageOnly, ZEVException::Error,
                          ZEVException::Display);
    ZEVAgentEnvironment::raiseException(overflow);
    // Nothing to raise it through: the hold is not recorded, and the caller undoes it.
    return 0;
}

bool Table::peek(const ZEVLock* lock, std::uint32_t& grantNumber) const {
    const int high = get(highIndex);
    for (int i = 0; i <= high; ++i) {
        if (placeholders[i] == lock) {
            grantNumber = placeholders[i].getGrantNumber();
            return true;
        }
    }
    return false;
}

const ZEVLock* Table::first() const {
    const int high = get(highIndex);
    for (int i = 0; i <= high; ++i)
        if (!placeholders[i].isClear()) return placeholders[i].getLock();
    return nullptr;
}

void Table::diagDump(const ZEVThread& holder) const {
    ZEV_ENTRY("ZEVThread::HeldLockPlaceholderTable::diagDump", ZEV_PRIVATE);
    static const char ShareMessage[] = "   The following lock is held shared";
    static const char ExclMessage[] = "   The following lock is held exclusively";
    const bool follow = pthread_equal(*holder.getThreadId(), pthread_self()) != 0;
    const int high = get(highIndex);
    for (int i = 0; i <= high; ++i) {
        const ZEVLock* lock = placeholders[i].recordedLock();
        if (!lock) continue;
        ZEV_TRACE_ALWAYS("%s", mode == Shared ? ShareMessage : ExclMessage);
        if (follow)
            lock->diagDump();
        else
            ZEVLock::diagDumpRecorded(lock, placeholders[i].recordedName(),
                                      mode == Shared ? ZEVShared : ZEVExclusive, holder.printableId());
    }
}

const ZEVLock* Table::HeldLockPlaceholderIterator::next() {
    while (index <= get(table.highIndex)) {
        const ZEVLock* lock = table.placeholders[index++].getLock();
        if (lock) return lock;
    }
    return nullptr;
}

// ---- Lock hooks ----------------------------------------------------------------------------

int ZEVThread::waitForUnavailableLock(const ZEVLock& lock, int) {
    ZEV_ENTRY("ZEVThread::waitForUnavailableLock", ZEV_MINOR);
    awaitedName.store(lock.getName(), std::memory_order_relaxed);
    awaitedLock.store(&lock, std::memory_order_release);
    setState(WaitingForLock);
    ZEV_RETURN(1);
}

int ZEVThread::lockAcquired(ZEVLock& lock, int type, void* token) {
    return recordHold(lock, type, token ? static_cast<const SharedHold*>(token)->getGrantNumber() : 0);
}

void ZEVThread::createHeldLockTables() {
    exclusiveTable.store(new HeldLockPlaceholderTable(Table::Exclusive), std::memory_order_release);
    sharedTable.store(new HeldLockPlaceholderTable(Table::Shared), std::memory_order_release);
}

void ZEVThread::lockWaitAbandoned(const ZEVLock&) {
    setState(Running);
    awaitedLock.store(nullptr, std::memory_order_relaxed);
}

void ZEVThread::lockFreed(ZEVLock& lock, int type) {
    eraseHold(lock, type);
}

void* ZEVThread::getLockToken(ZEVLock& lock) const {
    return heldToken(lock);
}

bool ZEVThread::holdsShared(const ZEVLock& lock, std::uint32_t& grantNumber) const {
    Table* shared = sharedTable.load(std::memory_order_acquire);
    return shared && shared->peek(&lock, grantNumber);
}

void ZEVThread::callForEachLockHeld(void (*fn)(const ZEVLock*, const ZEVThread*, void*),
                                    void* user) const {
    ZEV_ENTRY("ZEVThread::callForEachLockHeld", ZEV_MINOR);
    Table* exclusive = exclusiveTable.load(std::memory_order_relaxed);
    Table* shared = sharedTable.load(std::memory_order_relaxed);
    if (exclusive) {
        Table::HeldLockPlaceholderIterator it(*exclusive);
        while (const ZEVLock* lock = it.next()) fn(lock, this, user);
    }
    if (shared) {
        Table::HeldLockPlaceholderIterator it(*shared);
        while (const ZEVLock* lock = it.next())
            if (!exclusive || !exclusive->isLockOwned(lock)) fn(lock, this, user);
    }
}

void ZEVThread::freeAllLocks() {
    ZEV_ENTRY("ZEVThread::freeAllLocks", ZEV_PUBLIC);
    // A lock reports the end of a hold to the thread object it finds for the caller. When
    // that is not this object (the environment is gone), the holds are ended whole and the
    // tables cleared here, so the loop always ends.
    const bool reported = static_cast<const ZEVThread*>(ZEVAgentEnvironment::getActiveThread()) == this;
    Table* exclusive = exclusiveTable.load(std::memory_order_relaxed);
    Table* shared = sharedTable.load(std::memory_order_relaxed);
    for (;;) {
        Table* table = nullptr;
        _LockRequestType type = ZEVExclusive;
        if (exclusive && exclusive->entries() > 0) {
            table = exclusive;
        } else if (shared && shared->entries() > 0) {
            table = shared;
            type = ZEVShared;
        } else {
            break;
        }
        ZEVLock* lock = const_cast<ZEVLock*>(table->first());
        if (!lock) break;
        if (reported) {
            lock->release(type);
        } else {
            lock->endHold(ZEVAllHolds, this);
            table->removeEntry(lock);
        }
    }
}

void ZEVThread::diagDumpLocks() const {
    // A thread marked waiting may be granted the lock, release it and leave the scope it
    // lived in while the dump reads (a raise out of a request can even leave the mark behind
    // the lock): the awaited lock is shown from the mark alone.
    if (getState() == WaitingForLock) {
        if (const ZEVLock* awaited = awaitedLock.load(std::memory_order_acquire)) {
            TAV6_FUNCTION(tb, "ZEVThread::diagDump", ZEV_MINOR);
            TAV6_Printf(&tb, __LINE__, "   Dump of lock waiting for follows");
            ZEVLock::diagDumpRecorded(awaited, awaitedName.load(std::memory_order_relaxed), -1, 0);
        }
    }
    Table* exclusive = exclusiveTable.load(std::memory_order_acquire);
    Table* shared = sharedTable.load(std::memory_order_acquire);
    if (exclusive && shared && (exclusive->entries() > 0 || shared->entries() > 0)) {
        TAV6_FUNCTION(tb, "ZEVThread::diagDump", ZEV_MINOR);
        TAV6_Printf(&tb, __LINE__, "   Dump of locks held follows");
        exclusive->diagDump(*this);
        shared->diagDump(*this);
    }
}
