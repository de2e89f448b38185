/*
 * Wraps a ZEVThread with a per-thread recovery stack and an optional internal trace ring. Pushes
 * and pops of recovery environments reuse stack elements by depth; when no element can be had, the
 * push is counted instead, so the pops still pair with the pushes. callThreadEP runs the entry
 * function inside two protection frames and marks the thread failed when the inner handler catches
 * a raise. recoveryGuard orders the owner's pushes and pops, and the removal of the trace table,
 * against dumps taken from other threads.
 */
#include "agent/runtime/ZEVRecoverableThread.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/JEX6.h"
#include "platform/services/pux.h"

ZEV_TRACE_UNIT("ZEVCRECT");

// No new thread is started for this object, so it adopts the calling thread's id; the trace table
// is then set up as for any other thread.
ZEVRecoverableThread::ZEVRecoverableThread()
    : ZEVThread(), failed(0), depth(0), traceTable(nullptr), registered(0), beingDeleted(0) {
    setThreadIdToCaller();
    initialise();
}

ZEVRecoverableThread::ZEVRecoverableThread(EntryPoint entry, void* argument, int argumentLength,
                                           std::size_t stackSize)
    : ZEVThread(entry, argument, argumentLength, stackSize), failed(0), depth(0),
      traceTable(nullptr), registered(0), beingDeleted(0) {
    initialise();
}

// The copy keeps the other's failure flag but starts unregistered, with an empty recovery stack,
// depth 0 and a trace table of its own rather than the other's.
ZEVRecoverableThread::ZEVRecoverableThread(const ZEVRecoverableThread& other)
    : ZEVThread(other), failed(other.failed), depth(0), traceTable(nullptr), registered(0),
      beingDeleted(0) {
    initialise();
}

// A trace table exists only when an environment is present and its internal trace is enabled at
// construction time.
void ZEVRecoverableThread::initialise() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (environment && environment->isInternalTraceEnabled())
        createTraceTable(environment->internalTraceSize());
}

ZEVRecoverableThread::~ZEVRecoverableThread() {
    // The base destructor waits too, but by then this part of a still running thread
    // (its recovery stack and trace ring) would already be gone.
    waitForThreadToFinish();
    delete traceTable;
    traceTable = nullptr;
    recoveryStack.clearAndDestroy();
}

// Replaces any table there was, so a second call keeps only the newer one; a size of 0 or below
// leaves the existing table, or none, in place.
void ZEVRecoverableThread::createTraceTable(int size) {
    if (size <= 0)
        return;
    delete traceTable;
    traceTable = new ZEVInternalTraceTable(size);
}

// Equal only when the other object is also a ZEVRecoverableThread with the same pthread id; any
// other collectable, or null, compares unequal.
bool ZEVRecoverableThread::isEqual(const RWCollectable* other) const {
    const ZEVRecoverableThread* thread = dynamic_cast<const ZEVRecoverableThread*>(other);
    return thread && *this == *thread;
}

int ZEVRecoverableThread::operator==(const ZEVRecoverableThread& other) const {
    return pthread_equal(*getThreadId(), *other.getThreadId()) ? 1 : 0;
}

// Without an environment nothing is registered and the flag stays 0.
void ZEVRecoverableThread::registerThread() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (!environment)
        return;
    environment->registerThread(this);
    registered = 1;
}

// The thread's locks are freed before it leaves the environment's list; with no environment
// neither happens and the registered flag keeps its value.
void ZEVRecoverableThread::deregisterThread() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    if (!environment)
        return;
    freeAllLocks();
    environment->deregisterThread(this);
    registered = 0;
}

