// The Java PMI client: its creation, the row delimiter, the data calls, Java exceptions
// (code, report, fatal test, the rule every caller applies), the recovery after a fatal one
// and the administrative server's status.
#include "agent/pmi/ZEVEPMServerRegistry.h"
#include "agent/pmi/ZEVEPMAgentLink.h"
#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/pmi/ZEVEPMLocalFrame.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVTrace.h"

#include <stdexcept>
#include <vector>

// Wraps the Java PMI client through JNI: the client object is made once by a static factory and
// kept as a global reference, and each data call goes through a table of method identifiers chosen
// by index. Every Java exception is taken and cleared, reported as a numbered message when
// debugging is on, and classed fatal when the client's getErrStatus answers 0. It is then raised
// as FatalJava or RecoverableJava, which leaves through the caller's recovery frame. After a fatal
// failure, handleFatalEPMException pushes the administrative server's last reported status onto
// the registry's servers and polls getRemoteReferences until it answers or shutdown is flagged.
// determineAdminServerStatus reads the administrative server's first sample row into the shared
// atomics.
ZEV_TRACE_UNIT("ZEVEPMDC");

namespace {
// Administrative server status values as handleFatalEPMException compares them; -1 in
// adminServerStatus stands for a status not yet known.
constexpr int StatusRunning = 3;
constexpr int StatusLostContact = 6;
// At most ten parameters of a client exception are read, and each keeps at most 100 bytes of its
// text.
constexpr int MaxExceptionVariables = 10;
constexpr std::size_t MaxVariableLength = 100;

// The flags of the collector's trace component, for the decisions that are made outside a
// traced function (display of raised codes, the client's trace-level word).
unsigned collectorFlags() { return TAV6_FlagsFor("ZEVEPMDC"); }

// "getErrStatus", resolved once on the family's client exception class.
jmethodID errStatusMethodId = nullptr;
}  // namespace

// ---- Java exceptions --------------------------------------------------------------------

void ZEVEPMDataCollector::raiseJavaFailure(unsigned code) {
    // The exception carries only the code. RecoverableJava raises as Informational and any other
    // code as Error, and it is displayed only when the collector's trace has TAV6_DETAIL set.
    ZEVException exception(static_cast<ZEVReturnCode::_ReturnCode>(code), 0, 0, ZEVException::MessageOnly,
                           code == RecoverableJava ? ZEVException::Informational : ZEVException::Error,
                           (collectorFlags() & TAV6_DETAIL) ? ZEVException::Display : ZEVException::DoNotDisplay);
    ZEVAgentEnvironment::raiseException(exception);
    // Every caller runs inside a recovery frame; without one there is nowhere to go back to.
    throw std::logic_error("Java failure raised outside a recovery frame");
}

// Hands back the pending Java exception as a local reference and clears it, so further JNI calls
// are allowed; answers nullptr when none is pending.
jthrowable ZEVEPMDataCollector::takePendingException() {
    jthrowable exception = env->ExceptionOccurred();
    if (exception) env->ExceptionClear();
    return exception;
}

// When an exception is pending this reports and raises it, so it returns only when the last JNI
// call succeeded.
void ZEVEPMDataCollector::checkJavaException(const char* function) {
    if (jthrowable exception = takePendingException()) raiseJavaException(exception, function);
}

// Reporting comes first and may do nothing when debugJavaException is off; the fatal test runs in
// every case and alone picks the code.
void ZEVEPMDataCollector::raiseJavaException(jthrowable exception, const char* function) {
    printJavaException(exception, function);
    raiseJavaFailure(isFatalException(exception) ? FatalJava : RecoverableJava);
}

// Answers the client's message number only for an exception whose class is the client's exception
// class or a subclass of it. Any other class, an unresolved getErrMessageId, or a failing lookup
// leaves 0.
int ZEVEPMDataCollector::getJavaExceptionCode(jthrowable exception) {
    ZEV_ENTRY("ZEVEPMDataCollector::getJavaExceptionCode", ZEV_PUBLIC);
    int result = 0;
    ZEV_PROTECT_OR_RAISE([&] {
        // The local frame frees the class reference on exit, so repeated calls do not pile up
        // local references.
        ZEVEPMLocalFrame frame(env, 10);
        frame.require();
        jclass type = env->GetObjectClass(exception);
        if (type && exceptionClass && env->IsAssignableFrom(type, exceptionClass) == JNI_TRUE &&
            getErrMessageIdMethodId) {
            result = env->CallIntMethod(exception, getErrMessageIdMethodId);
            if (takePendingException()) ZEV_TRACE_ERROR("Java exception caught in %s", "getJavaExceptionCode");
        }
    });
    ZEV_RETURN(result);
}

