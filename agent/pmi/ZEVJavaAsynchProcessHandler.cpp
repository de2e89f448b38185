/*
 * Runs queued commands one at a time on a single JVM-attached thread. startProcessing queues a
 * borrowed request under the task lock. backgroundProcessing attaches the thread, pins the Java
 * class and loops over protected drainQueue passes. process builds one Java object per command,
 * calls it and completes the request. A held request meets the runner through a step machine under
 * its own mutex. After a raise, the loop uses current and framePushed to close the open frame and
 * complete the request with 61.
 */
#include "agent/pmi/ZEVJavaAsynchProcessHandler.h"
#include "agent/runtime/ZEVJavaProperty.h"

#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVJAPH");

namespace {
constexpr const char* ProcessClassName = "com/telvor/zev/ZEVHandleAsyncProcess";
constexpr const char* ThreadName = "_ZEVJavaAsynchProcessHandler";
// The longest a pass sleeps without a post, so the loop checks the shut-down flag at least every
// 60 seconds even when nothing is posted.
constexpr long WaitSeconds = 60;

// The Java class's methods in the order a command uses them.
struct ProcessMethod {
    const char* name;
    const char* signature;
};
// Indexes into both ProcessMethods and the ids array in process; MethodCount (4) sizes both.
enum { Init, Process, GetReturnText, GetErrorText, MethodCount };
constexpr ProcessMethod ProcessMethods[MethodCount] = {
    {"<init>", "(IILjava/lang/String;)V"},
    {"process", "()I"},
    {"getReturnText", "()Ljava/lang/String;"},
    {"getErrorText", "()Ljava/lang/String;"},
};

// The characters of a Java string; null when the string is null or cannot be read.
bool readJavaString(JNIEnv* env, jstring text, RWCString& out) {
    // A null jstring leaves out unchanged and answers false, so the request keeps its empty text.
    if (!text) return false;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) return false;
    out = chars;
    env->ReleaseStringUTFChars(text, chars);
    return true;
}
}  // namespace

// Must come before startProcessing: once takeToRun has seen NotHeld, the runner does not wait.
void ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest::holdRun() {
    std::lock_guard<std::mutex> hold(runMutex);
    runStep = Held;
}

bool ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest::awaitTaken() {
    std::unique_lock<std::mutex> hold(runMutex);
    // Ended covers a held request that completed without being taken, so the submitter does not
    // wait forever.
    runChanged.wait(hold, [this] { return runStep == Taken || runStep == Ended; });
    return runStep == Taken;
}

void ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest::letRun(bool run) {
    std::lock_guard<std::mutex> hold(runMutex);
    // Cancelled makes takeToRun answer false, and process then completes the request with 84
    // without calling the Java process method.
    runStep = run ? Go : Cancelled;
    runChanged.notify_all();
}

bool ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest::takeToRun() {
    std::unique_lock<std::mutex> hold(runMutex);
    // An unheld request runs at once and its step stays NotHeld, so setComplete leaves it alone
    // later.
    if (runStep == NotHeld) return true;
    runStep = Taken;
    runChanged.notify_all();
    // Taken is announced before the wait, which wakes awaitTaken; the runner then blocks here,
    // outside the task lock, until letRun.
    runChanged.wait(hold, [this] { return runStep == Go || runStep == Cancelled; });
    return runStep == Go;
}

void ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest::setComplete(const ZEVReturnCode& code) {
    {
        // Told before the completion: the submitter may delete the request once that is made.
        std::lock_guard<std::mutex> hold(runMutex);
        // Only a held run is marked Ended, so awaitTaken then answers false.
        if (runStep != NotHeld) runStep = Ended;
        runChanged.notify_all();
    }
    EPMAsynchronousCollectionRequest::setComplete(code);
}

ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessHandler(ZEVEPMDataCollector* owner)
    : env(nullptr), processClass(nullptr), collector(owner), current(nullptr), framePushed(false) {}

ZEVJavaAsynchProcessHandler::~ZEVJavaAsynchProcessHandler() {
    // The thread goes first: it must not take a request from a queue being emptied.
    shutdown();
    // completeQueuedWithNotAvailable expects its caller to hold the task lock.
    lock(ZEVExclusive, ZEVWait);
    completeQueuedWithNotAvailable();
    release(ZEVExclusive);
}

