// The object of every thread that runs agent code: a ZEVThread with the thread's recovery
// stack, its internal trace (while the internal trace is enabled) and, for threads the
// agent starts, the outermost protection of the entry function.
#pragma once

#include "agent/runtime/ZEVInternalTraceTable.h"
#include "agent/runtime/ZEVThread.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWOrdered.h"

#include <mutex>

class ZEVThreadRecoveryEnvironmentElement;

class ZEVRecoverableThread : public ZEVThread {
public:
    // For a thread the agent did not start: the object belongs to the calling thread.
    ZEVRecoverableThread();
    ZEVRecoverableThread(EntryPoint entry, void* argument, int argumentLength, std::size_t stackSize);
    ZEVRecoverableThread(const ZEVRecoverableThread& other);
    ~ZEVRecoverableThread() override;

    bool isEqual(const RWCollectable* other) const override;
    int operator==(const ZEVRecoverableThread& other) const;

    int supposedToRegister() const override { return 1; }
    void registerThread() override;
    void deregisterThread() override;
    void callThreadEP() override;
    int threadFailed() const override { return failed; }
    void diagDump() const override;

    virtual int canBeDeleted() const;
    virtual ZEVThreadRecoveryEnvironmentElement* getCurrentRecoveryElement() const;
    virtual void prepareToDelete();
    virtual int getSourceFileAndFunctionName(RWCString& file, RWCString& function, int level) const;

    void pushRecoveryEnvironment(const char* unit, const char* function);
    void popRecoveryEnvironment();
    unsigned recoveryDepth() const { return depth; }
    // Elements ever allocated; they are reused by depth and never shrink.
    std::size_t recoveryStackSize() const { return recoveryStack.entries(); }
    ZEVThreadRecoveryEnvironmentElement* recoveryElement(std::size_t index) const;

    void saveTraceEntry(const char* file, const char* function, _ZEVInternalTraceType type,
                        unsigned long value);
    void printInternalTrace() const;
    void printStackDump() const;
    void createTraceTable(int size);
    const ZEVInternalTraceTable* getTraceTable() const { return traceTable; }
    int isRegistered() const { return registered; }

protected:
    // A new element for the stack; null when there is no room.
    virtual ZEVThreadRecoveryEnvironmentElement* newRecoveryElement(const char* unit,
                                                                    const char* function);

private:
    void initialise();

    int failed;
    // Orders the owner's pushes and pops, and the deletion of its internal trace, with a dump
    // of them from another thread (a deadlock report dumps every thread).
    mutable std::mutex recoveryGuard;
    RWOrdered recoveryStack;
    unsigned depth;
    ZEVInternalTraceTable* traceTable;
    int registered;
    int beingDeleted;
    // Pushes not on the stack because an element could not be allocated; their pops come first.
    unsigned unrecordedPushes = 0;
};
