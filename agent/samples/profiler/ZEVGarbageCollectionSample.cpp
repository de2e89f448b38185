/*
 * Describes sample type 14: twelve numeric keys, no string keys, and an anchor built from key 4
 * alone. It also changes how the merge treats two of its keys.
 */
#include "agent/samples/profiler/ZEVGarbageCollectionSample.h"

#include "agent/anchors/ZEVGCAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCGCSA");

using namespace ZEVAnchorArg;

const unsigned ZEVGarbageCollectionSample::GarbageCollectionSampleIntKeys[] = {4,   314, 350, 352, 341, 342,
                                                                               354, 355, 356, 357, 353, 358};
const int ZEVGarbageCollectionSample::NumGarbageCollectionSampleIntKeys =
    ZEVCountOf(GarbageCollectionSampleIntKeys);

const ZEVSampleClass ZEVGarbageCollectionSample::Class = {
    ZEVSample::GarbageCollectionSampleType,
    1,
    GarbageCollectionSampleIntKeys,
    NumGarbageCollectionSampleIntKeys,
    nullptr,
    0,
    nullptr,
    0,
    ZEVBuildAnchor<ZEVGCAnchor, Unsigned<4>>,
    create,
    {GarbageCollectionSampleIntKeys, NumGarbageCollectionSampleIntKeys}};

void ZEVGarbageCollectionSample::mergeNumericData(const ZEVSample& other, int key, _NumericValue* slot) {
    // Example: if other reads 0 for key 352, this sample's 354 and 355 stay as they were. Every
    // other key, and 354 and 355 when 352 is nonzero or has another value, goes through the base
    // merge.
    if ((key == 354 || key == 355) && other.getNumericData(352) == 0) return;
    ZEVSample::mergeNumericData(other, key, slot);
}