// Answers 1 at once when debugJavaException is off, else the client's message number, or 0 for
// foreign exceptions and failed reads. javaErrorMessage ends empty, "Java exception" after a
// nested failure, or the first parameter. determineAdminServerStatus compares this answer with
// 101, so with debugging off it never marks the server offline.
int ZEVEPMDataCollector::printJavaException(jthrowable exception, const char* function) {
    ZEV_ENTRY("ZEVEPMDataCollector::printJavaException", ZEV_PUBLIC);
    if (!debugJavaException) ZEV_RETURN(1);
    javaErrorMessage = "";
    int result = 0;
    ZEV_PROTECT_OR_RAISE([&] {
        ZEVEPMLocalFrame frame(env, 10);
        frame.require();
        jclass type = env->GetObjectClass(exception);
        if (!type) return;
        if (!exceptionClass || env->IsAssignableFrom(type, exceptionClass) != JNI_TRUE) {
            // Not the client's: its text goes to the trace, no numbered message.
            jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
            jstring text = nullptr;
            // A failed toString lookup is cleared here and leaves text null, so nothing is traced.
            if (!takePendingException() && toString) {
                text = static_cast<jstring>(env->CallObjectMethod(exception, toString));
                if (env->ExceptionCheck()) {
                    env->ExceptionDescribe();
                    env->ExceptionClear();
                    ZEV_TRACE_ERROR("Java exception caught in %s", "printJavaException");
                    javaErrorMessage = "Java exception";
                    return;
                }
            }
            if (text) {
                // A null answer from GetStringUTFChars comes with a pending exception; it is
                // cleared so the frame can be left normally.
                const char* chars = env->GetStringUTFChars(text, nullptr);
                if (chars) {
                    ZEV_TRACE_ALWAYS("Serious Java exception info: %s\n", chars);
                    env->ReleaseStringUTFChars(text, chars);
                } else {
                    env->ExceptionClear();
                }
            }
            return;
        }
        if (!getErrMessageIdMethodId) return;
        result = env->CallIntMethod(exception, getErrMessageIdMethodId);
        if (takePendingException()) {
            ZEV_TRACE_ERROR("Java exception caught in %s", "printJavaException");
            javaErrorMessage = "Java exception";
            return;
        }
        // Message number 0 means the client gave nothing numbered, so nothing is logged.
        if (result == 0) return;

        // Slots the array does not fill keep "n/a", so the message always receives ten texts.
        RWCString variables[MaxExceptionVariables];
        for (RWCString& variable : variables) variable = "n/a";
        if (getErrVarsMethodId) {
            auto array = static_cast<jobjectArray>(env->CallObjectMethod(exception, getErrVarsMethodId));
            if (takePendingException()) {
                ZEV_TRACE_ERROR("Java exception caught in %s", "printJavaException");
                javaErrorMessage = "Java exception";
            } else if (array) {
                int count = env->GetArrayLength(array);
                // An array of 14 elements logs only elements 0 through 9.
                if (count > MaxExceptionVariables) count = MaxExceptionVariables;
                ZEV_TRACE_DETAIL("Java exception caught in %s", function);
                jclass stringClass = env->FindClass("java/lang/String");
                // Without the String class the loop below does not run, and every parameter stays
                // "n/a".
                if (takePendingException()) stringClass = nullptr;
                for (int j = 0; j < count && stringClass; ++j) {
                    auto element = static_cast<jstring>(env->GetObjectArrayElement(array, j));
                    // A null element or a pending exception stops the reading; parameters already
                    // read are kept.
                    if (takePendingException() || !element) break;
                    if (env->IsInstanceOf(element, stringClass) != JNI_TRUE) {
                        ZEV_TRACE_ERROR("Skipping non-string object");
                        break;
                    }
                    const char* chars = env->GetStringUTFChars(element, nullptr);
                    if (chars) {
                        variables[j] = chars;
                        env->ReleaseStringUTFChars(element, chars);
                        // A parameter of 150 bytes keeps its first 100.
                        if (variables[j].length() > MaxVariableLength)
                            variables[j] = RWCString(variables[j].data(), MaxVariableLength);
                    } else {
                        env->ExceptionClear();
                    }
                    ZEV_TRACE_ERROR("Java exception info var %d = %s\n", j, variables[j].data());
                    // Each element is freed at once: the frame has room for ten local references,
                    // and type, array and stringClass already hold some.
                    env->DeleteLocalRef(element);
                }
            }
        }
        // The first parameter, or "n/a" when none was read, becomes the error text that callers
        // can show.
        javaErrorMessage = variables[0];
        const char* texts[MaxExceptionVariables];
        for (int j = 0; j < MaxExceptionVariables; ++j) texts[j] = variables[j].data();
        // The number comes from the Java side: only a number of the agent's message table
        // is logged, each parameter in the kind its row asks.
        ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
        const auto* log = environment ? dynamic_cast<const ZEV_Agent_Log*>(environment->getLog()) : nullptr;
        if (!log || log->SendMessageTexts(__FILE__, "ZEVEPMDataCollector::printJavaException", __LINE__, result,
                                          texts, MaxExceptionVariables, 1) != 0)
            ZEV_TRACE_ALWAYS("Java client message %d is not in the message table: %s | %s | %s | %s | %s | "
                             "%s | %s | %s | %s | %s",
                             result, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                             texts[7], texts[8], texts[9]);
    });
    ZEV_RETURN(result);
}

