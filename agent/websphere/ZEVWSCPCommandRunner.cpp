#include "agent/websphere/ZEVWSCPCommandRunner.h"

#include "agent/pmi/ZEVEPMCollectorSource.h"
#include "agent/pmi/ZEVEPMDataCollector.h"

unsigned ZEVWSCPCommandRunner::run(int type, const char* commandLine, int mode, ZEVWSCP::Result& result) {
    // Only a PMI data collector runs commands; the agent may hold a task of another class.
    return runWith(ZEVEPMCollectorSource::currentCollector(), type, commandLine, mode, result);
}

unsigned ZEVWSCPCommandRunner::runWith(ZEVEPMDataCollector* collector, int type, const char* commandLine,
                                       int mode, ZEVWSCP::Result& result) {
    if (!collector) return ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable;
    ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest request(type, commandLine, mode);
    unsigned rc = collector->startProcessingAsynchRequest(request);
    // Not queued: nobody will complete it.
    if (rc != 0) return rc;
    request.get();
    rc = request.getReturnCode();
    if (rc != 0) return rc;
    result.standardOutput = request.getReturnString();
    result.standardError = request.getErrorString();
    result.exitCode = request.getProcessRC();
    return rc;
}
