// The collector's side of the Java command runner: making it once the JVM exists, handing it
// commands, and deleting it at shut-down.
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVEPMDC");

unsigned ZEVEPMDataCollector::startAsyncProcessHandler() {
    ZEV_ENTRY("ZEVEPMDataCollector::startAsyncProcessHandler", ZEV_PUBLIC);
    auto* handler = new ZEVJavaAsynchProcessHandler(this);
    // Not under the task lock: the runner's thread takes it to attach itself.
    if (!handler->startBackgroundThread()) {
        delete handler;
        ZEV_RETURN(0u);
    }
    lock(ZEVExclusive, ZEVWait);
    asyncProcessHandler = handler;
    release(ZEVExclusive);
    ZEV_RETURN(1u);
}

unsigned ZEVEPMDataCollector::startProcessingAsynchRequest(
    ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest& request) {
    ZEV_ENTRY("ZEVEPMDataCollector::startProcessingAsynchRequest", ZEV_PUBLIC);
    unsigned rc = ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable;
    // The task lock keeps the runner alive while the request is queued with it.
    lock(ZEVExclusive, ZEVWait);
    if (asyncProcessHandler) rc = asyncProcessHandler->startProcessing(request);
    release(ZEVExclusive);
    ZEV_RETURN(rc);
}

void ZEVEPMDataCollector::deleteAsyncProcessHandler() {
    lock(ZEVExclusive, ZEVWait);
    ZEVJavaAsynchProcessHandler* handler = asyncProcessHandler;
    asyncProcessHandler = nullptr;
    release(ZEVExclusive);
    // Its destructor stops its thread and completes what it still holds with 84.
    delete handler;
}
