/*
 * Describes sample type 53 for the described-sample base: fifteen numeric keys, the single string
 * key 1064, and an anchor built from keys 4 and 1061.
 */
#include "agent/samples/profiler/ZEVAFDetailSample.h"

#include "agent/anchors/ZEVAFDetailAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCWSSA");

using namespace ZEVAnchorArg;

const unsigned ZEVAFDetailSample::GCAFDetailSampleIntKeys[] = {4,    1061, 1062, 1063, 1065, 1066, 1067, 1068,
                                                               1069, 1070, 1071, 1072, 1074, 1073, 1075};
const int ZEVAFDetailSample::NumGCAFDetailSampleIntKeys = ZEVCountOf(GCAFDetailSampleIntKeys);
const int ZEVAFDetailSample::GCAFDetailSampleStringKeys[] = {1064};
const int ZEVAFDetailSample::NumGCAFDetailSampleStringKeys = ZEVCountOf(GCAFDetailSampleStringKeys);

// The single string-key array fills both string slots. Both anchor keys are in the numeric list,
// and the GC detail sample's anchor also starts with 4 and 1061.
const ZEVSampleClass ZEVAFDetailSample::Class = {
    53,
    1,
    GCAFDetailSampleIntKeys,
    NumGCAFDetailSampleIntKeys,
    GCAFDetailSampleStringKeys,
    NumGCAFDetailSampleStringKeys,
    GCAFDetailSampleStringKeys,
    NumGCAFDetailSampleStringKeys,
    ZEVBuildAnchor<ZEVAFDetailAnchor, Unsigned<4>, Unsigned<1061>>,
    create,
    {GCAFDetailSampleIntKeys, NumGCAFDetailSampleIntKeys}};
