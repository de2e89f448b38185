/*
 * Describes sample type 75 for the PMI base: ten numeric keys, the string key 6, a keyword table
 * from PMI counter names to keys, and a placement array. The anchor is made from key 6 alone. The
 * constructor hands this one Class to ZEVPMISample.
 */
#include "agent/samples/pmi/ZEVWLMServerSample.h"

#include "agent/anchors/ZEVWLMServerAnchor.h"

namespace {
constexpr unsigned NumWLMServerSampleIntKeys = 10;
// The placement array is built from this order, not from the keyword table's order. Here 1292
// comes before 1288, while the table lists 1288 first.
const unsigned WLMServerSampleIntKeys[NumWLMServerSampleIntKeys] = {
    1280, 1281, 1282, 1283, 1284, 1285, 1286, 1287, 1292, 1288};
constexpr unsigned NumWLMServerSampleStringKeys = 1;
const int WLMServerSampleStringKeys[NumWLMServerSampleStringKeys] = {6};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"wlm_il", 1280},
    {"numIncomingRequests", 1281},
    {"numIncomingStrongAffinityRequests", 1282},
    {"numIncomingNonAffinityRequests", 1283},
    {"numIncomingNonWLMObjectRequests", 1284},
    {"numServerClusterUpdates", 1285},
    {"numOfWLMClientsServiced", 1286},
    {"numOfConcurrentRequests", 1287},
    {"serverResponseTime", 1288},
    {"serverWeight", 1292},
    {nullptr, 0},
};
}  // namespace

// Built from the same array and count as Class, so a key added to the list changes both.
ZEVKeyPlacementArray ZEVWLMServerSample::pKeyPlacementArray(WLMServerSampleIntKeys,
                                                            NumWLMServerSampleIntKeys);

const ZEVPMISampleClass ZEVWLMServerSample::Class = {
    75,
    WLMServerSampleIntKeys, NumWLMServerSampleIntKeys,
    WLMServerSampleStringKeys, NumWLMServerSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    6,
    nullptr,
    ZEVPMIAnchor::make<ZEVWLMServerAnchor, ZEVPMIAnchor::Name<6>>,
};

ZEVWLMServerSample::ZEVWLMServerSample() : ZEVPMISample(Class) {}
