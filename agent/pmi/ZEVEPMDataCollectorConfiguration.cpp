// The collector's work on WebSphere's configuration rather than on PMI data: the profiler
// set-up of a server, the restart of a server's applications and the security property
// file lookups (which the configuration services own; the collector only asks them).
#include "agent/pmi/ZEVEPMCollectorSource.h"
#include "agent/pmi/ZEVEPMServer.h"
#include "agent/pmi/EPMConfigurationSetupRequest.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/ZEVEPMConfigServices.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/pmi/ZEVEPMLocalFrame.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVEPMDC");

namespace {
constexpr int MsgApplicationRestarted = 97;
constexpr int MsgNoApplicationRestarted = 131;
}  // namespace

ZEVEPMDataCollector::EPMConfigurationSetupRequest* ZEVEPMDataCollector::makeConfigurationSetupRequest(
    const char* serverName, int wla, int verboseGC, const char* instrFileName) {
    return new EPMConfigurationSetupRequest(serverName, wla, verboseGC, instrFileName);
}

unsigned ZEVEPMDataCollector::setupProfiler(ZEVEPMServer* server, int wla, int verboseGC,
                                            const char* instrFileName) {
    ZEV_ENTRY("ZEVEPMDataCollector::setupProfiler", ZEV_PUBLIC);
    ZEVEPMConfigServices* services = getConfigServices();
    if (!services || !server) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    const int port = services->getAdminServerBootstrapPort();
    const RWCString cluster = server->getEPMClusterName();
    const char* version = services->getFullWASVersion();
    const char* file = instrFileName ? instrFileName : EPMConfigurationSetupRequest::DefaultInstrFileName;
    // This runs on the command's thread: the collector thread's JNI environment is never
    // handed over, and the services answer the Java version they read on that thread.
    JNIEnv* const noEnv = nullptr;
    const bool clone = cluster.length() > 0 && version && version[0] == '4';
    auto setup = clone ? &ZEVEPMConfigServices::setupWASCloneConfiguration : &ZEVEPMConfigServices::setupWASConfiguration;
    ZEV_RETURN((services->*setup)(noEnv, getEPMHostName(), server->getEPMServerName(), port, wla, verboseGC, file));
}

unsigned ZEVEPM50DataCollector::setupV5Profiler(const char* serverName, int wla, int verboseGC,
                                                const char* instrFileName) {
    ZEV_ENTRY("ZEVEPM50DataCollector::setupV5Profiler", ZEV_PUBLIC);
    ZEVEPMConfigServices* services = getConfigServices();
    if (!services) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    unsigned result = services->setupWASConfiguration(env, getEPMHostName(), serverName, 0, wla, verboseGC,
                                                      instrFileName);
    // The services describe and clear a Java exception of the client's configuration calls
    // and answer 31 for it; one they left pending is reported and cleared here.
    if (jthrowable exception = takePendingException()) {
        printJavaException(exception, "ZEVEPM50DataCollector::setupV5Profiler");
        env->DeleteLocalRef(exception);
        result = FatalJava;
    }
    // Either way the client may be lost: the request ends with 31 and the collector recovers.
    if (result == FatalJava) raiseJavaFailure(FatalJava);
    ZEV_RETURN(result);
}

unsigned ZEVEPM50DataCollector::restartApps(jstring serverName, const char* appMasks, const char* nodeName) {
    ZEV_ENTRY("ZEVEPM50DataCollector::restartApps", ZEV_PUBLIC);
    const char* const self = "ZEVEPM50DataCollector::restartApps";
    unsigned result = 0;
    auto body = [&] {
        ZEVEPMLocalFrame frame(env, 16);
        frame.require();
        if (!restartAppsMethodId) {
            jmethodID method = env->GetMethodID(clientClass, "restartApps",
                                                "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/util/List;");
            if (takePendingException() || !method) {
                ZEV_TRACE_ERROR("The client has no restartApps method");
                raiseJavaFailure(RecoverableJava);
            }
            restartAppsMethodId = method;
        }
        jstring node = nullptr;
        jstring masks = nullptr;
        if (nodeName) {
            node = env->NewStringUTF(nodeName);
            checkJavaException(self);
        }
        if (appMasks) {
            masks = env->NewStringUTF(appMasks);
            checkJavaException(self);
        }
        // The client takes the node before the masks.
        jobject list = env->CallObjectMethod(clientObject, restartAppsMethodId, serverName, node, masks);
        checkJavaException(self);
        if (!list) return;
        jclass listClass = env->GetObjectClass(list);
        jmethodID size = env->GetMethodID(listClass, "size", "()I");
        if (takePendingException()) size = nullptr;
        jmethodID get = env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
        if (takePendingException()) get = nullptr;
        if (!size || !get) raiseJavaFailure(RecoverableJava);
        jclass stringClass = env->FindClass("java/lang/String");
        if (takePendingException() || !stringClass) raiseJavaFailure(ZEVReturnCode::UnableLocateJavaLangStringClass);
        const int count = env->CallIntMethod(list, size);
        checkJavaException(self);
        if (count <= 0) {
            ZEVLogNumberedMessage(1, __FILE__, self, __LINE__, MsgNoApplicationRestarted, appMasks ? appMasks : "");
            result = ZEVReturnCode::NoApplicationsWereRestarted;
            return;
        }
        for (int i = 0; i < count; ++i) {
            jobject element = env->CallObjectMethod(list, get, i);
            checkJavaException(self);
            // Only a name can be reported; anything else in the list is passed over.
            if (!element || env->IsInstanceOf(element, stringClass) != JNI_TRUE) {
                ZEV_TRACE_ERROR("Element %i of the restarted applications is not a name; skipped", i);
                if (element) env->DeleteLocalRef(element);
                continue;
            }
            auto name = static_cast<jstring>(element);
            const char* chars = env->GetStringUTFChars(name, nullptr);
            if (!chars) {
                takePendingException();
                raiseJavaFailure(RecoverableJava);
            }
            ZEVLogNumberedMessage(1, __FILE__, self, __LINE__, MsgApplicationRestarted, chars);
            env->ReleaseStringUTFChars(name, chars);
            env->DeleteLocalRef(element);
        }
    };
    const unsigned raised = ZEV_EPM_FRAMED(body);
    if (raised != 0) result = raised;
    ZEV_RETURN(result);
}

RWCString ZEVEPMDataCollector::findSasServerPropsFileName() {
    ZEVEPMConfigServices* services = getConfigServices();
    return services ? services->findSasServerPropsFileName() : RWCString();
}

RWCString ZEVEPMDataCollector::findSasClientPropsFileName() {
    ZEVEPMDataCollector* collector = ZEVEPMCollectorSource::currentCollector();
    ZEVEPMConfigServices* services = collector ? collector->getConfigServices() : nullptr;
    return services ? services->findSasClientPropsFileName() : RWCString();
}
