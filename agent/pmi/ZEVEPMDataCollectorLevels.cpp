// PMI instrumentation levels: setting one resource's level through the Java client (SETIL)
// and filing the servers' current module levels from the 5.x client's levels text.
#include "agent/pmi/ZEVEPMServerRegistry.h"
#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/pmi/ZEVEPMInstrumentationLevels.h"
#include "agent/pmi/ZEVEPMLocalFrame.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVEPMDC");

namespace {
typedef ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest SetILRequest;

// The client's message numbers that a SETIL answers as plain results: the command was
// wrong or the cell cannot take it, and the collector itself is fine.
struct SetILAnswer {
    // The number printJavaException gives for the exception that setInstrumentationLevel caught.
    int javaMessage;
    unsigned result;
};
// Searched in order; a number not listed here raises RecoverableJava.
const SetILAnswer SetILAnswers[] = {
    {110, ZEVReturnCode::InvalidResourceNameSetILCommand},
    {127, ZEVReturnCode::SETILNotBaseServer},
    {101, ZEVReturnCode::CellOrNodeManagerNotAvailable},
};

// Files the levels of the servers the agent knows; the pairs of any other are dropped.
class ServerLevels : public ZEVEPMInstrumentationLevels::Sink {
public:
    // Looks the name up in the current registry and, when found, clears its old levels so the
    // parsed set replaces them rather than merging with them; with no registry or an unknown name
    // it returns false and current is null.
    bool server(const char* name) override {
        ZEVEPMServerRegistry* registry = ZEVEPMServerRegistry::current();
        current = registry ? registry->findEPMServer(name) : nullptr;
        if (current) current->clearEPMInstrumentationLevels();
        return current != nullptr;
    }
    // Uses current unchecked, so it must only follow a server() call that returned true.
    void level(const char* module, long long value) override { current->setEPMInstrumentationLevel(module, value); }

private:
    // The server of the latest server() call; null before the first call and after an unknown
    // name.
    ZEVEPMServer* current = nullptr;
};
}  // namespace

// 3.5 and 4.0 clients are never asked for their levels.
unsigned ZEVEPMDataCollector::getPMIInstrumentationLevels(const char*) { return 0; }

// Builds a Java String[] of the request's path strings and calls the client's setInstruLevel with
// the server, that array and the level. It then refreshes the name cache and asks for the levels
// again, ignoring that second code. A listed Java message becomes a plain result; other exceptions
// raise, and a nonzero code from ZEV_EPM_FRAMED replaces result.
unsigned ZEVEPMDataCollector::setInstrumentationLevel(jstring server, EPMCollectionRequest* request,
                                                      const char* serverName) {
    ZEV_ENTRY("ZEVEPMDataCollector::setInstrumentationLevel", ZEV_PUBLIC);
    const char* const self = "ZEVEPMDataCollector::setInstrumentationLevel";
    // Only a SETIL request carries the path and level; any other request returns before any JNI
    // call.
    const auto* setil = dynamic_cast<const SetILRequest*>(request);
    if (!setil) {
        ZEV_TRACE_ERROR("A set-level request without a resource type; nothing set");
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidResourceTypePassedSETILCommand));
    }
    unsigned result = 0;
    auto body = [&] {
        ZEVEPMLocalFrame frame(env, 16);
        frame.require();
        const int count = setil->getNumStrings();
        jclass stringClass = env->FindClass("java/lang/String");
        if (takePendingException() || !stringClass) raiseJavaFailure(ZEVReturnCode::UnableLocateJavaLangStringClass);
        // Every slot of the array starts as this empty string before the loop overwrites it.
        jstring empty = env->NewStringUTF("");
        checkJavaException(self);
        jobjectArray path = env->NewObjectArray(count, stringClass, empty);
        if (takePendingException() || !path) raiseJavaFailure(ZEVReturnCode::UnableBuildStringArray);
        RWCString shown;
        for (int i = 0; i < count; ++i) {
            const char* element = setil->getString(i);
            jstring text = env->NewStringUTF(element);
            checkJavaException(self);
            env->SetObjectArrayElement(path, i, text);
            checkJavaException(self);
            // Each element string is dropped once stored, so the local references the loop holds
            // stay the same however long the path is.
            env->DeleteLocalRef(text);
            // Built only when detail trace is on; the path cell, node gives "cell" "node".
            if (ZEV_TRACE_ON(TAV6_DETAIL)) shown += RWCString(i ? " \"" : "\"") + element + "\"";
        }
        ZEV_TRACE_DETAIL(" SetInstrumentationLevel called with parameters %s %i", shown.data(),
                         static_cast<int>(setil->getLevel()));
        if (!setInstruLevelMethodId) {
            ZEV_TRACE_ERROR("The client has no setInstruLevel method");
            raiseJavaFailure(RecoverableJava);
        }
        env->CallVoidMethod(clientObject, setInstruLevelMethodId, server, path, static_cast<jint>(setil->getLevel()));
        if (jthrowable exception = takePendingException()) {
            const int message = printJavaException(exception, self);
            // Checked before the table, so a fatal exception raises whatever its message number.
            if (isFatalException(exception)) raiseJavaFailure(ZEVReturnCode::UnableCollectPMIDataFatalJavaException);
            for (const SetILAnswer& answer : SetILAnswers) {
                if (answer.javaMessage == message) {
                    result = answer.result;
                    // Leaves only the body, skipping the refresh, so the request gets the listed
                    // code.
                    return;
                }
            }
            raiseJavaFailure(RecoverableJava);
        }
        result = refreshNameCache(serverName);
        getPMIInstrumentationLevels(serverName);
    };
    const unsigned raised = ZEV_EPM_FRAMED(body);
    if (raised != 0) result = raised;
    ZEV_RETURN(result);
}

// Asks the client for the levels text, passing a null Java name when serverName is null or empty.
// It copies the text and hands it to ZEVEPMInstrumentationLevels::parse with a ServerLevels sink,
// which files the levels on known servers.
unsigned ZEVEPM50DataCollector::getPMIInstrumentationLevels(const char* serverName) {
    ZEV_ENTRY("ZEVEPM50DataCollector::getPMIInstrumentationLevels", ZEV_PUBLIC);
    const char* const self = "ZEVEPM50DataCollector::getPMIInstrumentationLevels";
    auto body = [&] {
        // With no client the body ends before any JNI call and no levels change.
        if (!clientObject) return;
        ZEVEPMLocalFrame frame(env, 16);
        frame.require();
        if (!getInstruLevelMethodId) {
            ZEV_TRACE_ERROR("The client has no getInstrumentationLevels method");
            raiseJavaFailure(RecoverableJava);
        }
        ZEV_TRACE_DETAIL("Making call to ZEVPMIClient.getInstrumentationLevels");
        jstring name = nullptr;
        if (serverName && *serverName) {
            name = env->NewStringUTF(serverName);
            checkJavaException(self);
        }
        auto levels = static_cast<jstring>(env->CallObjectMethod(clientObject, getInstruLevelMethodId, name));
        checkJavaException(self);
        // A null answer leaves every server's filed levels as they were.
        if (!levels) return;
        const char* chars = env->GetStringUTFChars(levels, nullptr);
        if (!chars) {
            // The pending exception is taken so none is left in the environment when the failure
            // is raised.
            takePendingException();
            raiseJavaFailure(RecoverableJava);
        }
        RWCString text(chars);
        env->ReleaseStringUTFChars(levels, chars);
        ServerLevels sink;
        ZEVEPMInstrumentationLevels::parse(text, sink);
    };
    ZEV_RETURN(ZEV_EPM_FRAMED(body));
}
