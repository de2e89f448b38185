#include "agent/runtime/ZEVThread.h"

#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVMutex.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThreadManager.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"

#include <cerrno>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCTHED");

namespace {
const char* const StTable[] = {"Waiting to run",    "Running",   "Paused",   "Waiting for lock",
                               "Waiting for event", "Suspended", "Completed"};
const int NumStateTableEntries = sizeof(StTable) / sizeof(StTable[0]);
}  // namespace

int ZEVThread::startDetached(void* (*routine)(void*), void* argument) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, routine, argument);
    pthread_attr_destroy(&attributes);
    return error;
}

std::string ZEVThread::refusalCause(int error) {
    char buffer[128];
    std::string cause = strerror_r(error, buffer, sizeof buffer);
    // The same number stands for the user's and the system's limits alike.
    if (error == EAGAIN) cause += ": the system's thread or process limit";
    return cause;
}

std::string ZEVThread::refusedThreadName(const char* thread, const char* server) {
    std::string name = std::string("the ") + (thread ? thread : "");
    if (server) name.append(" of application server ").append(server);
    return name;
}

unsigned long ZEVThread::callerPrintableId() {
    thread_local unsigned long id = static_cast<unsigned long>(::syscall(SYS_gettid));
    return id;
}

const char* ZEVThread::stateText(int value) {
    if (value < 0 || value >= NumStateTableEntries)
        return "Unknown";
    return StTable[value];
}

ZEVThread::ZEVThread()
    : stackSize(0), entryFunction(nullptr), exitCode(0), argument(nullptr), argumentLength(0),
      argumentOwned(0), running(0), doneEvent(nullptr), mutex(nullptr), state(WaitingToRun),
      awaitedLock(nullptr), createdId(), attributes(), attributesSet(0), threadId(),
      threadManager(nullptr), kernelThreadId(0) {
    ZEV_ENTRY("ZEVThread::ZEVThread", ZEV_MINOR);
}

ZEVThread::ZEVThread(EntryPoint entry, void* arg, int length, std::size_t stack)
    : stackSize(stack), entryFunction(entry), exitCode(0), argument(arg), argumentLength(0),
      argumentOwned(0), running(0), doneEvent(nullptr), mutex(nullptr), state(WaitingToRun),
      awaitedLock(nullptr), createdId(), attributes(), attributesSet(0), threadId(),
      threadManager(nullptr), kernelThreadId(0) {
    ZEV_ENTRY("ZEVThread::ZEVThread", ZEV_PUBLIC);
    if (length > 0) {
        void* copy = ZEVMemoryManager::operator new(static_cast<std::size_t>(length));
        if (copy) {
            if (arg)
                std::memcpy(copy, arg, static_cast<std::size_t>(length));
            else
                std::memset(copy, 0, static_cast<std::size_t>(length));
            argument = copy;
            argumentLength = length;
            argumentOwned = 1;
        }
    }
    doneEvent = new ZEVEvent;
    mutex = new ZEVMutex;
}

ZEVThread::ZEVThread(const ZEVThread& other)
    : ZEVCollectable(other), stackSize(0), entryFunction(other.entryFunction), exitCode(0),
      argument(other.argument), argumentLength(0), argumentOwned(0), running(0),
      doneEvent(nullptr), mutex(nullptr), state(WaitingToRun), awaitedLock(nullptr), createdId(),
      attributes(), attributesSet(0), threadId(), threadManager(nullptr), kernelThreadId(0) {
    ZEV_ENTRY("ZEVThread::ZEVThread", ZEV_MINOR);
    doneEvent = new ZEVEvent;
    mutex = new ZEVMutex;
}

ZEVThread::~ZEVThread() {
    ZEV_ENTRY("ZEVThread::~ZEVThread", ZEV_MINOR);
    waitForThreadToFinish();
    if (attributesSet)
        pthread_attr_destroy(&attributes);
    if (argumentOwned)
        ZEVMemoryManager::operator delete(argument, static_cast<std::size_t>(argumentLength));
    delete doneEvent;
    delete mutex;
    delete exclusiveTable.load(std::memory_order_relaxed);
    delete sharedTable.load(std::memory_order_relaxed);
}

void ZEVThread::setThreadIdToCaller() {
    threadId = pthread_self();
    kernelThreadId.store(callerPrintableId(), std::memory_order_relaxed);
}

void ZEVThread::callThreadEP() {
    ZEV_ENTRY("ZEVThread::callThreadEP", ZEV_MINOR);
    if (entryFunction)
        exitCode = entryFunction(argument, this);
}

