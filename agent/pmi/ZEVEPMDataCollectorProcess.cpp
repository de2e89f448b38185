// Executing one collection request: the Java call of its collection type, the answer's
// rows as samples in the request, the Java-exception rule of requests and the completion.
#include "agent/pmi/ZEVEPMServerRegistry.h"
#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/EPMConfigurationSetupRequest.h"
#include "agent/pmi/RestartAppsRequest.h"
#include "agent/pmi/EPMServletCollectionRequest.h"
#include "agent/pmi/EPMEJBMethodCollectionRequest.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/pmi/ZEVEPMLocalFrame.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVEPMDC");

namespace {
typedef ZEVEPMDataCollector::EPMCollectionRequest Request;

// The client's message number for a server whose PMI is not enabled.
constexpr int PMINotEnabledMessage = 115;

// The Java strings of one request: an empty name is a null string.
struct RequestNames {
    jstring server;
    jstring resource;
    jstring virtualHost;
    jstring application;
    jstring container;
    jstring ejb;
    jstring method;
    jstring servletKey;
};

// A plain function pointer; the table's lambdas capture nothing, so each converts to it.
typedef jobject (*DataCall)(ZEVEPMDataCollector&, const RequestNames&);

// One collection type: its trace text, the sample type of its rows and its Java call. The
// rows after EPMWebApplicationData need the server's PMI to be enabled.
struct DataRow {
    long long type;
    const char* trace;
    int sampleType;
    bool needsPmi;
    DataCall call;
};

// findDataRow takes the first row whose type matches; sampleType 0 on EPMAllPMIData means each
// set's own type is asked in processSampleSet.
const DataRow DataRows[] = {
    {Request::EPMAllPMIData, "Calling takeSamples method for EPM client", 0, false,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getAllSamples(n.server); }},
    {Request::EPMAppServerData, "Calling to get app server data", 1, false,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getAppServerSample(n.server); }},
    {Request::EPMContainerData, "Calling to get container data", 2, false,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getContainerSample(n.server, n.resource); }},
    {Request::EPMTransactionData, "Calling to get transaction data", 3, false,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getTransactionSample(n.server, n.resource); }},
    {Request::EPMDBConnectionPoolData, "Calling to get DB connection data", 7, false,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getDBConnectionPoolSample(n.server, n.resource); }},
    {Request::EPMWebApplicationData, "Calling to get application data", 8, false,
     [](ZEVEPMDataCollector& c, const RequestNames& n) {
         return c.getWebApplicationSample(n.server, n.virtualHost, n.application);
     }},
    {Request::EPMObjectPoolData, "Calling to get object pool data", 4, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getObjectPoolSample(n.server, n.resource); }},
    {Request::EPMEJBData, "Calling to get EJB data", 5, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getEJBSample(n.server, n.container, n.ejb); }},
    {Request::EPMEJBMethodData, "Calling to get EJB method data", 6, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) {
         return c.getEJBMethodSample(n.server, n.container, n.ejb, n.method);
     }},
    {Request::EPMServletData, "Calling to get servlet data", 9, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) {
         return c.getServletSample(n.server, n.virtualHost, n.application, n.servletKey);
     }},
    {Request::EPMCacheData, "Calling to get Cache data", 67, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getCacheSample(n.server); }},
    {Request::EPMCacheTemplateData, "Calling to get Cache Template data", 68, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getCacheTemplateSample(n.server, n.resource); }},
    {Request::EPMJ2CPoolData, "Calling to get J2C Pool data", 69, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getJ2CPoolSample(n.server, n.resource); }},
    {Request::EPMORBData, "Calling to get ORB data", 70, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getORBSample(n.server); }},
    {Request::EPMORBInterceptorData, "Calling to get ORB Interceptor data", 71, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getORBInterceptorSample(n.server, n.resource); }},
    {Request::EPMServletSessionsData, "Calling to get Servlet Sessions data", 72, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getServletSessionsSample(n.server, n.resource); }},
    {Request::EPMThreadPoolData, "Calling to get Thread Pool data", 73, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getThreadPoolSample(n.server, n.resource); }},
    {Request::EPMWLMServerData, "Calling to get WLM server data", 75, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getWLMServerSample(n.server); }},
    {Request::EPMWLMClientData, "Calling to get WLM client data", 74, true,
     [](ZEVEPMDataCollector& c, const RequestNames& n) { return c.getWLMClientSample(n.server); }},
};

// Null for a type not in the table, which process treats as needing PMI and then makes no call
// for.
const DataRow* findDataRow(long long type) {
    for (const DataRow& row : DataRows)
        if (row.type == type) return &row;
    return nullptr;
}
}  // namespace

