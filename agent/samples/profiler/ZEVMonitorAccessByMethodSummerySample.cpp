/*
 * Describes the lock-access sample of one method over all workloads (type 78) to the sample
 * factory. Its anchor takes key 4 and texts 1313 and 1314. Type 79 keeps all three of these anchor
 * keys and adds more of its own.
 */
#include "agent/samples/profiler/ZEVMonitorAccessByMethodSummerySample.h"

#include "agent/anchors/ZEVMonitorAccessByMethodSummeryResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCMNSA");

using namespace ZEVAnchorArg;

// These are type 79's int keys without 1312; keys 1316 to 1319 appear in both types.
const unsigned ZEVMonitorAccessByMethodSummerySample::ZEVMonitorAccessByMethodSummerySampleIntKeys[] = {
    314, 4, 1316, 1317, 1318, 1319};
const int ZEVMonitorAccessByMethodSummerySample::NumZEVMonitorAccessByMethodSummerySampleIntKeys =
    ZEVCountOf(ZEVMonitorAccessByMethodSummerySampleIntKeys);
const int ZEVMonitorAccessByMethodSummerySample::ZEVMonitorAccessByMethodSummerySampleStringKeys[] = {1313,
                                                                                                      1314};
const int ZEVMonitorAccessByMethodSummerySample::NumZEVMonitorAccessByMethodSummerySampleStringKeys =
    ZEVCountOf(ZEVMonitorAccessByMethodSummerySampleStringKeys);

// Both string-key slots of the record get the same two keys.
const ZEVSampleClass ZEVMonitorAccessByMethodSummerySample::Class = {
    78,
    1,
    ZEVMonitorAccessByMethodSummerySampleIntKeys,
    NumZEVMonitorAccessByMethodSummerySampleIntKeys,
    ZEVMonitorAccessByMethodSummerySampleStringKeys,
    NumZEVMonitorAccessByMethodSummerySampleStringKeys,
    ZEVMonitorAccessByMethodSummerySampleStringKeys,
    NumZEVMonitorAccessByMethodSummerySampleStringKeys,
    ZEVBuildAnchor<ZEVMonitorAccessByMethodSummeryResourceAnchor, Unsigned<4>, Text<1313>, Text<1314>>,
    create,
    {ZEVMonitorAccessByMethodSummerySampleIntKeys, NumZEVMonitorAccessByMethodSummerySampleIntKeys}};