// Answers 1 only for the client's exception class or a subclass whose getErrStatus answers 0. Any
// other status or class, and any failure along the way, answers 0.
int ZEVEPMDataCollector::isFatalException(jthrowable exception) {
    ZEV_ENTRY("ZEVEPMDataCollector::isFatalException", ZEV_PUBLIC);
    int result = 0;
    ZEV_PROTECT([&] {
        ZEVEPMLocalFrame frame(env, 10);
        frame.require();
        jclass type = env->GetObjectClass(exception);
        if (!type || !exceptionClass || env->IsAssignableFrom(type, exceptionClass) != JNI_TRUE) return;
        // errStatusMethodId is file-wide and shared by every collector object. A failed lookup
        // leaves it null, so the lookup is tried again on the next call.
        if (!errStatusMethodId) {
            // Resolved on the client's exception class: its subclasses' overrides are still
            // reached, and the identifier fits every exception the client throws.
            errStatusMethodId = env->GetMethodID(exceptionClass, "getErrStatus", "()I");
            if (takePendingException()) errStatusMethodId = nullptr;
        }
        if (!errStatusMethodId) return;
        int status = env->CallIntMethod(exception, errStatusMethodId);
        if (takePendingException()) return;
        if (status == 0) {
            result = 1;
            ZEV_TRACE_DETAIL("Fatal Java exception has been detected");
        }
    });
    ZEV_RETURN(result);
}

// ---- the client object ------------------------------------------------------------------

