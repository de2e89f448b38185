/*
 * Describes the web-application sample: ten integer keys, string keys 267 and 9, one keyword table
 * with no 3.x counterpart, and resource-name key 9. Its anchor maker keys anchors by virtual host
 * name (267), then application name (9), then the summary flag. The protected constructor lets a
 * subclass reuse this sample's code with its own class description.
 */
#include "agent/samples/pmi/ZEVApplicationSample.h"

#include "agent/anchors/ZEVApplicationAnchor.h"

namespace {
constexpr unsigned NumApplicationSampleIntKeys = 10;
const unsigned ApplicationSampleIntKeys[NumApplicationSampleIntKeys] = {57, 260, 261, 262, 263,
                                                                        265, 266, 17, 268, 269};
constexpr unsigned NumApplicationSampleStringKeys = 2;
const int ApplicationSampleStringKeys[NumApplicationSampleStringKeys] = {267, 9};

// Two keywords can fill one key: numConcurrentRequests and concurrentRequests both map to 262.
// Lookup ends at the null keyword.
const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"appl_name", 9},
    {"vhost_name", 267},
    {"serve_il", 57},
    {"numLoadedServlets", 265},
    {"numReloads", 266},
    {"numConcurrentRequests", 262},
    {"concurrentRequests", 262},
    {"responseTime", 263},
    {"numErrors", 260},
    {"totalRequests", 261},
    {"summary", 17},
    {"web_il", 268},
    {"websub_il", 269},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVApplicationSample::pKeyPlacementArray(ApplicationSampleIntKeys,
                                                              NumApplicationSampleIntKeys);

const ZEVPMISampleClass ZEVApplicationSample::Class = {
    ZEVSample::ApplicationSampleType,
    ApplicationSampleIntKeys, NumApplicationSampleIntKeys,
    ApplicationSampleStringKeys, NumApplicationSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    9,
    nullptr,
    ZEVPMIAnchor::make<ZEVApplicationAnchor, ZEVPMIAnchor::Name<267>, ZEVPMIAnchor::Name<9>,
                       ZEVPMIAnchor::Summary>,
};

ZEVApplicationSample::ZEVApplicationSample() : ZEVPMISample(Class) {}

ZEVApplicationSample::ZEVApplicationSample(const ZEVPMISampleClass& sampleClass) : ZEVPMISample(sampleClass) {}