void ZEVJavaAsynchProcessHandler::completeQueuedWithNotAvailable() {
    EPMAsynchronousCollectionRequest::completeQueued(requestQueue, *this,
                                                     ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable);
}

unsigned ZEVJavaAsynchProcessHandler::startProcessing(ZEVJavaAsynchProcessRequest& request) {
    ZEV_ENTRY("ZEVJavaAsynchProcessHandler::startProcessing", ZEV_PUBLIC);
    unsigned rc = ZEVReturnCode::Success;
    lock(ZEVExclusive, ZEVWait);
    // The request is queued only while the thread exists and its start-up answered 1; otherwise
    // the caller gets 84 and keeps the request.
    if (thread && startupResult) {
        requestQueue.append(&request);
        // Posting under the task lock pairs with the reset in drainQueue, which is done under the
        // same lock, so a request is never queued without being seen.
        wakeupEvent.post();
    } else {
        rc = ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable;
    }
    release(ZEVExclusive);
    ZEV_RETURN(rc);
}

void ZEVJavaAsynchProcessHandler::backgroundProcessing() {
    ZEV_ENTRY("ZEVJavaAsynchProcessHandler::backgroundProcessing", ZEV_PUBLIC);
    ZEVReturnCode rc(ZEVReturnCode::ThePMICollectorNotActive);
    if (collector) env = collector->attachThread(rc, ThreadName);
    if (env && !rc.bad()) {
        jclass local = env->FindClass(ProcessClassName);
        if (local) {
            processClass = static_cast<jclass>(env->NewGlobalRef(local));
            env->DeleteLocalRef(local);
        } else {
            // NoClassDefFoundError: the runner simply does not start.
            env->ExceptionClear();
        }
    }
    JavaVM* vm = nullptr;
    if (env) env->GetJavaVM(&vm);
    // Covers every failed start: no collector, a failed attach or a missing class. The thread
    // detaches only if it got a VM, and startupCompleted(0) leaves startProcessing answering 84.
    if (!processClass) {
        ZEV_TRACE_DETAIL("Command runner not started (rc %u)", static_cast<unsigned>(rc));
        if (vm) vm->DetachCurrentThread();
        env = nullptr;
        startupCompleted(0);
        return;
    }
    startupCompleted(1);

    while (!shutdownFlag.load(std::memory_order_acquire)) {
        if (ZEV_PROTECT([&] { drainQueue(); })) continue;
        // A raise cut the pass short: the request it was running must not leave its
        // submitter waiting, and its local frame must not pile up.
        if (framePushed) env->PopLocalFrame(nullptr);
        // Matches the PushLocalFrame in process whose pop the raise skipped.
        framePushed = false;
        if (env->ExceptionCheck()) env->ExceptionClear();
        // The interrupted request gets 61, so its submitter's get() returns.
        if (current) current->setComplete(ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData);
        current = nullptr;
    }

    // Requests queued after the last pass, or left because shut-down was asked, complete with 84
    // before the class reference is deleted.
    lock(ZEVExclusive, ZEVWait);
    completeQueuedWithNotAvailable();
    release(ZEVExclusive);
    env->DeleteGlobalRef(processClass);
    processClass = nullptr;
    // The thread leaves the JVM so that no stale thread stays in it.
    vm->DetachCurrentThread();
    env = nullptr;
    return;
}

void ZEVJavaAsynchProcessHandler::drainQueue() {
    wakeupEvent.waitWithTimeout(WaitSeconds);
    lock(ZEVExclusive, ZEVWait);
    // Any request posted before this reset is already in the queue read below; a request queued
    // after it posts again.
    wakeupEvent.reset();
    // Once shut-down is asked no new command starts: what is left gets 84.
    while (!requestQueue.isEmpty() && !shutdownFlag.load(std::memory_order_acquire)) {
        // Recorded before the lock is released, so that the recovery in backgroundProcessing can
        // complete it if process raises.
        current = static_cast<ZEVJavaAsynchProcessRequest*>(requestQueue.get());
        // The task lock is released while the command runs, so submitters can queue in the
        // meantime.
        release(ZEVExclusive);
        process(current);
        current = nullptr;
        lock(ZEVExclusive, ZEVWait);
    }
    release(ZEVExclusive);
}