unsigned ZEVEPMDataCollector::createCollectorObject() {
    // Does nothing and answers 0 once clientObject exists. Otherwise the body runs in a framed
    // call, in which any raise ends the attempt. Its order is: trace level, Java log file,
    // factory, local host, global reference, then host name and administrative status.
    ZEV_ENTRY("ZEVEPMDataCollector::createCollectorObject", ZEV_PUBLIC);
    const char* const self = "ZEVEPMDataCollector::createCollectorObject";
    auto body = [&] {
        const ZEVAgentConfigParms* parms = ZEVEPMAgentLink::getConfigParms();
        // Without the environment, the classes or the factory identifier no JNI call is tried: the
        // attempt fails as fatal.
        if (!env || !clientClass || !exceptionClass || !epmClientMethodId) raiseJavaFailure(FatalJava);
        ZEVEPMLocalFrame frame(env, 50);
        frame.require();

        // Maps component flags to the client's trace-level word. Flags 0x10|0x80 give 0x09, and
        // 0x240 gives 0x02. 0x200 or 0x800 count only together with 0x40, so 0x200 alone gives 0.
        unsigned flags = collectorFlags();
        jint traceLevel = 0;
        if (flags & 0x10) traceLevel |= 0x08;
        if (flags & 0x80) traceLevel |= 0x01;
        if (flags & 0x40) {
            if (flags & 0x200) traceLevel |= 0x02;
            if (flags & 0x800) traceLevel |= 0x04;
        }

        RWCString logFile = createLogFileName();
        jstring logName = env->NewStringUTF(logFile.data());
        // The log name is made before the method lookup, and a failing NewStringUTF raises here.
        checkJavaException(self);
        jmethodID setLog = env->GetStaticMethodID(clientClass, "setTAV6LogFile", "(Ljava/lang/String;)Z");
        // A client without the method has no Java trace log: the lookup's error is no fault.
        if (takePendingException()) setLog = nullptr;
        if (setLog) {
            jboolean opened = env->CallStaticBooleanMethod(clientClass, setLog, logName);
            if (jthrowable exception = takePendingException()) {
                printJavaException(exception, self);
                raiseJavaFailure(FatalJava);
            }
            // A client that could not open the log only produces numbered message 52 with the file
            // name; creation goes on.
            if (!opened) ZEVLogNumberedMessage(1, __FILE__, self, __LINE__, 52, logFile.data());
        }

        RWCString node(parms->getConfigNodeName());
        jstring nodeName = nullptr;
        // An empty node name reaches the factory as a null string.
        if (node.length() > 0) {
            nodeName = env->NewStringUTF(node.data());
            checkJavaException(self);
        }
        ZEVEPMConfigServices* services = getConfigServices();
        RWCString version(services ? services->getFullWASVersion() : "");
        // The factory's first argument follows its declared type: the bootstrap port for
        // the 3.5 and 4.0 clients, the version text later.
        jobject made = nullptr;
        // Index 1 of the JNI signature is the type code of the first parameter after "(". For
        // example, "(IILjava/lang/String;)…" takes the int port, and "(Ljava/lang/String;…" takes
        // the version text.
        if (getEPMClientMethodSignature()[1] == 'I') {
            // Without configuration services the port is 0 and the version text is empty.
            jint port = services ? services->getAdminServerBootstrapPort() : 0;
            made = env->CallStaticObjectMethod(clientClass, epmClientMethodId, port, traceLevel, nodeName);
        } else {
            jstring versionText = env->NewStringUTF(version.data());
            checkJavaException(self);
            made = env->CallStaticObjectMethod(clientClass, epmClientMethodId, versionText, traceLevel, nodeName);
        }
        if (jthrowable exception = takePendingException()) {
            printJavaException(exception, self);
            raiseJavaFailure(FatalJava);
        }
        // A client that answers nothing is no client: the thread tries again later.
        if (!made) {
            ZEV_TRACE_ERROR("The Java PMI client factory answered no client");
            raiseJavaFailure(FatalJava);
        }
        // A factory that answered a client clears the offline mark, so a later getAdminServer
        // failure with code 101 is reported again.
        clearAdminServerOffline();

        // Called on the local reference: a failure here is fatal and leaves clientObject null, so
        // the next call retries the whole creation.
        auto host = static_cast<jstring>(env->CallObjectMethod(made, getLocalHostMethodId));
        if (jthrowable exception = takePendingException()) {
            printJavaException(exception, self);
            raiseJavaFailure(FatalJava);
        }
        // Kept once the client answered: an attempt that failed before keeps no reference.
        clientObject = env->NewGlobalRef(made);
        if (services) services->setPMIClassAndObject(clientClass, clientObject);
        ZEV_TRACE_DETAIL("ZEVEPMClient object has been created");
        if (host) {
            const char* chars = env->GetStringUTFChars(host, nullptr);
            if (chars) {
                epmHostName = chars;
                env->ReleaseStringUTFChars(host, chars);
                // The administrative status is asked only when the host name could be read. It
                // runs its own framed body, and its answer is not checked here.
                determineAdminServerStatus();
            } else {
                env->ExceptionClear();
            }
        }
    };
    // Checked before the body, so a repeated call makes no second client.
    if (clientObject) ZEV_RETURN(0u);
    ZEV_RETURN(ZEV_EPM_FRAMED(body));
}

// Any exception here is fatal, whatever getErrStatus says. The exception's local reference is
// freed because no local frame is pushed here.
void ZEVEPMDataCollector::setDelimiter(char delimiter) {
    ZEV_ENTRY("ZEVEPMDataCollector::setDelimiter", ZEV_PUBLIC);
    env->CallVoidMethod(clientObject, setDelimeterMethodId, static_cast<jchar>(delimiter));
    if (jthrowable exception = takePendingException()) {
        printJavaException(exception, "ZEVEPMDataCollector::setDelimiter");
        env->DeleteLocalRef(exception);
        raiseJavaFailure(FatalJava);
    }
}

