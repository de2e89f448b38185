/*
 * Describes sample type 12: seven numeric keys, four string keys and an anchor built from process
 * and thread keys (4, 2) plus four texts.
 */
#include "agent/samples/profiler/ZEVContentionSample.h"

#include "agent/anchors/ZEVContentionAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCCNSA");

using namespace ZEVAnchorArg;

const unsigned ZEVContentionSample::ContentionSampleIntKeys[] = {2, 4, 314, 304, 305, 306, 307};
const int ZEVContentionSample::NumContentionSampleIntKeys = ZEVCountOf(ContentionSampleIntKeys);
// The list order (10, 330, 11, 320) is not the anchor's order (10, 11, 320, 330). These keys also
// fill both string slots of Class.
const int ZEVContentionSample::ContentionSampleStringKeys[] = {10, 330, 11, 320};
const int ZEVContentionSample::NumContentionSampletStringKeys = ZEVCountOf(ContentionSampleStringKeys);

const ZEVSampleClass ZEVContentionSample::Class = {
    ZEVSample::ContentionSampleType,
    1,
    ContentionSampleIntKeys,
    NumContentionSampleIntKeys,
    ContentionSampleStringKeys,
    NumContentionSampletStringKeys,
    ContentionSampleStringKeys,
    NumContentionSampletStringKeys,
    ZEVBuildAnchor<ZEVContentionAnchor, Unsigned<4>, Unsigned<2>, Text<10>, Text<11>, Text<320>, Text<330>>,
    create,
    {ContentionSampleIntKeys, NumContentionSampleIntKeys}};
