/*
 * Describes the collector's resource-use sample (type 18) to the factory. It has thirteen int
 * keys, including 400 to 410, and no string keys: both string lists are null with count 0. Its
 * anchor is built from key 4 alone.
 */
#include "agent/samples/profiler/ZEVProfilerResourceSample.h"

#include "agent/anchors/ZEVProfilerResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCPRSA");

using namespace ZEVAnchorArg;

const unsigned ZEVProfilerResourceSample::ProfilerResourceSampleSampleIntKeys[] = {
    4, 314, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410};
const int ZEVProfilerResourceSample::NumProfilerResourceSampleSampleIntKeys =
    ZEVCountOf(ProfilerResourceSampleSampleIntKeys);

const ZEVSampleClass ZEVProfilerResourceSample::Class = {
    ZEVSample::ProfilerResourceSampleType,
    0,
    ProfilerResourceSampleSampleIntKeys,
    NumProfilerResourceSampleSampleIntKeys,
    nullptr,
    0,
    nullptr,
    0,
    ZEVBuildAnchor<ZEVProfilerResourceAnchor, Unsigned<4>>,
    create,
    {ProfilerResourceSampleSampleIntKeys, NumProfilerResourceSampleSampleIntKeys}};