// Runs one request. Five control types go straight to their own methods; any other type is checked
// against the server's PMI state, called through its DataRows row, and its answer turned into rows
// of the request. A nonzero code from ZEV_EPM_FRAMED, set when the body raised, replaces code, and
// with MarkRequestComplete the request is completed with the final code.
unsigned ZEVEPMDataCollector::process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark) {
    ZEV_ENTRY("ZEVEPMDataCollector::process", ZEV_PUBLIC);
    const char* const self = "ZEVEPMDataCollector::process";
    unsigned code = 0;
    auto body = [&] {
        ZEVEPMLocalFrame frame(env, 32);
        frame.require();
        const char* name = request->getApplicationServerName();
        // A Java string of a name, null when the name is empty.
        auto javaName = [&](const char* text) -> jstring {
            if (!text || !*text) return nullptr;
            jstring made = env->NewStringUTF(text);
            checkJavaException(self);
            return made;
        };
        // Unlike javaName, the server name always becomes a Java string; an empty name gives an
        // empty string, not null.
        jstring jname = env->NewStringUTF(name);
        checkJavaException(self);
        long long type = request->getType();
        // The control types return here, before the PMI check, so they run even for a server whose
        // PMI is off.
        switch (type) {
        case EPMCollectionRequest::EPMPing:
            ZEV_TRACE_DETAIL("Calling to ping application server");
            code = pingApplicationServers(name);
            return;
        case EPMCollectionRequest::EPMDiscoverServers:
            ZEV_TRACE_DETAIL("Calling to enumerateApplicationServers");
            code = enumerateApplicationServers();
            return;
        case EPMCollectionRequest::EPMSetInstrumentationLevel:
            ZEV_TRACE_DETAIL("Calling to set instrumentation level");
            code = setInstrumentationLevel(jname, request, name);
            return;
        case EPMCollectionRequest::EPMConfigurationSetup:
            // Here and for a restart below, a request of another class leaves code 0 and makes no
            // call.
            if (auto* setup = dynamic_cast<EPMConfigurationSetupRequest*>(request)) {
                ZEV_TRACE_DETAIL("Calling to set up the profiler configuration");
                code = setupV5Profiler(name, setup->getWLA(), setup->getVerboseGC(), setup->getInstrFileName());
            }
            return;
        case EPMCollectionRequest::EPMRestartApps:
            if (auto* restart = dynamic_cast<RestartAppsRequest*>(request))
                code = restartApps(jname, restart->getAppMasks(), restart->getNodeName());
            return;
        default:
            break;
        }

        ZEVEPMServerRegistry* registry = ZEVEPMServerRegistry::current();
        ZEVEPMServer* server = registry ? registry->findEPMServer(name) : nullptr;
        // A request for a server the agent does not know is served as for an enabled one.
        bool pmiEnabled = !server || server->isEPMEnabled();
        const DataRow* row = findDataRow(type);
        // For example, EPMObjectPoolData for a known server with PMI off returns PMINotEnabled
        // with no Java call, while EPMAppServerData for that server is still asked.
        bool gated = !row || row->needsPmi;
        if (gated && !pmiEnabled) {
            code = ZEVReturnCode::PMINotEnabled;
            return;
        }
        // A value that names no kind of data (two bits, say) makes no call.
        if (!row) return;

        // The resource name goes into every call's names; the other names are filled only when the
        // request is of the matching class, and stay null otherwise or when empty.
        RequestNames names{jname, javaName(request->getResourceName()), nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr};
        if (auto* application = dynamic_cast<EPMApplicationCollectionRequest*>(request)) {
            names.virtualHost = javaName(application->getVirtualHostName());
            names.application = javaName(application->getApplicationName());
        }
        if (auto* servlet = dynamic_cast<EPMServletCollectionRequest*>(request)) {
            // The key is the servlet name and the JSP path joined with no separator: "S" and
            // "/a.jsp" give "S/a.jsp"; both empty give a null string.
            RWCString key = RWCString(servlet->getServletName()) + servlet->getJSPPathName();
            names.servletKey = javaName(key.data());
        }
        if (auto* ejb = dynamic_cast<EPMEJBCollectionRequest*>(request)) {
            names.container = javaName(ejb->getContainerName());
            names.ejb = javaName(ejb->getEJBName());
        }
        if (auto* method = dynamic_cast<EPMEJBMethodCollectionRequest*>(request))
            names.method = javaName(method->getMethodName());

        ZEV_TRACE_IF(TAV6_DETAIL, "%s", row->trace);
        jobject result = row->call(*this, names);
        if (jthrowable exception = takePendingException()) {
            // Once a server's PMI is known to be off, its 115 is no news.
            const bool known = !pmiEnabled && getJavaExceptionCode(exception) == PMINotEnabledMessage;
            if (known || printJavaException(exception, self) == PMINotEnabledMessage) {
                // Marking the server off makes later gated requests for it return PMINotEnabled
                // without calling Java.
                if (!known && server) server->setEPMDisabled();
                // The cell's whole answer: the server has no PMI data.
                request->setPMINotEnabled();
            }
            // The failure is raised even for 115, after the request is marked, so code then comes
            // from the raised failure.
            raiseJavaFailure(isFatalException(exception) ? FatalJava : RecoverableJava);
        }
        // A null answer leaves code 0 and adds no rows.
        if (!result) return;
        if (type != EPMCollectionRequest::EPMAllPMIData) {
            code = processSampleSet(request, result, row->sampleType);
            return;
        }
        // The list is the client's "java/util/ArrayList": its methods are taken from there.
        static jclass listClass = nullptr;
        static jmethodID listSize = nullptr;
        static jmethodID listGet = nullptr;
        if (!listClass) {
            jclass list = env->FindClass("java/util/ArrayList");
            if (takePendingException() || !list) raiseJavaFailure(RecoverableJava);
            listSize = env->GetMethodID(list, "size", "()I");
            if (takePendingException()) listSize = nullptr;
            listGet = env->GetMethodID(list, "get", "(I)Ljava/lang/Object;");
            if (takePendingException()) listGet = nullptr;
            if (!listSize || !listGet) raiseJavaFailure(RecoverableJava);
            listClass = static_cast<jclass>(env->NewGlobalRef(list));
        }
        // Anything but a list raises before a single row is added.
        if (env->IsInstanceOf(result, listClass) != JNI_TRUE) {
            ZEV_TRACE_ERROR("takeSamples answered something that is not a list");
            raiseJavaFailure(RecoverableJava);
        }
        // Called before the loop, which tests each element against sampleClass.
        resolveSampleSetMethods();
        int count = env->CallIntMethod(result, listSize);
        checkJavaException(self);
        for (int i = 0; i < count; ++i) {
            jobject element = env->CallObjectMethod(result, listGet, i);
            checkJavaException(self);
            // A null element holds no reference, so it is skipped before the delete below.
            if (!element) continue;
            if (env->IsInstanceOf(element, sampleClass) != JNI_TRUE) {
                ZEV_TRACE_ERROR("A list element that is not a sample set is skipped");
            } else {
                // Type 0 makes each set report its own type; a nonzero code ends the body at once
                // and later sets are not read.
                code = processSampleSet(request, element, 0);
                if (code != 0) return;
            }
            // Each element is dropped after use, so a long list does not pile up local references
            // in the frame of 32.
            env->DeleteLocalRef(element);
        }
    };
    unsigned raised = ZEV_EPM_FRAMED(body);
    if (raised != 0) code = raised;
    // Without MarkRequestComplete the caller gets the code and the request is not completed here.
    if (mark == MarkRequestComplete) {
        request->setComplete(code);
        // Completed first: its owner may go on at once, while the collector recovers.
        if (code == FatalJava)
            ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode(code)));
    }
    ZEV_RETURN(code);
}

