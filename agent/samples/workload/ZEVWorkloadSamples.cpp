/*
 * Lists the workload-analysis sample classes once and registers them together;
 * registerSampleClasses runs registerAll on the list from sampleClasses.
 */
#include "agent/samples/workload/ZEVWorkloadSamples.h"

#include "agent/samples/workload/ZEVAppServerOverviewSample.h"
#include "agent/samples/workload/ZEVCTGSummarySample.h"
#include "agent/samples/workload/ZEVDataSourceDetSample.h"
#include "agent/samples/workload/ZEVHTTPSample.h"
#include "agent/samples/workload/ZEVInflightDetailSample.h"
#include "agent/samples/workload/ZEVInflightSummarySample.h"
#include "agent/samples/workload/ZEVMQAccessSample.h"
#include "agent/samples/workload/ZEVMessageSample.h"
#include "agent/samples/workload/ZEVWorkloadDetailSample.h"
#include "agent/samples/workload/ZEVWorkloadExceptionSample.h"
#include "agent/samples/workload/ZEVWorkloadSumSample.h"

ZEVSampleClassList ZEVWorkloadSamples::sampleClasses() {
    // A function-local static array of pointers to the classes' static descriptions, so the
    // returned list stays valid for the whole program. The order is types 31 to 36, then the
    // overview class, then 62, 64, 65 and 66.
    static const ZEVSampleClass* const Classes[] = {
        &ZEVWorkloadSumSample::Class,       &ZEVWorkloadDetailSample::Class,    &ZEVHTTPSample::Class,
        &ZEVDataSourceDetSample::Class,     &ZEVMQAccessSample::Class,          &ZEVWorkloadExceptionSample::Class,
        &ZEVAppServerOverviewSample::Class, &ZEVMessageSample::Class,           &ZEVInflightSummarySample::Class,
        &ZEVInflightDetailSample::Class,    &ZEVCTGSummarySample::Class,
    };
    return {Classes, ZEVCountOf(Classes)};
}

int ZEVWorkloadSamples::registerSampleClasses() { return sampleClasses().registerAll(); }
