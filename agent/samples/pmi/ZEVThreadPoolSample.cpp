/*
 * Describes the thread-pool sample class as data for ZEVPMISample. There are nine numeric keys.
 * String key 1295 (keyword tpool_name) is the resource name and the anchor's first argument, and
 * summary key 17 is the second. Type 73 matches this class's ZEVPMISamples entry.
 */
#include "agent/samples/pmi/ZEVThreadPoolSample.h"

#include "agent/anchors/ZEVThreadPoolAnchor.h"

namespace {
constexpr unsigned NumThreadPoolSampleIntKeys = 9;
// The slot order is not numeric: 92 comes first and 93 sits between 90 and 91. Code reading slots
// by position must follow this list.
const unsigned ThreadPoolSampleIntKeys[NumThreadPoolSampleIntKeys] = {92, 87, 88, 89, 90, 93, 91, 17, 1296};
constexpr unsigned NumThreadPoolSampleStringKeys = 1;
const int ThreadPoolSampleStringKeys[NumThreadPoolSampleStringKeys] = {1295};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"tpool_name", 1295},
    {"thread_il", 92},
    {"threadCreates", 87},
    {"threadDestroys", 88},
    {"activeThreads", 89},
    {"poolSize", 90},
    {"percentMaxed", 91},
    {"freePoolSize", 93},
    {"summary", 17},
    {"configuredMaxSize", 1296},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVThreadPoolSample::pKeyPlacementArray(ThreadPoolSampleIntKeys,
                                                             NumThreadPoolSampleIntKeys);

const ZEVPMISampleClass ZEVThreadPoolSample::Class = {
    73,
    ThreadPoolSampleIntKeys, NumThreadPoolSampleIntKeys,
    ThreadPoolSampleStringKeys, NumThreadPoolSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    1295,
    nullptr,
    ZEVPMIAnchor::make<ZEVThreadPoolAnchor, ZEVPMIAnchor::Name<1295>, ZEVPMIAnchor::Summary>,
};

ZEVThreadPoolSample::ZEVThreadPoolSample() : ZEVPMISample(Class) {}
