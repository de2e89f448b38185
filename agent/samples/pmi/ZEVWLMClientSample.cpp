/*
 * Describes sample type 74 for the PMI base: four numeric keys, one string key, a keyword table
 * that maps PMI counter names to those keys, and a key placement built from the numeric keys. The
 * constructor passes this single Class to ZEVPMISample, so every instance shares it.
 */
#include "agent/samples/pmi/ZEVWLMClientSample.h"

#include "agent/anchors/ZEVWLMClientAnchor.h"

namespace {
constexpr unsigned NumWLMClientSampleIntKeys = 4;
const unsigned WLMClientSampleIntKeys[NumWLMClientSampleIntKeys] = {1280, 1289, 1290, 1291};
constexpr unsigned NumWLMClientSampleStringKeys = 1;
const int WLMClientSampleStringKeys[NumWLMClientSampleStringKeys] = {6};

// The table ends at the null name. Key 6 is its only text entry, and every other entry is one of
// the four numeric keys.
const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"wlm_il", 1280},
    {"numOfOutgoingRequests", 1289},
    {"numClientClusterUpdates", 1290},
    {"clientResponseTime", 1291},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVWLMClientSample::pKeyPlacementArray(WLMClientSampleIntKeys,
                                                            NumWLMClientSampleIntKeys);

const ZEVPMISampleClass ZEVWLMClientSample::Class = {
    74,
    WLMClientSampleIntKeys, NumWLMClientSampleIntKeys,
    WLMClientSampleStringKeys, NumWLMClientSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    6,
    nullptr,
    ZEVPMIAnchor::make<ZEVWLMClientAnchor, ZEVPMIAnchor::Name<6>>,
};

ZEVWLMClientSample::ZEVWLMClientSample() : ZEVPMISample(Class) {}