void ZEVRecoverableThread::callThreadEP() {
    TAV6_FUNCTION(zevTraceBlock_, "ZEVRecoverableThread::callThreadEP", ZEV_PUBLIC);
    static const char* const Unit = "ZEVCRECT";
    static const char* const Function = "ZEVRecoverableThread::callThreadEP";
    puxercm();
    JEX6_Anchor* anchor = JEX6_Thread();
    // The outer frame catches what escapes the inner handler; the inner one is the
    // recovery convention of a thread's entry, which also marks the thread failed.
    bool outerCompleted = JEX6_Protect([&] {
        int trapWord1 = 0;
        int trapWord2 = 0;
        puxerfdi("zevcrect", -1, &trapWord1, &trapWord2, 0, 0, 1, 256, 0);
        // opened tells the handler whether the environment is still open at the raise, so it is
        // deleted exactly once: by the body on the normal path, or by the handler otherwise.
        bool opened = false;
        unsigned long raisedCode = 0;
        bool completed = JEX6_Protect(
            [&] {
                ZEVAgentEnvironment::setRecoveryEnvironment(Unit, Function);
                opened = true;
                ZEVThread::callThreadEP();
                opened = false;
                ZEVAgentEnvironment::deleteRecoveryEnvironment();
            },
            &raisedCode);
        if (!completed) {
            ZEVException copy;
            // handleRaise fills copy; the exception is not raised again, because this is the
            // thread's outermost recovery.
            ZEVAgentEnvironment::handleRaise(Unit, Function, raisedCode, &copy);
            if (opened)
                ZEVAgentEnvironment::deleteRecoveryEnvironment();
            // From here threadFailed answers 1.
            failed = 1;
        }
    });
    // Reached only when something escaped the inner handling itself; it is traced, but the failed
    // flag is not set on this path.
    if (!outerCompleted)
        puxtrerr(&zevTraceBlock_, __LINE__, "Program exception detected in configuration manager thread");
    (void)anchor;
    puxerdm();
}

// Answers 1 only when the thread is off the environment's list, prepareToDelete has not run, and
// no push is outstanding, recorded or not. Example: one recorded push and one unrecorded push give
// depth 1 and unrecordedPushes 1, and both block deletion until both pops have run.
int ZEVRecoverableThread::canBeDeleted() const {
    return !registered && !beingDeleted && depth == 0 && unrecordedPushes == 0 ? 1 : 0;
}

// Indexes every element ever allocated, not only those below depth; past them it answers null.
ZEVThreadRecoveryEnvironmentElement* ZEVRecoverableThread::recoveryElement(std::size_t index) const {
    if (index >= recoveryStack.entries())
        return nullptr;
    return static_cast<ZEVThreadRecoveryEnvironmentElement*>(recoveryStack[index]);
}

// The current element sits at depth - 1; at depth 0 none is open and the answer is null, even when
// elements remain allocated.
ZEVThreadRecoveryEnvironmentElement* ZEVRecoverableThread::getCurrentRecoveryElement() const {
    if (depth == 0)
        return nullptr;
    return recoveryElement(depth - 1);
}

// The default always answers a new element; a subclass that answers null makes the push count as
// unrecorded.
ZEVThreadRecoveryEnvironmentElement* ZEVRecoverableThread::newRecoveryElement(const char* unit,
                                                                           const char* function) {
    return new ZEVThreadRecoveryEnvironmentElement(unit, function);
}

void ZEVRecoverableThread::pushRecoveryEnvironment(const char* unit, const char* function) {
    std::lock_guard<std::mutex> guard(recoveryGuard);
    // Once a push found no room, the pushes nested in it are not recorded either, so that
    // the pops pair with the pushes in order.
    if (unrecordedPushes > 0) {
        ++unrecordedPushes;
        return;
    }
    // An element left from an earlier, deeper nesting is overwritten in place instead of
    // allocating a new one. Example: with 3 elements allocated and depth 1, the push rewrites
    // element 1 and depth becomes 2.
    if (depth < recoveryStack.entries()) {
        ZEVThreadRecoveryEnvironmentElement* element = recoveryElement(depth);
        *element = ZEVThreadRecoveryEnvironmentElement(unit, function);
    } else {
        ZEVThreadRecoveryEnvironmentElement* element = newRecoveryElement(unit, function);
        if (!element) {
            // No room: the thread keeps its depth and its current element.
            ++unrecordedPushes;
            return;
        }
        // depth never exceeds the number of entries, so here it equals it, and the appended
        // element lands at index depth.
        recoveryStack.insert(element);
    }
    ++depth;
}

