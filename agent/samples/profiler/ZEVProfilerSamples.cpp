/*
 * Gathers the profiler's nineteen sample classes into one list and registers them all. The table
 * is a function-local static, built on the first call, so the list that sampleClasses answers
 * points at storage that outlives every call.
 */
#include "agent/samples/profiler/ZEVProfilerSamples.h"

#include "agent/samples/profiler/ZEVAFDetailSample.h"
#include "agent/samples/profiler/ZEVCThreadSample.h"
#include "agent/samples/profiler/ZEVClassHeapUsageDetailSample.h"
#include "agent/samples/profiler/ZEVClassHeapUsageReferenceSample.h"
#include "agent/samples/profiler/ZEVClassHeapUsageSummarySample.h"
#include "agent/samples/profiler/ZEVContentionByMethodSample.h"
#include "agent/samples/profiler/ZEVContentionByWorkloadSample.h"
#include "agent/samples/profiler/ZEVContentionSample.h"
#include "agent/samples/profiler/ZEVGCDetailSample.h"
#include "agent/samples/profiler/ZEVGarbageCollectionSample.h"
#include "agent/samples/profiler/ZEVHeapSample.h"
#include "agent/samples/profiler/ZEVMethodSummarySample.h"
#include "agent/samples/profiler/ZEVMethodUsageSample.h"
#include "agent/samples/profiler/ZEVMonitorAccessByMethodNWorkloadSample.h"
#include "agent/samples/profiler/ZEVMonitorAccessByMethodSummerySample.h"
#include "agent/samples/profiler/ZEVProfilerError.h"
#include "agent/samples/profiler/ZEVProfilerResourceSample.h"
#include "agent/samples/profiler/ZEVWorkloadHeapAllocByMethodSample.h"
#include "agent/samples/profiler/ZEVWorkloadHeapUsageSummarySample.h"

ZEVSampleClassList ZEVProfilerSamples::sampleClasses() {
    // The table is kept in sample-type order, as the header states. A new class goes in at its
    // type's place, with its header included above. The count comes from the array itself, so
    // nothing else needs to change.
    static const ZEVSampleClass* const Classes[] = {
        &ZEVCThreadSample::Class,
        &ZEVMethodUsageSample::Class,
        &ZEVContentionSample::Class,
        &ZEVHeapSample::Class,
        &ZEVGarbageCollectionSample::Class,
        &ZEVProfilerError::Class,
        &ZEVProfilerResourceSample::Class,
        &ZEVMethodSummarySample::Class,
        &ZEVAFDetailSample::Class,
        &ZEVGCDetailSample::Class,
        &ZEVClassHeapUsageSummarySample::Class,
        &ZEVWorkloadHeapUsageSummarySample::Class,
        &ZEVClassHeapUsageDetailSample::Class,
        &ZEVClassHeapUsageReferenceSample::Class,
        &ZEVWorkloadHeapAllocByMethodSample::Class,
        &ZEVContentionByWorkloadSample::Class,
        &ZEVContentionByMethodSample::Class,
        &ZEVMonitorAccessByMethodSummerySample::Class,
        &ZEVMonitorAccessByMethodNWorkloadSample::Class,
    };
    return {Classes, ZEVCountOf(Classes)};
}

// Each call builds the list anew over the same static table and hands it to registerAll, whose
// answer is passed back unchanged.
int ZEVProfilerSamples::registerSampleClasses() { return sampleClasses().registerAll(); }
