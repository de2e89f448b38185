/*
 * Describes the servlet sample class and passes it to ZEVApplicationSample. It uses all four
 * string members that MaxStringKeys allows. The anchor takes the four names in list order and then
 * numeric key 272 through numericArgument. The resource name is key 270, the third string key, not
 * the first.
 */
#include "agent/samples/pmi/ZEVServletSample.h"

#include "agent/anchors/ZEVServletAnchor.h"

namespace {
constexpr unsigned NumServletSampleIntKeys = 7;
// Key 272 is listed first, so it takes the first value slot.
const unsigned ServletSampleIntKeys[NumServletSampleIntKeys] = {272, 57, 260, 261, 262, 263, 264};
constexpr unsigned NumServletSampleStringKeys = 4;
const int ServletSampleStringKeys[NumServletSampleStringKeys] = {267, 9, 270, 271};

// serv_il and serve_il both fill key 57, and numConcurrentRequests and concurrentRequests both
// fill key 262.
const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"appl_name", 9},
    {"vhost_name", 267},
    {"svlt_name", 270},
    {"serv_il", 57},
    {"serve_il", 57},
    {"numConcurrentRequests", 262},
    {"concurrentRequests", 262},
    {"responseTime", 263},
    {"numErrors", 260},
    {"totalRequests", 261},
    {"loadedSince", 264},
    {"jspPath", 271},
    {"is_jsp", 272},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVServletSample::pKeyPlacementArray(ServletSampleIntKeys, NumServletSampleIntKeys);

const ZEVPMISampleClass ZEVServletSample::Class = {
    ZEVSample::ServletSampleType,
    ServletSampleIntKeys, NumServletSampleIntKeys,
    ServletSampleStringKeys, NumServletSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    270,
    nullptr,
    ZEVPMIAnchor::make<ZEVServletAnchor, ZEVPMIAnchor::Name<267>, ZEVPMIAnchor::Name<9>, ZEVPMIAnchor::Name<270>,
                       ZEVPMIAnchor::Name<271>, ZEVPMIAnchor::Number<272>>,
};

ZEVServletSample::ZEVServletSample() : ZEVApplicationSample(Class) {}
