/*
 * Describes sample type 54: nineteen numeric keys and no string keys. Its anchor is built from
 * keys 4, 1061 and 1076.
 */
#include "agent/samples/profiler/ZEVGCDetailSample.h"

#include "agent/anchors/ZEVGCDetailAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCWSSA");

using namespace ZEVAnchorArg;

const unsigned ZEVGCDetailSample::GCCycleDetailSampleIntKeys[] = {4,    1061, 1076, 1071, 1072, 1077, 1078,
                                                                  1063, 1079, 1080, 1081, 1082, 1083, 1084,
                                                                  1085, 1074, 1086, 1087, 1088};
const int ZEVGCDetailSample::NumGCCycleDetailSampleIntKeys = ZEVCountOf(GCCycleDetailSampleIntKeys);

// Both string slots are empty (nullptr, 0). All three anchor keys are unsigned and appear in the
// numeric list.
const ZEVSampleClass ZEVGCDetailSample::Class = {
    54,
    1,
    GCCycleDetailSampleIntKeys,
    NumGCCycleDetailSampleIntKeys,
    nullptr,
    0,
    nullptr,
    0,
    ZEVBuildAnchor<ZEVGCDetailAnchor, Unsigned<4>, Unsigned<1061>, Unsigned<1076>>,
    create,
    {GCCycleDetailSampleIntKeys, NumGCCycleDetailSampleIntKeys}};
