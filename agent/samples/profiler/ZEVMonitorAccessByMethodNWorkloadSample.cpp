/*
 * Describes the lock-access sample of one method by one workload (type 79) to the sample factory.
 * Its anchor takes key 4, the signed key 1312 and five texts. Two of those texts, 1313 and 1314,
 * form type 78's anchor, and 1310, 1311 and 1315 are added to them. Its int keys are type 78's
 * with 1312 added.
 */
#include "agent/samples/profiler/ZEVMonitorAccessByMethodNWorkloadSample.h"

#include "agent/anchors/ZEVMonitorAccessByMethodNWorkloadResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCMOSA");

using namespace ZEVAnchorArg;

const unsigned ZEVMonitorAccessByMethodNWorkloadSample::ZEVMonitorAccessByMethodNWorkloadSampleIntKeys[] = {
    314, 4, 1312, 1316, 1317, 1318, 1319};
const int ZEVMonitorAccessByMethodNWorkloadSample::NumZEVMonitorAccessByMethodNWorkloadSampleIntKeys =
    ZEVCountOf(ZEVMonitorAccessByMethodNWorkloadSampleIntKeys);
const int ZEVMonitorAccessByMethodNWorkloadSample::ZEVMonitorAccessByMethodNWorkloadSampleStringKeys[] = {
    1313, 1314, 1310, 1311, 1315};
const int ZEVMonitorAccessByMethodNWorkloadSample::NumZEVMonitorAccessByMethodNWorkloadSampleStringKeys =
    ZEVCountOf(ZEVMonitorAccessByMethodNWorkloadSampleStringKeys);

// The record names the string-key list twice and the int-key list again as its closing pair.
const ZEVSampleClass ZEVMonitorAccessByMethodNWorkloadSample::Class = {
    79,
    1,
    ZEVMonitorAccessByMethodNWorkloadSampleIntKeys,
    NumZEVMonitorAccessByMethodNWorkloadSampleIntKeys,
    ZEVMonitorAccessByMethodNWorkloadSampleStringKeys,
    NumZEVMonitorAccessByMethodNWorkloadSampleStringKeys,
    ZEVMonitorAccessByMethodNWorkloadSampleStringKeys,
    NumZEVMonitorAccessByMethodNWorkloadSampleStringKeys,
    ZEVBuildAnchor<ZEVMonitorAccessByMethodNWorkloadResourceAnchor, Unsigned<4>, Text<1310>, Text<1311>,
                   Signed<1312>, Text<1313>, Text<1314>, Text<1315>>,
    create,
    {ZEVMonitorAccessByMethodNWorkloadSampleIntKeys, NumZEVMonitorAccessByMethodNWorkloadSampleIntKeys}};
