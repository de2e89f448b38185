/*
 * Describes heap sample type 13: six numeric keys, the single string key 10, and an anchor built
 * from keys 4 and 10. When samples are summed, keys 340 and 309 add with saturation and every
 * other key uses the base sum. A helper trims a class name to its package.
 */
#include "agent/samples/profiler/ZEVHeapSample.h"

#include "agent/anchors/ZEVHeapAnchor.h"
#include "agent/records/ZEVSaturatingMath.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCHESA");

using namespace ZEVAnchorArg;

const unsigned ZEVHeapSample::HeapSampleIntKeys[] = {4, 340, 309, 308, 341, 342};
const int ZEVHeapSample::NumHeapSampleIntKeys = ZEVCountOf(HeapSampleIntKeys);
const int ZEVHeapSample::HeapSampleStringKeys[] = {10};
const int ZEVHeapSample::NumHeapSampletStringKeys = ZEVCountOf(HeapSampleStringKeys);

const ZEVSampleClass ZEVHeapSample::Class = {ZEVSample::HeapSampleType,
                                             0,
                                             HeapSampleIntKeys,
                                             NumHeapSampleIntKeys,
                                             HeapSampleStringKeys,
                                             NumHeapSampletStringKeys,
                                             HeapSampleStringKeys,
                                             NumHeapSampletStringKeys,
                                             ZEVBuildAnchor<ZEVHeapAnchor, Unsigned<4>, Text<10>>,
                                             create,
                                             {HeapSampleIntKeys, NumHeapSampleIntKeys}};

void ZEVHeapSample::sumNumericData(int key, long long value) {
    if (key != 340 && key != 309) {
        ZEVSample::sumNumericData(key, value);
        return;
    }
    _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    // The value is dropped when there is no slot for the key or the key has no entry in the key
    // table.
    if (slot == nullptr || getKeyTableEntry(static_cast<unsigned>(key)) == nullptr) return;
    if (slot->hasValue) {
        // Counts this large never arrive; saturating keeps a hostile record from overflowing.
        slot->area.numeric.value = ZEVSaturating::add(slot->area.numeric.value, value);
    } else {
        // A first amount becomes the value as it is. For example, 10 then 5 gives 10, then 15.
        slot->area.numeric.value = value;
        slot->hasValue = 1;
    }
}

RWCString ZEVHeapSample::convertClassNameToPackageName(const char* className) {
    // A null name is treated as empty and comes back empty.
    RWCString name(className != nullptr ? className : "");
    const std::size_t slash = name.last('/');
    // remove cuts from the last '/' to the end. So "java/lang/String" gives "java/lang", and
    // "/Foo" gives an empty string.
    if (slash != RW_NPOS) name.remove(slash);
    return name;
}
