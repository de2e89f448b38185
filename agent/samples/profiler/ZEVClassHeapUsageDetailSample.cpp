/*
 * Describes sample type 58: sixteen numeric keys, five string keys and an anchor built from eight
 * keys. Its rate pass borrows the growth computation of the summary sample, which is why that
 * header is included.
 */
#include "agent/samples/profiler/ZEVClassHeapUsageDetailSample.h"

#include "agent/anchors/ZEVClassHeapUsageDetailResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/profiler/ZEVClassHeapUsageSummarySample.h"

ZEV_TRACE_UNIT("ZEVCCDSA");

using namespace ZEVAnchorArg;

namespace {
// The string members in the order the class holds them.
const int Members[] = {10, 701, 702, 1006, 1007};
}  // namespace

const unsigned ZEVClassHeapUsageDetailSample::HeapUsageDetailSampleIntKeys[] = {
    314, 4, 1005, 700, 1003, 1008, 1009, 1190, 1191, 1192, 1193, 1194, 1196, 1197, 1198, 1199};
const int ZEVClassHeapUsageDetailSample::NumHeapUsageDetailSampleIntKeys =
    ZEVCountOf(HeapUsageDetailSampleIntKeys);
// These are the same five keys as Members, but in another order. Members follows the order in
// which the anchor reads the texts (10, 701, 702, 1006, 1007).
const int ZEVClassHeapUsageDetailSample::HeapUsageDetailSampleStringKeys[] = {701, 702, 10, 1006, 1007};
const int ZEVClassHeapUsageDetailSample::NumHeapUsageDetailSampleStringKeys =
    ZEVCountOf(HeapUsageDetailSampleStringKeys);

// The anchor reads keys 1009 and 700 as signed values and key 4 as unsigned. All three are in the
// numeric list above.
const ZEVSampleClass ZEVClassHeapUsageDetailSample::Class = {
    58,
    1,
    HeapUsageDetailSampleIntKeys,
    NumHeapUsageDetailSampleIntKeys,
    HeapUsageDetailSampleStringKeys,
    NumHeapUsageDetailSampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVClassHeapUsageDetailResourceAnchor, Text<10>, Unsigned<4>, Signed<700>, Text<701>,
                   Text<702>, Text<1006>, Text<1007>, Signed<1009>>,
    create,
    {HeapUsageDetailSampleIntKeys, NumHeapUsageDetailSampleIntKeys}};

// Growth is written first, from this sample's own keys 1190, 1191 and 1194, which are all in its
// key list. After that the base computes rates against previous with 1196 and 1197 already set.
void ZEVClassHeapUsageDetailSample::calculateRates(const ZEVSample* previous) {
    ZEVClassHeapUsageSummarySample::storeHeapGrowth(*this);
    ZEVSample::calculateRates(previous);
}
