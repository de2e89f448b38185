/*
 * Keeps the agent's single environment, published through an atomic pointer at construction and
 * cleared at destruction; the static entry points look it up and give their no-environment answer
 * when it is absent. The environment maps each calling thread to a ZEVRecoverableThread in its
 * thread table, creating one on demand when a recovery environment is pushed. Raised exceptions
 * and program faults go to the calling thread's current recovery element. handleRaise stores a
 * fault, displays it with a trace and dump, and requests a quiesce when the exception is not
 * recoverable. Messages go out through a replaceable hook.
 */
#include "agent/runtime/ZEVAgentEnvironment.h"

#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWxmsg.h"

#include <strings.h>

ZEV_TRACE_UNIT("ZEVCAGFR");

std::atomic<ZEVAgentEnvironment*> ZEVAgentEnvironment::pEnvironment(nullptr);
std::atomic<ZEVAgentEnvironment::MessageHook> ZEVAgentEnvironment::messageHook(&ZEVLogEnvironmentMessage);

// A null hook restores ZEVLogEnvironmentMessage, so displayException can call the loaded hook with
// no null check; answers the previous hook.
ZEVAgentEnvironment::MessageHook ZEVAgentEnvironment::setMessageHook(MessageHook hook) {
    return messageHook.exchange(hook ? hook : &ZEVLogEnvironmentMessage);
}

// errorRecovery starts at 1, so isErrorRecoveryEnabled answers 1 for as long as an environment
// exists.
ZEVAgentEnvironment::ZEVAgentEnvironment()
    : internalTraceLevel(0), errorRecovery(1), internalTraceSizeValue(0), startTime(),
      threadTable(ZEVThreadTable::MaxThreads) {
    ZEV_ENTRY("ZEVAgentEnvironment::ZEVAgentEnvironment", ZEV_PUBLIC);
    // A release store makes the members set above visible to any thread that loads the pointer
    // with acquire ordering.
    pEnvironment.store(this, std::memory_order_release);
    ZEVLock::init();
    rwSetErrHandler(ZEVRWErrorHandler);
}

ZEVAgentEnvironment::~ZEVAgentEnvironment() {
    ZEV_ENTRY("ZEVAgentEnvironment::~ZEVAgentEnvironment", ZEV_PUBLIC);
    // Cleared first, so static entry points called during teardown take their no-environment road.
    pEnvironment.store(nullptr, std::memory_order_release);
    ZEVSetInternalTraceClasses(0);
}

// Matches case-insensitively; a null or unknown word gives 0. For example, "minor" and "YES" both
// give 0x1E00, and "restricted" gives 0x600.
int ZEVAgentEnvironment::internalTraceLevelFor(const char* word) {
    static const struct {
        const char* word;
        int level;
    } Levels[] = {{"YES", 0x1E00}, {"MINOR", 0x1E00}, {"PRIVATE", 0xE00}, {"RESTRICTED", 0x600}, {"PUBLIC", 0x200}};
    if (!word)
        return 0;
    for (const auto& entry : Levels) {
        if (strcasecmp(word, entry.word) == 0)
            return entry.level;
    }
    return 0;
}

void ZEVAgentEnvironment::setInternalTraceLevel(int level) {
    internalTraceLevel = level;
    // Any nonzero level also sets the trace size to 200; level 0 sets both to 0.
    internalTraceSizeValue = level != 0 ? 200 : 0;
    ZEVSetInternalTraceClasses(level);
}

void ZEVAgentEnvironment::setRecoveryEnvironment(const char* unit, const char* function) {
    ZEVAgentEnvironment* environment = getEnvironment();
    if (!environment)
        return;
    // findThread(1) creates and registers a record for a thread seen for the first time, so the
    // push always has a record.
    ZEVRecoverableThread* thread = environment->findThread(1);
    if (thread)
        thread->pushRecoveryEnvironment(unit, function);
}

// Answers 0 only when there is no environment, and 1 even when the calling thread has no record.
int ZEVAgentEnvironment::deleteRecoveryEnvironment() {
    ZEVAgentEnvironment* environment = getEnvironment();
    if (!environment)
        return 0;
    ZEVRecoverableThread* thread = environment->findThread(1);
    if (!thread)
        return 1;
    thread->popRecoveryEnvironment();
    // Once the last element is popped and the record can go, it is removed from the table and
    // deleted.
    if (thread->canBeDeleted())
        environment->removeThread(thread);
    return 1;
}

int ZEVAgentEnvironment::isErrorRecoveryEnabled() {
    ZEVAgentEnvironment* environment = getEnvironment();
    return environment ? environment->errorRecovery : 0;
}

ZEVRecoverableThread* ZEVAgentEnvironment::getActiveThread() {
    ZEVAgentEnvironment* environment = getEnvironment();
    // Lookup only; an unregistered thread gets null, never a new record.
    return environment ? environment->findThread(0) : nullptr;
}

void ZEVAgentEnvironment::raiseException(const ZEVException& exception) {
    ZEVAgentEnvironment* environment = getEnvironment();
    if (!environment)
        return;
    ZEVThreadRecoveryEnvironmentElement* element = environment->getCurrentRecoveryElement();
    if (!element)
        return;
    // An element opened without a frame (setRecoveryEnvironment called directly) has no
    // handler to resume in: nothing is raised, as when there is no element.
    if (!JEX6_Thread()->top)
        return;
    // The parameter is const, so the element is handed a copy to throw.
    ZEVException copy(exception);
    element->throwException(copy);
}

