/*
 * Describes sample type 31 to the sample factory. Its only string keys are the two workload names,
 * which ZEVWorkloadBaseSample holds, so it passes no member list. The anchor is built from keys 4,
 * 701, 702 and 700.
 */
#include "agent/samples/workload/ZEVWorkloadSumSample.h"

#include "agent/anchors/ZEVWorkloadSumAnchor.h"

using namespace ZEVAnchorArg;

// The same numeric keys as the exception sample, except that this list has 705 and the exception
// list has 812 and 813 instead.
const unsigned ZEVWorkloadSumSample::WorkloadSumSampleIntKeys[] = {
    314, 700, 703, 704, 732, 705, 706, 707, 708,  709,  710,  711, 712, 713, 714, 715,
    716, 717, 718, 719, 720, 721, 722, 723, 724,  725,  726,  727, 728, 729, 730, 731,
    4,   733, 734, 735, 736, 737, 738, 739, 1316, 1317, 1318, 740, 741, 742, 743};
const int ZEVWorkloadSumSample::NumWorkloadSumSampleIntKeys = ZEVCountOf(WorkloadSumSampleIntKeys);
const int ZEVWorkloadSumSample::WorkloadSumSampleStringKeys[] = {701, 702};
const int ZEVWorkloadSumSample::NumWorkloadSumSampletStringKeys = ZEVCountOf(WorkloadSumSampleStringKeys);

const ZEVSampleClass ZEVWorkloadSumSample::Class = {
    31,
    1,
    WorkloadSumSampleIntKeys,
    NumWorkloadSumSampleIntKeys,
    WorkloadSumSampleStringKeys,
    NumWorkloadSumSampletStringKeys,
    nullptr,
    0,  // the base holds both names
    ZEVBuildAnchor<ZEVWorkloadSumAnchor, Unsigned<4>, Text<701>, Text<702>, Signed<700>>,
    create,
    {WorkloadSumSampleIntKeys, NumWorkloadSumSampleIntKeys}};
