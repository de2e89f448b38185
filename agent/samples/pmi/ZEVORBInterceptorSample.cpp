/*
 * Describes the ORB-interceptor sample class as data for ZEVPMISample. The numeric keys are 1250,
 * 1255 and summary key 17. String key 1254 is both the resource name and the anchor's first
 * argument. Sample type 71 matches this class's entry in ZEVPMISamples::Members.
 */
#include "agent/samples/pmi/ZEVORBInterceptorSample.h"

#include "agent/anchors/ZEVORBInterceptorAnchor.h"

namespace {
constexpr unsigned NumORBInterceptorSampleIntKeys = 3;
// Key 1250 is also the ORB sample's orb_il key.
const unsigned ORBInterceptorSampleIntKeys[NumORBInterceptorSampleIntKeys] = {1250, 1255, 17};
constexpr unsigned NumORBInterceptorSampleStringKeys = 1;
const int ORBInterceptorSampleStringKeys[NumORBInterceptorSampleStringKeys] = {1254};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"intpt_name", 1254},
    {"orb_il", 1250},
    {"processingTime", 1255},
    {"summary", 17},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVORBInterceptorSample::pKeyPlacementArray(ORBInterceptorSampleIntKeys,
                                                                 NumORBInterceptorSampleIntKeys);

// The anchor gets the interceptor name from stringMember(1254), which is "" if no record set it.
const ZEVPMISampleClass ZEVORBInterceptorSample::Class = {
    71,
    ORBInterceptorSampleIntKeys, NumORBInterceptorSampleIntKeys,
    ORBInterceptorSampleStringKeys, NumORBInterceptorSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    1254,
    nullptr,
    ZEVPMIAnchor::make<ZEVORBInterceptorAnchor, ZEVPMIAnchor::Name<1254>, ZEVPMIAnchor::Summary>,
};

ZEVORBInterceptorSample::ZEVORBInterceptorSample() : ZEVPMISample(Class) {}