// Answers 1 and fills *copy with the element's current exception; answers 0 with *copy untouched
// when there is no environment or no element.
int ZEVAgentEnvironment::handleRaise(const char* unit, const char* function,
                                     unsigned long raisedCode, ZEVException* copy) {
    ZEVAgentEnvironment* environment = getEnvironment();
    if (!environment)
        return 0;
    ZEVThreadRecoveryEnvironmentElement* element = environment->getCurrentRecoveryElement();
    if (!element)
        return 0;
    if (raisedCode != 0) {
        // A program fault: the agent's own exceptions travel with code 0 and are stored already.
        element->setException(ZEVException(ZEVReturnCode::ExceptionCaught, 0, raisedCode,
                                           ZEVException::DumpAll, ZEVException::Error,
                                           ZEVException::Display));
    }
    environment->displayException(unit, function);
    *copy = *element->getCurrentException();
    if (!copy->isRecoverable()) {
        ZEVReturnCode quiesce(ZEVReturnCode::ShutdownDueToProgramException);
        // startQuiesce here only traces the code and answers 1.
        environment->startQuiesce(quiesce);
    }
    return 1;
}

ZEVRecoverableThread* ZEVAgentEnvironment::findThread(int create) {
    ZEVRecoverableThread* thread = threadTable.findCurrentThread();
    if (thread || !create)
        return thread;
    // A null from createThread answers null, and nothing is inserted.
    thread = createThread();
    if (!thread)
        return nullptr;
    thread->setState(ZEVThread::Running);
    threadTable.insert(thread);
    return thread;
}

ZEVRecoverableThread* ZEVAgentEnvironment::findThread() const {
    return threadTable.findCurrentThread();
}

const ZEVRecoverableThread* ZEVAgentEnvironment::findThread(const pthread_t* threadId) const {
    return threadId ? threadTable.findThread(threadId) : nullptr;
}

// The record is heap-allocated; removeThread deletes it.
ZEVRecoverableThread* ZEVAgentEnvironment::createThread() const {
    return new ZEVRecoverableThread;
}

void ZEVAgentEnvironment::registerThread(ZEVRecoverableThread* thread) {
    threadTable.insert(thread);
}

// Unlike removeThread, this leaves the record alive, and the caller keeps ownership.
int ZEVAgentEnvironment::deregisterThread(ZEVRecoverableThread* thread) {
    thread->prepareToDelete();
    return threadTable.remove(thread);
}

int ZEVAgentEnvironment::removeThread(ZEVRecoverableThread* thread) {
    thread->prepareToDelete();
    int result = threadTable.remove(thread);
    delete thread;
    return result;
}

ZEVThreadRecoveryEnvironmentElement* ZEVAgentEnvironment::getCurrentRecoveryElement() const {
    ZEVRecoverableThread* thread = findThread();
    return thread ? thread->getCurrentRecoveryElement() : nullptr;
}

void ZEVAgentEnvironment::saveTraceEntry(const char* unit, const char* function,
                                         _ZEVInternalTraceType type, unsigned long value) {
    ZEVRecoverableThread* thread = findThread();
    if (thread)
        thread->saveTraceEntry(unit, function, type, value);
}

int ZEVAgentEnvironment::getSourceFileAndFunctionName(RWCString& file, RWCString& function,
                                                      int level) const {
    ZEVRecoverableThread* thread = findThread();
    return thread ? thread->getSourceFileAndFunctionName(file, function, level) : 0;
}

void ZEVAgentEnvironment::displayException(const char* unit, const char* function) const {
    ZEV_ENTRY("ZEVAgentEnvironment::displayException", ZEV_PUBLIC);
    ZEVThreadRecoveryEnvironmentElement* element = getCurrentRecoveryElement();
    if (element) {
        const ZEVException* exception = element->getCurrentException();
        // An exception that was already displayed, or is marked DoNotDisplay, also skips the trace
        // print and the dump.
        if (exception->displayOK() || exception->getDisplayOption() == ZEVException::DoNotDisplay)
            return;
        int message;
        // Severity picks the message: Informational gives 56, Warning gives 55, and any other
        // severity gives 2.
        switch (exception->getSeverity()) {
        case ZEVException::Informational:
            message = 56;
            break;
        case ZEVException::Warning:
            message = 55;
            break;
        default:
            message = 2;
            break;
        }
        messageHook.load()("zevcagfr", "ZEVAgentEnvironment::displayException", __LINE__, message,
                                 exception->getExceptionType(), unit ? unit : "", function ? function : "");
        exception->logExceptionMessage(nullptr);
        // MessageOnly stops after the message. Without an element, control goes straight to the
        // trace print and the dump.
        if (exception->getDumpOption() == ZEVException::MessageOnly)
            return;
    }
    ZEVRecoverableThread* thread = findThread();
    if (thread && isInternalTraceEnabled())
        thread->printInternalTrace();
    diagDump();
}

void ZEVAgentEnvironment::diagDump() const {
    ZEV_ENTRY("ZEVAgentEnvironment::diagDump", ZEV_PUBLIC);
    // Writes memory use first, then a dump of every registered thread, all inside ZEV_PROTECT.
    ZEV_PROTECT([&] {
        ZEVMemoryManager::displayMemoryUse();
        ZEV_TRACE_ALWAYS("Dump of all registered threads follows");
        threadTable.diagDump();
    });
}

int ZEVAgentEnvironment::startQuiesce(ZEVReturnCode& code) {
    ZEV_ENTRY("ZEVAgentEnvironment::startQuiesce", ZEV_PUBLIC);
    // The request is only traced at error level; nothing is stopped here, and the answer is always
    // 1.
    ZEV_TRACE_ERROR("Quiesce requested with return code %u", static_cast<unsigned>(code));
    ZEV_RETURN(1);
}