// ---- the data calls ---------------------------------------------------------------------

jobject ZEVEPMDataCollector::callDataMethod(int index, std::initializer_list<jstring> arguments) {
    // An index past the table, an unresolved identifier, or an argument count that differs from
    // the table's answers nullptr without calling Java. A Java exception from the call stays
    // pending for the caller to take.
    if (index >= getNumDataCollectionMethods() || !dataCollectionMethodIds[index]) return nullptr;
    if (static_cast<int>(arguments.size()) != getDataCollectionMethodNumParms(index)) return nullptr;
    const jstring* a = arguments.begin();
    jmethodID method = dataCollectionMethodIds[index];
    // The JNI variadic call needs its arguments spelled out, hence one case per count the table
    // allows.
    switch (arguments.size()) {
    case 1: return env->CallObjectMethod(clientObject, method, a[0]);
    case 2: return env->CallObjectMethod(clientObject, method, a[0], a[1]);
    case 3: return env->CallObjectMethod(clientObject, method, a[0], a[1], a[2]);
    case 4: return env->CallObjectMethod(clientObject, method, a[0], a[1], a[2], a[3]);
    default: return nullptr;
    }
}

jobject ZEVEPMDataCollector::getAppServerSample(jstring s) { return callDataMethod(0, {s}); }
jobject ZEVEPMDataCollector::getContainerSample(jstring s, jstring n) { return callDataMethod(1, {s, n}); }
jobject ZEVEPMDataCollector::getTransactionSample(jstring s, jstring n) { return callDataMethod(2, {s, n}); }
jobject ZEVEPMDataCollector::getObjectPoolSample(jstring s, jstring n) { return callDataMethod(3, {s, n}); }
jobject ZEVEPMDataCollector::getEJBSample(jstring s, jstring c, jstring b) { return callDataMethod(4, {s, c, b}); }
jobject ZEVEPMDataCollector::getEJBMethodSample(jstring s, jstring c, jstring b, jstring m) {
    return callDataMethod(5, {s, c, b, m});
}
jobject ZEVEPMDataCollector::getDBConnectionPoolSample(jstring s, jstring n) { return callDataMethod(6, {s, n}); }
// From 4.0 on the client takes no virtual host: the family's table says how many names.
jobject ZEVEPMDataCollector::getWebApplicationSample(jstring s, jstring host, jstring app) {
    // When the table gives 2 parameters for index 7, the call passes only s and app, and host is
    // dropped.
    return getDataCollectionMethodNumParms(7) == 3 ? callDataMethod(7, {s, host, app}) : callDataMethod(7, {s, app});
}
jobject ZEVEPMDataCollector::getServletSample(jstring s, jstring host, jstring app, jstring servlet) {
    return getDataCollectionMethodNumParms(8) == 4 ? callDataMethod(8, {s, host, app, servlet})
                                                   : callDataMethod(8, {s, app, servlet});
}
jobject ZEVEPMDataCollector::getCacheSample(jstring s) { return callDataMethod(9, {s}); }
jobject ZEVEPMDataCollector::getCacheTemplateSample(jstring s, jstring n) { return callDataMethod(10, {s, n}); }
jobject ZEVEPMDataCollector::getJ2CPoolSample(jstring s, jstring n) { return callDataMethod(11, {s, n}); }
jobject ZEVEPMDataCollector::getORBSample(jstring s) { return callDataMethod(12, {s}); }
jobject ZEVEPMDataCollector::getORBInterceptorSample(jstring s, jstring n) { return callDataMethod(13, {s, n}); }
jobject ZEVEPMDataCollector::getServletSessionsSample(jstring s, jstring n) { return callDataMethod(14, {s, n}); }
jobject ZEVEPMDataCollector::getThreadPoolSample(jstring s, jstring n) { return callDataMethod(15, {s, n}); }
jobject ZEVEPMDataCollector::getWLMServerSample(jstring s) { return callDataMethod(16, {s}); }
jobject ZEVEPMDataCollector::getWLMClientSample(jstring s) { return callDataMethod(17, {s}); }
jobject ZEVEPMDataCollector::getAllSamples(jstring s) {
    // Answers nullptr without calling Java when the all-samples method was not resolved.
    return statSampleMethodId ? env->CallObjectMethod(clientObject, statSampleMethodId, s) : nullptr;
}

