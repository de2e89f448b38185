/*
 * Describes sample type 76: six numeric keys, seven string keys and an anchor built from nine
 * keys. The anchor takes texts 1310 and 1311 and signed key 1312 first, then the two method pairs
 * (1306, 1308 and 1307, 1309), then 1315.
 */
#include "agent/samples/profiler/ZEVContentionByWorkloadSample.h"

#include "agent/anchors/ZEVContentionByWorkloadResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCMWSA");

using namespace ZEVAnchorArg;

namespace {
// The string members in the order the class holds them.
const int Members[] = {1306, 1308, 1307, 1309, 1310, 1311, 1315};
}  // namespace

const unsigned ZEVContentionByWorkloadSample::ZEVContentionByWorkloadSampleIntKeys[] = {314,  4,    1312,
                                                                                        1316, 1317, 1318};
const int ZEVContentionByWorkloadSample::NumZEVContentionByWorkloadSampleIntKeys =
    ZEVCountOf(ZEVContentionByWorkloadSampleIntKeys);
// These are the same seven keys as Members. In neither array are they in the anchor's order, which
// starts with 1310 and 1311.
const int ZEVContentionByWorkloadSample::ZEVContentionByWorkloadSampleStringKeys[] = {1306, 1307, 1308, 1309,
                                                                                      1310, 1311, 1315};
const int ZEVContentionByWorkloadSample::NumZEVContentionByWorkloadSampleStringKeys =
    ZEVCountOf(ZEVContentionByWorkloadSampleStringKeys);

// Members puts the method texts first and 1310 and 1311 after them, while the anchor reads 1310
// and 1311 first. A reorder of one does not carry over to the other.
const ZEVSampleClass ZEVContentionByWorkloadSample::Class = {
    76,
    1,
    ZEVContentionByWorkloadSampleIntKeys,
    NumZEVContentionByWorkloadSampleIntKeys,
    ZEVContentionByWorkloadSampleStringKeys,
    NumZEVContentionByWorkloadSampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVContentionByWorkloadResourceAnchor, Unsigned<4>, Text<1310>, Text<1311>, Signed<1312>,
                   Text<1306>, Text<1308>, Text<1307>, Text<1309>, Text<1315>>,
    create,
    {ZEVContentionByWorkloadSampleIntKeys, NumZEVContentionByWorkloadSampleIntKeys}};
