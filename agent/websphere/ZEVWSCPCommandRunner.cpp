#include "agent/websphere/ZEVWSCPCommandRunner.h"

#include "agent/pmi/ZEVEPMCollectorSource.h"
#include "agent/pmi/ZEVEPMDataCollector.h"

#include <exception>

unsigned ZEVWSCPCommandRunner::run(int type, const char* commandLine, int mode, ZEVWSCP::Result& result,
                                   const std::function<void()>& runs) {
    // Only a PMI data collector runs commands; the agent may hold a task of another class.
    return runWith(ZEVEPMCollectorSource::currentCollector(), type, commandLine, mode, result, runs);
}

unsigned ZEVWSCPCommandRunner::runWith(ZEVEPMDataCollector* collector, int type, const char* commandLine,
                                       int mode, ZEVWSCP::Result& result, const std::function<void()>& runs) {
    if (!collector) return ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable;
    ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest request(type, commandLine, mode);
    if (runs) request.holdRun();
    unsigned rc = collector->startProcessingAsynchRequest(request);
    // Not queued: nobody will complete it.
    if (rc != 0) return rc;
    if (runs && request.awaitTaken()) {
        // The runner's thread waits for the word: it is given whatever runs does, and the
        // request outlives the run.
        std::exception_ptr raised;
        try {
            runs();
        } catch (...) {
            raised = std::current_exception();
        }
        request.letRun(!raised);
        if (raised) {
            request.get();
            std::rethrow_exception(raised);
        }
    }
    request.get();
    rc = request.getReturnCode();
    if (rc != 0) return rc;
    result.standardOutput = request.getReturnString();
    result.standardError = request.getErrorString();
    result.exitCode = request.getProcessRC();
    return rc;
}
