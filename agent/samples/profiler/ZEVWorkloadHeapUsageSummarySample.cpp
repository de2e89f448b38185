/*
 * Describes the per-workload allocation sample (type 57) to the sample factory. Its anchor is text
 * 10, key 4, texts 701 and 702, and signed key 700. Two samples that differ only in keys 314 or
 * 1001 therefore share one anchor.
 */
#include "agent/samples/profiler/ZEVWorkloadHeapUsageSummarySample.h"

#include "agent/anchors/ZEVWorkloadHeapUsageSummaryResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCCWSA");

using namespace ZEVAnchorArg;

namespace {
// The string members in the order the class holds them.
const int Members[] = {10, 701, 702};
}  // namespace

const unsigned ZEVWorkloadHeapUsageSummarySample::WorkloadHeapUsageSummarySampleIntKeys[] = {314, 4, 1001,
                                                                                             700};
const int ZEVWorkloadHeapUsageSummarySample::NumWorkloadHeapUsageSummarySampleIntKeys =
    ZEVCountOf(WorkloadHeapUsageSummarySampleIntKeys);
// Holds the same three keys as Members in another order; each list fills its own slot of the
// record.
const int ZEVWorkloadHeapUsageSummarySample::WorkloadHeapUsageSummarySampleStringKeys[] = {701, 702, 10};
const int ZEVWorkloadHeapUsageSummarySample::NumWorkloadHeapUsageSummarySampleStringKeys =
    ZEVCountOf(WorkloadHeapUsageSummarySampleStringKeys);

// Type 63 repeats this layout and adds more keys.
const ZEVSampleClass ZEVWorkloadHeapUsageSummarySample::Class = {
    57,
    1,
    WorkloadHeapUsageSummarySampleIntKeys,
    NumWorkloadHeapUsageSummarySampleIntKeys,
    WorkloadHeapUsageSummarySampleStringKeys,
    NumWorkloadHeapUsageSummarySampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVWorkloadHeapUsageSummaryResourceAnchor, Text<10>, Unsigned<4>, Text<701>, Text<702>,
                   Signed<700>>,
    create,
    {WorkloadHeapUsageSummarySampleIntKeys, NumWorkloadHeapUsageSummarySampleIntKeys}};
