/*
 * Describes sample type 61: nine numeric keys, ten string keys and a reference anchor. The anchor
 * is built from sixteen keys plus a final Zero argument.
 */
#include "agent/samples/profiler/ZEVClassHeapUsageReferenceSample.h"

#include "agent/anchors/ZEVHeapObjectReferenceResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCCRSA");

using namespace ZEVAnchorArg;

namespace {
// The string members in the order the class holds them.
const int Members[] = {10, 701, 702, 1006, 1007, 1010, 1013, 1014, 1015, 1016};
}  // namespace

// Keys 700, 1009, 1011, 1012 and 1017 are the ones the anchor reads as signed values. Key 4 is
// read unsigned.
const unsigned ZEVClassHeapUsageReferenceSample::HeapUsageReferenceSampleIntKeys[] = {
    314, 4, 1005, 700, 1003, 1012, 1011, 1009, 1017};
const int ZEVClassHeapUsageReferenceSample::NumHeapUsageReferenceSampleIntKeys =
    ZEVCountOf(HeapUsageReferenceSampleIntKeys);
const int ZEVClassHeapUsageReferenceSample::HeapUsageReferenceSampleStringKeys[] = {
    701, 702, 10, 1006, 1007, 1010, 1013, 1014, 1015, 1016};
const int ZEVClassHeapUsageReferenceSample::NumHeapUsageReferenceSampleStringKeys =
    ZEVCountOf(HeapUsageReferenceSampleStringKeys);

// Members lists the ten texts in the same order the anchor reads them. The trailing Zero fills the
// anchor's last argument with 0 instead of a key.
const ZEVSampleClass ZEVClassHeapUsageReferenceSample::Class = {
    61,
    1,
    HeapUsageReferenceSampleIntKeys,
    NumHeapUsageReferenceSampleIntKeys,
    HeapUsageReferenceSampleStringKeys,
    NumHeapUsageReferenceSampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVHeapObjectReferenceResourceAnchor, Text<10>, Unsigned<4>, Signed<700>, Text<701>,
                   Text<702>, Text<1006>, Text<1007>, Signed<1011>, Signed<1009>, Text<1010>, Signed<1012>,
                   Text<1013>, Text<1014>, Text<1015>, Text<1016>, Signed<1017>, Zero>,
    create,
    {HeapUsageReferenceSampleIntKeys, NumHeapUsageReferenceSampleIntKeys}};
