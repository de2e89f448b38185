// The Java command runner: a background task whose thread is attached to the collector's
// in-process JVM and runs commands one at a time, in submission order, through the Java class
// "com/telvor/zev/ZEVHandleAsyncProcess" (constructor (type, mode, text), process,
// getReturnText, getErrorText). The command text reaches the class unchanged; the runner is
// a transport and never interprets it.
//
// Ownership: a submitter owns its request from creation to deletion and waits on it with
// get(); the runner only borrows it between startProcessing and setComplete. The runner
// holds the Java class as a global reference, deleted by its thread before it detaches.
//
// Locking: the task lock guards the queue, the thread pointer and the start-up result;
// startProcessing holds it only while it queues, the thread releases it while a command
// runs. A request's own lock is taken after the task lock, never before. Only the runner's
// thread uses its JNI environment.
//
// Return codes: startProcessing answers 84 when the thread does not run; a request completes
// with 0 once the command ran to its end (whatever the Java process answered), 61 when a
// method is missing or a Java exception cut the command short, or when a raise interrupted
// its pass, and 84 when it was still queued at shut-down or destruction, or its submitter
// held it back (holdRun, letRun(false)).
//
// A submitter that must act once the command is about to run, and only then, holds the run:
// the runner's thread, once the Java object of the command is made, tells it (awaitTaken) and
// waits for its word (letRun) before it runs the command. A command whose object cannot be
// made is never taken.
#pragma once

#include "agent/pmi/EPMAsynchronousCollectionRequest.h"
#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWSlistCollectables.h"

#include <jni.h>

#include <condition_variable>
#include <mutex>

class ZEVEPMDataCollector;

class ZEVJavaAsynchProcessHandler : public ZEVAsynchronousTask {
public:
    // One command; no items are ever put into it, so get() answers null once complete.
    class ZEVJavaAsynchProcessRequest : public EPMAsynchronousCollectionRequest {
    public:
        typedef int _CommandType;
        typedef int _CommandMode;

        ZEVJavaAsynchProcessRequest(_CommandType type, const char* command, _CommandMode mode)
            : commandType(type), commandMode(mode), commandString(command ? command : "") {}

        // Before submission: the runner waits for letRun once it has taken the command.
        void holdRun();
        // The submitter's side of a held run: true once the runner has taken the command and
        // waits; false when the request completed without that. Then letRun says whether the
        // command runs; it must follow every true.
        bool awaitTaken();
        void letRun(bool run);
        // The runner's side, once the command's object is made: true when it may run (at once
        // when the run is not held).
        bool takeToRun();
        void setComplete(const ZEVReturnCode& code) override;

        _CommandType getType() const { return commandType; }
        _CommandMode getMode() const { return commandMode; }
        const char* getCommandString() const { return commandString.data(); }
        const char* getReturnString() const { return returnString.data(); }
        const char* getErrorString() const { return errorString.data(); }
        int getProcessRC() const { return processRC; }
        void setReturnString(const char* text) { returnString = text ? text : ""; }
        void setErrorString(const char* text) { errorString = text ? text : ""; }
        void setProcessRC(int rc) { processRC = rc; }

    private:
        _CommandType commandType;
        _CommandMode commandMode;
        RWCString commandString;
        RWCString returnString;
        RWCString errorString;
        int processRC = 0;
        // The held run's steps, under runMutex.
        enum RunStep { NotHeld, Held, Taken, Go, Cancelled, Ended };
        std::mutex runMutex;
        std::condition_variable runChanged;
        RunStep runStep = NotHeld;
    };

    // Environment null, empty queue; the collector is borrowed.
    explicit ZEVJavaAsynchProcessHandler(ZEVEPMDataCollector* collector);
    // Stops the thread, then completes what is still queued with 84.
    ~ZEVJavaAsynchProcessHandler() override;

    RWClassID isA() const override { return 32701; }

    void backgroundProcessing() override;
    // Queues the request and wakes the thread (0), or 84 when the thread does not run.
    unsigned startProcessing(ZEVJavaAsynchProcessRequest& request);
    // Runs one command on the runner's thread and completes the request with the code.
    virtual unsigned process(ZEVJavaAsynchProcessRequest* request);

private:
    // Completes every queued request with 84, releasing the task lock around each
    // completion. The caller holds the task lock.
    void completeQueuedWithNotAvailable();
    // The body of one pass: drains the queue until it is empty or shut-down is asked.
    void drainQueue();

    JNIEnv* env;
    RWSlistCollectables requestQueue;
    jclass processClass;   // global reference
    ZEVEPMDataCollector* collector;
    // The request of the pass in progress and whether its local frame is open: written by
    // the runner's thread only, read by it after a raise cut the pass short.
    ZEVJavaAsynchProcessRequest* current;
    bool framePushed;
};
