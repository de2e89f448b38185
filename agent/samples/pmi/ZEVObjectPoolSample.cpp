/*
 * Describes the bean object-pool sample class and passes it to ZEVEJBBaseSample. The keyword table
 * accepts two spellings each for the gets, found, returns, discarded and drains counts, and each
 * pair lands in one key. The anchor takes container name key 6 and summary key 17.
 */
#include "agent/samples/pmi/ZEVObjectPoolSample.h"

#include "agent/anchors/ZEVObjectPoolAnchor.h"

namespace {
constexpr unsigned NumObjectPoolSampleIntKeys = 10;
// Keys 122 to 128 and 136 are also the keys ZEVEJBSample uses for its pool keywords, so both
// classes store the same pool statistics under the same key numbers.
const unsigned ObjectPoolSampleIntKeys[NumObjectPoolSampleIntKeys] = {56, 122, 123, 124, 125,
                                                                      126, 127, 128, 136, 17};
constexpr unsigned NumObjectPoolSampleStringKeys = 1;
const int ObjectPoolSampleStringKeys[NumObjectPoolSampleStringKeys] = {6};

// The null row ends the table, so a keyword missing here fills no slot of this class.
const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"bop_il", 56},
    {"numGets", 122},
    {"getsFromPool", 122},
    {"numGetFound", 123},
    {"getsFound", 123},
    {"numPuts", 124},
    {"returnsToPool", 124},
    {"numPutDiscarded", 125},
    {"returnsDiscarded", 125},
    {"numDrains", 126},
    {"drainsFromPool", 126},
    {"avgDrainSize", 136},
    {"poolSize", 128},
    {"summary", 17},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVObjectPoolSample::pKeyPlacementArray(ObjectPoolSampleIntKeys,
                                                             NumObjectPoolSampleIntKeys);

const ZEVPMISampleClass ZEVObjectPoolSample::Class = {
    ZEVSample::ObjectPoolSampleType,
    ObjectPoolSampleIntKeys, NumObjectPoolSampleIntKeys,
    ObjectPoolSampleStringKeys, NumObjectPoolSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    6,
    nullptr,
    ZEVPMIAnchor::make<ZEVObjectPoolAnchor, ZEVPMIAnchor::Name<6>, ZEVPMIAnchor::Summary>,
};

ZEVObjectPoolSample::ZEVObjectPoolSample() : ZEVEJBBaseSample(Class) {}