// ---- sample sets --------------------------------------------------------------------------

void ZEVEPMDataCollector::resolveSampleSetMethods() {
    // A non-null sampleClass marks the work as done. The three identifiers are stored only when
    // all of them are found, so a failure leaves sampleClass null and the next call tries again.
    ZEV_ENTRY("ZEVEPMDataCollector::resolveSampleSetMethods", ZEV_PRIVATE);
    if (sampleClass) return;
    // Resolved on the family's sample class, not on the first set met: the identifiers then
    // fit every set the client answers.
    jclass found = env->FindClass(getClientNames().sampleClass);
    // A missing sample class is recoverable: only this step fails.
    if (takePendingException() || !found) raiseJavaFailure(RecoverableJava);
    jmethodID size = env->GetMethodID(found, GetSamplesNumMethod.name, GetSamplesNumMethod.signature);
    if (takePendingException()) size = nullptr;
    jmethodID row = env->GetMethodID(found, GetASampleMethod.name, GetASampleMethod.signature);
    if (takePendingException()) row = nullptr;
    jmethodID type = env->GetMethodID(found, GetTypeMethod.name, GetTypeMethod.signature);
    if (takePendingException()) type = nullptr;
    if (!size || !row || !type) {
        ZEV_TRACE_ALWAYS("ERROR: the sample class %s lacks its size, row or type method",
                         getClientNames().sampleClass);
        env->DeleteLocalRef(found);
        raiseJavaFailure(RecoverableJava);
    }
    sampleSizeMethodId = size;
    sampleRowMethodId = row;
    sampleTypeMethodId = type;
    // The class is held globally because the stored identifiers and the instance test outlive this
    // call; the local reference is freed since no frame is pushed here.
    sampleClass = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
}

void ZEVEPMDataCollector::requireSampleSet(jobject sampleSet) {
    ZEV_ENTRY("ZEVEPMDataCollector::requireSampleSet", ZEV_PRIVATE);
    resolveSampleSetMethods();
    // Each set is tested against the one resolved class before the stored identifiers are used on
    // it.
    if (env->IsInstanceOf(sampleSet, sampleClass) != JNI_TRUE) {
        ZEV_TRACE_ERROR("An object that is not a sample set of %s was met", getClientNames().sampleClass);
        raiseJavaFailure(RecoverableJava);
    }
}

// sampleSizeMethodId must have been resolved by requireSampleSet. A Java exception raises, so a
// count is returned only when the call succeeded.
int ZEVEPMDataCollector::sampleCount(jobject sampleSet, const char* function) {
    int count = env->CallIntMethod(sampleSet, sampleSizeMethodId);
    checkJavaException(function);
    return count;
}

// Answers false, leaving row unchanged, for a null row or an unreadable string. A Java exception
// raises instead of answering.
bool ZEVEPMDataCollector::sampleRow(jobject sampleSet, int index, RWCString& row, const char* function) {
    auto text = static_cast<jstring>(env->CallObjectMethod(sampleSet, sampleRowMethodId, index));
    checkJavaException(function);
    if (!text) return false;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        env->ExceptionClear();
        env->DeleteLocalRef(text);
        return false;
    }
    row = chars;
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    return true;
}

// ---- recovery and the administrative server --------------------------------------------

