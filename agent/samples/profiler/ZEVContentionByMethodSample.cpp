/*
 * Describes sample type 77: seven numeric keys, seven string keys and an anchor built from ten
 * keys. The anchor takes the two workloads (1313, 1314) first, then two method groups, each a
 * signed key followed by two texts, then 1315.
 */
#include "agent/samples/profiler/ZEVContentionByMethodSample.h"

#include "agent/anchors/ZEVContentionByMethodResourceAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCMMSA");

using namespace ZEVAnchorArg;

namespace {
// The string members in the order the class holds them.
const int Members[] = {1313, 1314, 1300, 1302, 1301, 1303, 1315};
}  // namespace

const unsigned ZEVContentionByMethodSample::ZEVContentionByMethodSampleIntKeys[] = {314,  4,    1304, 1305,
                                                                                    1316, 1317, 1318};
const int ZEVContentionByMethodSample::NumZEVContentionByMethodSampleIntKeys =
    ZEVCountOf(ZEVContentionByMethodSampleIntKeys);
// These are the same seven keys as Members, in another order. Members matches the order in which
// the anchor reads the texts.
const int ZEVContentionByMethodSample::ZEVContentionByMethodSampleStringKeys[] = {1300, 1302, 1301, 1303,
                                                                                  1313, 1314, 1315};
const int ZEVContentionByMethodSample::NumZEVContentionByMethodSampleStringKeys =
    ZEVCountOf(ZEVContentionByMethodSampleStringKeys);

// Signed keys 1304 and 1305 and unsigned key 4 are all in the numeric list. 1304 opens the group
// with 1300 and 1302, and 1305 opens the group with 1301 and 1303.
const ZEVSampleClass ZEVContentionByMethodSample::Class = {
    77,
    1,
    ZEVContentionByMethodSampleIntKeys,
    NumZEVContentionByMethodSampleIntKeys,
    ZEVContentionByMethodSampleStringKeys,
    NumZEVContentionByMethodSampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVContentionByMethodResourceAnchor, Unsigned<4>, Text<1313>, Text<1314>, Signed<1304>,
                   Text<1300>, Text<1302>, Signed<1305>, Text<1301>, Text<1303>, Text<1315>>,
    create,
    {ZEVContentionByMethodSampleIntKeys, NumZEVContentionByMethodSampleIntKeys}};
