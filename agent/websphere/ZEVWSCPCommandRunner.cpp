#include "agent/websphere/ZEVWSCPCommandRunner.h"

#include "agent/core/ZEVAgent.h"
#include "agent/pmi/ZEVEPMDataCollector.h"

unsigned ZEVWSCPCommandRunner::run(int type, const char* commandLine, int mode, ZEVWSCP::Result& result) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    // The agent keeps whichever task its creator table made; only a PMI data collector runs
    // commands.
    ZEVEPMDataCollector* collector =
        agent ? dynamic_cast<ZEVEPMDataCollector*>(agent->getEPMDataCollector<ZEVAsynchronousTask>()) : nullptr;
    return runWith(collector, type, commandLine, mode, result);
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