void ZEVEPMDataCollector::handleFatalEPMException() {
    // Order: copy the last reported administrative status onto the servers under a shared lock,
    // zero the administrative process id, then poll the client until it answers or shutdown is
    // flagged.
    ZEV_ENTRY("ZEVEPMDataCollector::handleFatalEPMException", ZEV_PUBLIC);
    int status = adminServerStatus.load(std::memory_order_acquire);
    // A Running or Unknown administrative server says nothing about the servers: marking
    // them so would make stopped servers Running. The next ping sets them instead. Nor does
    // the Stopped the collector took after its own last failure: the cell never said it, and
    // a failure that comes again would stop every running server and cut its data collector.
    ZEVEPMServerRegistry* registry = ZEVEPMServerRegistry::current();
    // Besides the cases named above, nothing changes when there is no registry or the shared lock
    // is not granted.
    if (registry && adminServerStatusReported && status != StatusRunning && status != -1 &&
        registry->lock(ZEVShared, ZEVWait) == 0) {
        std::vector<ZEVEPMServer*> changed;
        registry->forEachEPMServer([status, &changed](ZEVEPMServer& server) {
            // With status 6 (lost contact), servers of type 3 become Stopped and every other
            // server takes 6; any other status is set on all servers as it is.
            if (server.getEPMServerType() == 3 && status == StatusLostContact)
                server.setEPMStatus(ZEVEPMServer::StatusStopped);
            else
                server.setEPMStatus(status);
            // Status changes are made under the shared lock; settling waits until the lock is
            // released.
            changed.push_back(&server);
        });
        registry->release(ZEVShared);
        // What the stops void is carried out by each server apart, without the list: a server's
        // collector may not answer.
        for (ZEVEPMServer* server : changed) server->startSettlingStatusChange();
    }
    // The stale process id is dropped until determineAdminServerStatus stores a new one.
    adminServerProcessId.store(0, std::memory_order_release);

    while (!shutdownFlag.load(std::memory_order_acquire)) {
        bool answered = false;
        {
            // The frame is not required here. It only frees local references left by the call each
            // round, so the loop does not grow the local table.
            ZEVEPMLocalFrame frame(env, 10);
            env->CallVoidMethod(clientObject, remoteReferencesMethodId);
            answered = !env->ExceptionCheck();
            if (!answered) env->ExceptionClear();
        }
        if (answered) {
            // The references answer: the recovery has done its work. A status call that fails
            // (an administrative server that is down answers so for as long as it is) is asked
            // again by the main loop after each ping, not here at once, round after round.
            determineAdminServerStatus();
            ZEV_TRACE_DETAIL("call to getRemoteReferences() was successful");
            break;
        }
        ZEV_TRACE_DETAIL("call to getRemoteReferences() has thrown exception");
        // Waits before the next try. Shutdown is checked at the top of each round, so it ends the
        // loop even when the client never answered.
        waitServingNone(60);
    }
}

// Reads getAdminServer's sample set and parses its first row into process id, start time and
// status. A null or empty set, or an unreadable row, leaves the stored values as they were. A Java
// exception raises through the framed body.
unsigned ZEVEPMDataCollector::determineAdminServerStatus() {
    ZEV_ENTRY("ZEVEPMDataCollector::determineAdminServerStatus", ZEV_PUBLIC);
    const char* const self = "ZEVEPMDataCollector::determineAdminServerStatus";
    auto body = [&] {
        ZEVEPMLocalFrame frame(env, 10);
        frame.require();
        ZEV_TRACE_DETAIL("Making call to getAdminServer");
        jobject set = env->CallObjectMethod(clientObject, getAdminServerMethodId);
        if (jthrowable exception = takePendingException()) {
            // Once the client said the administrative server is away, saying it again is
            // no news: not reported, and never fatal.
            bool report = !(isAdminServerOffline() && getJavaExceptionCode(exception) == 101);
            if (report && printJavaException(exception, self) == 101) setAdminServerOffline();
            raiseJavaFailure(report && isFatalException(exception) ? FatalJava : RecoverableJava);
        }
        if (!set) return;
        // A set that answers means the administrative server is back, so the offline mark is
        // dropped.
        clearAdminServerOffline();
        requireSampleSet(set);
        if (sampleCount(set, self) == 0) return;
        RWCString row;
        if (!sampleRow(set, 0, row, self)) return;
        ZEV_TRACE_DUMP(0x08, row.data(), row.length(), "Sample row from getWASInstances follows");
        RWCString name, stdoutFile, stderrFile, verboseFile, cluster;
        unsigned processId = 0;
        // A process id of 0 and a status and start time of -1 are what is stored for any field the
        // parser leaves untouched.
        int status = -1;
        long long startTime = -1;
        int type = 1;
        parseAppServerSample(row.data(), name, processId, status, stdoutFile, stderrFile, verboseFile, startTime,
                             type, cluster);
        // Release stores pair with the acquire loads in handleFatalEPMException, which may read
        // these values from another call path.
        adminServerProcessId.store(processId, std::memory_order_release);
        adminServerStartTime.store(startTime, std::memory_order_release);
        setAdminServerStatus(status, true);
    };
    ZEV_RETURN(ZEV_EPM_FRAMED(body));
}
