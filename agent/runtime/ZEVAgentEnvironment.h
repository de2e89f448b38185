// The process-wide runtime environment of the agent. There is at most one; the agent
// object derives from it. Everything reaches it through getEnvironment(), which answers
// null before it is built and after it is destroyed.
//
// It owns the product-event collector, the start time and the table of live threads; it
// holds the internal-trace level and the numbered-message log; it gives every thread its recovery stack and gives
// threads the agent did not start a thread object while they run protected code; it
// displays exceptions and writes the diagnostic dump.
#pragma once

#include <cstdarg>

#include "agent/runtime/ZEVInternalTraceTable.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVProductEventCollector.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVThreadTable.h"
#include "agent/runtime/ZEV_Agent_Log.h"
#include "agent/runtime/ZEVTime.h"
#include "platform/rw/RWCString.h"

#include <atomic>

class ZEV_Log;
class ZEVException;
class ZEVRecoverableThread;
class ZEVThreadRecoveryEnvironmentElement;

// Where the environment sends its numbered operator messages (2, 55, 56): the message log
// of the environment, or one trace line when there is no environment.
void ZEVLogEnvironmentMessage(const char* file, const char* function, int line, int number,
                              const char* p1, const char* p2, const char* p3);

// Logs a numbered message through the environment's log (as an error when errorFlag is not
// 0), attributed to the caller's file, function and line; the parameters follow the
// message's row. Nothing without an environment.
void ZEVLogNumberedMessage(int errorFlag, const char* file, const char* function, int line, int number, ...);
// The same with the parameters already gathered.
void ZEVLogNumberedMessageList(int errorFlag, const char* file, const char* function, int line, int number,
                               va_list args);

class ZEVAgentEnvironment : public ZEVMemoryManager {
public:
    // Receiver of the environment's numbered messages; ZEVLogEnvironmentMessage unless
    // replaced (tests watch the messages through it).
    typedef void (*MessageHook)(const char* file, const char* function, int line, int number,
                                const char* p1, const char* p2, const char* p3);
    static MessageHook setMessageHook(MessageHook hook);

    ZEVAgentEnvironment();
    ~ZEVAgentEnvironment() override;
    ZEVAgentEnvironment(const ZEVAgentEnvironment&) = delete;
    ZEVAgentEnvironment& operator=(const ZEVAgentEnvironment&) = delete;

    static ZEVAgentEnvironment* getEnvironment() { return pEnvironment.load(std::memory_order_acquire); }
    static void setRecoveryEnvironment(const char* unit, const char* function);
    static int deleteRecoveryEnvironment();
    static int isErrorRecoveryEnabled();
    static ZEVRecoverableThread* getActiveThread();

    // Raises the exception through the calling thread's current recovery element. Returns
    // only when there is none (no environment, or no protected function on the thread).
    static void raiseException(const ZEVException& exception);

    // The raised path of the recovery convention, up to (not including) deleting the
    // recovery environment: records a program fault as exception 5, displays the
    // exception and asks for a quiesce when it is not recoverable. Fills `copy` with the
    // element's exception and answers 1 when there was a current element, else 0.
    static int handleRaise(const char* unit, const char* function, unsigned long raisedCode,
                           ZEVException* copy);

    int isInternalTraceEnabled(const int mask) const { return (mask & internalTraceLevel) > 0 ? 1 : 0; }
    int isInternalTraceEnabled() const { return internalTraceLevel > 0 ? 1 : 0; }
    int internalTraceSize() const { return internalTraceSizeValue; }
    int getInternalTraceLevel() const { return internalTraceLevel; }

    // The level that a ZEV_INTERNAL_TRACE word gives (compared without case).
    static int internalTraceLevelFor(const char* word);

    const ZEV_Log* getLog() const { return &log; }
    ZEVProductEventCollector* getProductEventCollector() { return &productEventCollector; }
    const ZEVTime& getStartTime() const { return startTime; }
    ZEVThreadTable& getThreadTable() { return threadTable; }

    ZEVRecoverableThread* findThread(int create);

    virtual int removeThread(ZEVRecoverableThread* thread);
    virtual ZEVRecoverableThread* findThread() const;
    virtual ZEVRecoverableThread* createThread() const;
    virtual void displayException(const char* unit, const char* function) const;
    virtual ZEVThreadRecoveryEnvironmentElement* getCurrentRecoveryElement() const;
    virtual void saveTraceEntry(const char* unit, const char* function,
                                _ZEVInternalTraceType type, unsigned long value);
    virtual void registerThread(ZEVRecoverableThread* thread);
    virtual int deregisterThread(ZEVRecoverableThread* thread);
    virtual const ZEVRecoverableThread* findThread(const pthread_t* threadId) const;
    virtual void diagDump() const;
    virtual int startQuiesce(ZEVReturnCode& code);
    virtual int getSourceFileAndFunctionName(RWCString& file, RWCString& function, int level) const;

protected:
    // Set once by the agent's constructor, before it starts any thread: the level, and the
    // ring size that goes with it (200 when the level is nonzero, else 0).
    void setInternalTraceLevel(int level);

private:
    static std::atomic<ZEVAgentEnvironment*> pEnvironment;
    static std::atomic<MessageHook> messageHook;

    int internalTraceLevel;
    int errorRecovery;
    int internalTraceSizeValue;
    ZEV_Agent_Log log;
    ZEVProductEventCollector productEventCollector;
    ZEVTime startTime;
    mutable ZEVThreadTable threadTable;
};