// Pushes a frame, resolves all four methods, builds the object, waits on a held run, calls
// process, then reads both texts. Each failing step sets rc to 61 and skips the rest.
unsigned ZEVJavaAsynchProcessHandler::process(ZEVJavaAsynchProcessRequest* request) {
    ZEV_ENTRY("ZEVJavaAsynchProcessHandler::process", ZEV_PUBLIC);
    unsigned rc = ZEVReturnCode::Success;
    const unsigned failed = ZEVReturnCode::RecoverableJavaExceptionOccurredCollectingPMIData;
    // The 32 local references cover the command string, the object and the two answer strings, all
    // of which the pop below frees.
    if (env->PushLocalFrame(32) != 0) {
        env->ExceptionClear();
        request->setComplete(failed);
        ZEV_RETURN(failed);
    }
    framePushed = true;
    // A Java exception left pending is described on the JVM's error output and cleared
    // before any further JNI call; the later steps are skipped.
    auto threw = [&] {
        if (!env->ExceptionCheck()) return false;
        env->ExceptionDescribe();
        env->ExceptionClear();
        rc = failed;
        return true;
    };
    jmethodID ids[MethodCount];
    // Resolution stops at the first missing method: once rc is 61 the loop ends, and no slot left
    // unset is used.
    for (int i = 0; i < MethodCount && rc == 0; ++i) {
        ids[i] = env->GetMethodID(processClass, ProcessMethods[i].name, ProcessMethods[i].signature);
        // A missing method must never be called through.
        if (!ids[i]) {
            ZEV_TRACE_ERROR("Method %s%s not found", ProcessMethods[i].name, ProcessMethods[i].signature);
            // threw describes and clears any pending exception; the explicit 61 covers a null id
            // with no exception pending.
            if (!threw()) rc = failed;
        }
    }
    if (rc == 0) {
        // A null string with an exception pending is caught by threw below; one without an
        // exception reaches the final else and yields 61.
        jstring command = env->NewStringUTF(request->getCommandString());
        ZEV_TRACE_DETAIL("About to submit command: %s", ZEVJavaProperty::traceableText(request->getCommandString()).data());
        jobject object = nullptr;
        RWCString text;
        if (!threw() && command) {
            object = env->NewObject(processClass, ids[Init], static_cast<jint>(request->getType()),
                                    static_cast<jint>(request->getMode()), command);
        }
        const bool made = !threw() && object;
        // Only a command whose object was made is taken, so a held submitter is never told of a
        // command that cannot run.
        if (made && !request->takeToRun()) {
            ZEV_TRACE_DETAIL("Command not run: its submitter held it back");
            rc = ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable;
        } else if (made) {
            // The Java process code goes into processRC; the request's own code stays 0 unless the
            // call threw.
            request->setProcessRC(env->CallIntMethod(object, ids[Process]));
            if (!threw()) {
                auto output = static_cast<jstring>(env->CallObjectMethod(object, ids[GetReturnText]));
                if (!threw() && readJavaString(env, output, text)) {
                    request->setReturnString(text.data());
                    ZEV_TRACE_DETAIL("Received standard output: %s", ZEVJavaProperty::traceableText(text.data()).data());
                }
            }
            // Skipped once the process call or getReturnText threw, because rc is then 61.
            if (rc == 0) {
                auto output = static_cast<jstring>(env->CallObjectMethod(object, ids[GetErrorText]));
                if (!threw() && readJavaString(env, output, text)) {
                    request->setErrorString(text.data());
                    ZEV_TRACE_DETAIL("Received error output: %s", ZEVJavaProperty::traceableText(text.data()).data());
                }
            }
        } else if (rc == 0) {
            rc = failed;
        }
    }
    // The frame is popped before setComplete, because after completion the submitter may delete
    // the request.
    env->PopLocalFrame(nullptr);
    framePushed = false;
    request->setComplete(rc);
    ZEV_RETURN(rc);
}