int ZEVThread::start(ZEVThreadManager* manager) {
    ZEV_ENTRY("ZEVThread::start", ZEV_PUBLIC);
    // The mutex is held until the running flag is set, so the new thread cannot finish
    // its life before start has recorded that it runs.
    ZEVMutexHold hold(mutex);
    ZEV_PROTECT_OR_RAISE([&] {
        threadManager = manager;
        if (!doneEvent)
            doneEvent = new ZEVEvent;
        if (doneEvent)
            doneEvent->reset();
        if (attributesSet)
            pthread_attr_destroy(&attributes);
        pthread_attr_init(&attributes);
        attributesSet = 1;
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        if (stackSize != 0)
            pthread_attr_setstacksize(&attributes, stackSize);
        int rc = pthread_create(&createdId, &attributes, &ZEVThread::ThreadDispatcher, this);
        startErrorNumber = rc;
        if (rc == 0) {
            running.store(1, std::memory_order_release);
        } else {
            ZEV_TRACE_ERROR("Thread creation failed, error number %i", rc);
            const ZEV_Log* log = manager ? manager->getLog() : nullptr;
            if (log)
                log->LogError(__FILE__, "ZEVThread::start", __LINE__, 3, 1, "ZEVThread::start", rc);
        }
    });
    ZEV_RETURN(running.load(std::memory_order_acquire));
}

void* ZEVThread::ThreadDispatcher(void* thread) {
    // Cancellation (ZEVThread::kill) may act only inside the entry function: it is held off
    // before anything else runs, so the thread's own bookkeeping always runs to its end.
    int previous = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    ZEV_ENTRY("ThreadDispatcher", ZEV_MINOR);
    static_cast<ZEVThread*>(thread)->enterNewThread();
    return nullptr;
}

void ZEVThread::enterNewThread() {
    ZEV_ENTRY("ZEVThread::enterNewThread", ZEV_PUBLIC);
    setThreadIdToCaller();
    if (supposedToRegister())
        registerThread();
    setState(Running);
    // The end of the thread's life. A guard runs it, so that it also runs for a thread that
    // kill cancelled inside its entry function, while the cancellation unwinds: the thread
    // deregisters, frees its locks and reports its end before it goes.
    struct EndOfLife {
        ZEVThread* t;
        ~EndOfLife() {
            int previous = 0;
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
            t->setState(Completed);
            if (t->supposedToRegister())
                t->deregisterThread();
            // The manager takes its own mutex and then, to start the next waiting thread,
            // that thread's mutex; reporting under our own mutex would invert that order.
            // The running flag stays set until the report is made, so a killer waiting for
            // this end cannot delete the object under it.
            if (t->threadManager)
                t->threadManager->ThreadIsDone(*t);
            if (t->mutex)
                t->mutex->get();
            t->running.store(0, std::memory_order_release);
            int deleteIt = t->threadManager ? 0 : t->deleteThreadWhenFinished();
            if (t->doneEvent)
                t->doneEvent->post();
            if (t->mutex)
                t->mutex->release();
            if (deleteIt)
                delete t;
        }
    } endOfLife{this};
    int previous = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &previous);
    callThreadEP();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
}

// Only the thread manager kills threads. The cancellation is deferred and acts inside the
// entry function alone (ThreadDispatcher holds it off elsewhere); the cancelled thread
// unwinds its frames, deregisters, frees its locks and reports its end (to its manager
// through ThreadIsDone) itself. kill returns only after that end, so the object can be
// deleted once kill has returned.
int ZEVThread::kill() {
    ZEV_ENTRY("ZEVThread::kill", ZEV_MINOR);
    bool self = false;
    {
        ZEVMutexHold hold(mutex);
        if (!mutex || !running.load(std::memory_order_acquire))
            ZEV_RETURN(0);
        self = isThisCurrentThread() != 0;
        pthread_cancel(self ? pthread_self() : createdId);
    }
    if (self)
        pthread_testcancel();  // acts at once when called from the entry function
    else
        waitForThreadToFinish();
    ZEV_RETURN(1);
}

void ZEVThread::waitForThreadToFinish() {
    ZEV_ENTRY("ZEVThread::waitForThreadToFinish", ZEV_PUBLIC);
    bool waited = false;
    for (;;) {
        if (mutex)
            mutex->get();
        if (!running.load(std::memory_order_acquire) || !doneEvent) {
            // The done event wakes one waiter per post: pass the post on, so that every
            // other thread waiting for this end wakes too.
            if (waited && doneEvent)
                doneEvent->post();
            if (mutex)
                mutex->release();
            return;
        }
        if (mutex)
            mutex->release();
        doneEvent->wait();
        waited = true;
    }
}

int ZEVThread::isThisCurrentThread() const {
    ZEV_ENTRY("ZEVThread::isThisCurrentThread", ZEV_MINOR);
    ZEV_RETURN(pthread_equal(threadId, pthread_self()) ? 1 : 0);
}

void ZEVThread::setState(_ThreadState newState) {
    ZEV_ENTRY("ZEVThread::setState", ZEV_MINOR);
    state.store(newState, std::memory_order_relaxed);
}

void ZEVThread::diagDump() const {
    ZEV_ENTRY("ZEVThread::diagDump", ZEV_MINOR);
    int value = static_cast<int>(state.load(std::memory_order_relaxed));
    ZEV_TRACE_ALWAYS("   ZEVThread at %p   Thread id %lu  Current State %s",
                     static_cast<const void*>(this), printableId(), stateText(value));
    diagDumpLocks();
}