// Reads each row of a sample set as text and inserts it into the request under the given sample
// type. With type 0 the set is asked for its type at the first row read, and that answer is kept.
// A set answering 5 files every row as 5, while one answering 0 is asked again at each row and all
// its rows are dropped.
unsigned ZEVEPMDataCollector::processSampleSet(EPMCollectionRequest* request, jobject sampleSet, int type) {
    ZEV_ENTRY("ZEVEPMDataCollector::processSampleSet", ZEV_PUBLIC);
    const char* const self = "ZEVEPMDataCollector::processSampleSet";
    requireSampleSet(sampleSet);
    int count = sampleCount(sampleSet, self);
    for (int i = 0; i < count; ++i) {
        RWCString row;
        // A row that cannot be read is skipped before the type is asked, so a set whose rows all
        // fail is never asked for its type.
        if (!sampleRow(sampleSet, i, row, self)) continue;
        ZEV_TRACE_DUMP(0x08, row.data(), row.length(), "Sample row follows");
        if (type == 0) {
            type = env->CallIntMethod(sampleSet, sampleTypeMethodId);
            checkJavaException(self);
        }
        // A type the sample factory does not know gives no sample: the row is dropped.
        if (type != 0) request->insertRow(type, row.data());
    }
    // Rows dropped for want of a type do not change the code.
    ZEV_RETURN(0u);
}
