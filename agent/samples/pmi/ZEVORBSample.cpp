/*
 * Describes the ORB sample class as data for ZEVPMISample. There are four numeric keys, and string
 * key 6 (keyword cont_name) is the resource name and the anchor's only argument. With no summary
 * key, the anchor takes no flag.
 */
#include "agent/samples/pmi/ZEVORBSample.h"

#include "agent/anchors/ZEVORBAnchor.h"

namespace {
constexpr unsigned NumORBSampleIntKeys = 4;
const unsigned ORBSampleIntKeys[NumORBSampleIntKeys] = {1250, 1251, 1252, 1253};
constexpr unsigned NumORBSampleStringKeys = 1;
const int ORBSampleStringKeys[NumORBSampleStringKeys] = {6};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"orb_il", 1250},
    {"concurrentRequests", 1251},
    {"totalRequests", 1252},
    {"referenceLookupTime", 1253},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVORBSample::pKeyPlacementArray(ORBSampleIntKeys, NumORBSampleIntKeys);

// Type 70 must match the ZEVPMISamples entry, or a sample built by type would report another type.
const ZEVPMISampleClass ZEVORBSample::Class = {
    70,
    ORBSampleIntKeys, NumORBSampleIntKeys,
    ORBSampleStringKeys, NumORBSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    6,
    nullptr,
    ZEVPMIAnchor::make<ZEVORBAnchor, ZEVPMIAnchor::Name<6>>,
};

ZEVORBSample::ZEVORBSample() : ZEVPMISample(Class) {}
