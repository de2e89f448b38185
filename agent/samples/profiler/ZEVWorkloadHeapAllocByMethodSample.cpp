/*
 * Describes the by-method allocation sample (type 63) to the sample factory. Its anchor extends
 * type 57's (text 10, key 4, texts 701 and 702, signed key 700) with texts 1006 and 1007 and
 * signed key 1009. Its key lists are type 57's with those three keys added.
 */
#include "agent/samples/profiler/ZEVWorkloadHeapAllocByMethodSample.h"

#include "agent/anchors/ZEVWorkloadHeapAllocByMethodResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCCMSA");

using namespace ZEVAnchorArg;

namespace {
// The string members in the order the class holds them.
const int Members[] = {10, 701, 702, 1006, 1007};
}  // namespace

const unsigned ZEVWorkloadHeapAllocByMethodSample::WorkloadHeapAllocByMethodSampleIntKeys[] = {314, 4, 1001,
                                                                                               700, 1009};
const int ZEVWorkloadHeapAllocByMethodSample::NumWorkloadHeapAllocByMethodSampleIntKeys =
    ZEVCountOf(WorkloadHeapAllocByMethodSampleIntKeys);
// These are the same five keys as Members in another order. The record takes this list next to the
// int keys and Members in the following pair of slots, so each order fills its own slot.
const int ZEVWorkloadHeapAllocByMethodSample::WorkloadHeapAllocByMethodSampleStringKeys[] = {701, 702, 10,
                                                                                             1006, 1007};
const int ZEVWorkloadHeapAllocByMethodSample::NumWorkloadHeapAllocByMethodSampleStringKeys =
    ZEVCountOf(WorkloadHeapAllocByMethodSampleStringKeys);

const ZEVSampleClass ZEVWorkloadHeapAllocByMethodSample::Class = {
    63,
    1,
    WorkloadHeapAllocByMethodSampleIntKeys,
    NumWorkloadHeapAllocByMethodSampleIntKeys,
    WorkloadHeapAllocByMethodSampleStringKeys,
    NumWorkloadHeapAllocByMethodSampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVWorkloadHeapAllocByMethodResourceAnchor, Text<10>, Unsigned<4>, Text<701>, Text<702>,
                   Signed<700>, Text<1006>, Text<1007>, Signed<1009>>,
    create,
    {WorkloadHeapAllocByMethodSampleIntKeys, NumWorkloadHeapAllocByMethodSampleIntKeys}};