void ZEVRecoverableThread::popRecoveryEnvironment() {
    std::lock_guard<std::mutex> guard(recoveryGuard);
    // The pop of a push that found no room leaves the caller's element where it is.
    if (unrecordedPushes > 0) {
        --unrecordedPushes;
        return;
    }
    // A pop without its push must not wrap the depth round.
    if (depth > 0)
        --depth;
}

// After this, canBeDeleted answers 0. The table is detached under recoveryGuard, so a dump from
// another thread sees either the whole table or null; it is deleted only after the lock is
// released.
void ZEVRecoverableThread::prepareToDelete() {
    beingDeleted = 1;
    freeAllLocks();
    ZEVInternalTraceTable* table = nullptr;
    {
        std::lock_guard<std::mutex> guard(recoveryGuard);
        table = traceTable;
        traceTable = nullptr;
    }
    delete table;
}

// Does nothing while the thread has no table, either because tracing was off at construction or
// because prepareToDelete has run.
void ZEVRecoverableThread::saveTraceEntry(const char* file, const char* function,
                                          _ZEVInternalTraceType type, unsigned long value) {
    if (traceTable)
        traceTable->newTraceEntry(file, function, type, value);
}

// Answers 0 without a table; otherwise the table's own answer for that level.
int ZEVRecoverableThread::getSourceFileAndFunctionName(RWCString& file, RWCString& function,
                                                       int level) const {
    if (!traceTable)
        return 0;
    return traceTable->getSourceFileAndFunctionName(file, function, level);
}

void ZEVRecoverableThread::printInternalTrace() const {
    TAV6_FUNCTION(zevTraceBlock_, "ZEVRecoverableThread::printInternalTrace", ZEV_PUBLIC);
    // Holding recoveryGuard keeps prepareToDelete from deleting the table in the middle of
    // printing.
    std::lock_guard<std::mutex> guard(recoveryGuard);
    if (!traceTable)
        return;
    TAV6_Printf(&zevTraceBlock_, __LINE__, "   Internal Trace for thread id %lu follows", printableId());
    traceTable->print();
}

void ZEVRecoverableThread::printStackDump() const {
    TAV6_FUNCTION(zevTraceBlock_, "ZEVRecoverableThread::printStackDump", ZEV_PUBLIC);
    std::lock_guard<std::mutex> guard(recoveryGuard);
    if (!traceTable)
        return;
    TAV6_Printf(&zevTraceBlock_, __LINE__, "   Stack dump for thread id %lu follows", printableId());
    traceTable->printStackDump();
}

void ZEVRecoverableThread::diagDump() const {
    TAV6_FUNCTION(zevTraceBlock_, "ZEVRecoverableThread::diagDump", ZEV_PUBLIC);
    ZEVThread::diagDump();
    TAV6_Printf(&zevTraceBlock_, __LINE__, "   Recovery stack follows");
    {
        std::lock_guard<std::mutex> guard(recoveryGuard);
        // Lists the open elements from the innermost (index depth - 1) down to element 0; elements
        // allocated above depth are not shown.
        for (unsigned i = depth; i > 0; --i) {
            const ZEVThreadRecoveryEnvironmentElement* element = recoveryElement(i - 1);
            if (!element)
                continue;
            TAV6_Printf(&zevTraceBlock_, __LINE__, "%s %s", element->getUnit() ? element->getUnit() : "",
                        element->getFunction() ? element->getFunction() : "");
        }
    }
    // Called after the guard's block has closed, because printStackDump takes recoveryGuard itself
    // and one thread cannot lock a std::mutex twice.
    printStackDump();
}
