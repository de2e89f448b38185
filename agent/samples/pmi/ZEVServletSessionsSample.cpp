/*
 * Describes the servlet-sessions sample class as data for ZEVPMISample. There are twenty-one
 * numeric keys ending with summary key 17, and a single string key, 9 (keyword appl_name). Key 9
 * is both the resource name and the anchor's first argument. Sample type 72 matches this class's
 * entry in ZEVPMISamples. No keyword has a second spelling, no statistic is remapped and no 3.x
 * table is supplied.
 */
#include "agent/samples/pmi/ZEVServletSessionsSample.h"

#include "agent/anchors/ZEVServletSessionsAnchor.h"

namespace {
constexpr unsigned NumServletSessionsSampleIntKeys = 21;
// The numbers run 1258 to 1269 and then 1271 to 1277, so key 1270 has neither a slot nor a
// keyword.
const unsigned ServletSessionsSampleIntKeys[NumServletSessionsSampleIntKeys] = {
    58, 1258, 1259, 1260, 1261, 1262, 1263, 1264, 1265, 1266, 1267, 1268, 1269, 1271, 1272, 1273,
    1274, 1275, 1276, 1277, 17};
constexpr unsigned NumServletSessionsSampleStringKeys = 1;
const int ServletSessionsSampleStringKeys[NumServletSessionsSampleStringKeys] = {9};

// Each of the twenty-one numeric keys has exactly one keyword here, plus appl_name for the string
// key.
const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"appl_name", 9},
    {"session_il", 58},
    {"createdSessions", 1258},
    {"invalidatedSessions", 1259},
    {"sessionLifeTime", 1260},
    {"activeSessions", 1261},
    {"liveSessions", 1262},
    {"noRoomForNewSession", 1263},
    {"cacheDiscards", 1264},
    {"externalReadTime", 1265},
    {"externalReadSize", 1266},
    {"externalWriteTime", 1267},
    {"externalWriteSize", 1268},
    {"affinityBreaks", 1269},
    {"totalserializableSessObjSize", 1271},
    {"meanserializableSessObjSize", 1272},
    {"minserializableSessObjSize", 1273},
    {"maxserializableSessObjSize", 1274},
    {"timeSinceLastActivated", 1275},
    {"invalidatedViaTimeout", 1276},
    {"activateNonExistSessions", 1277},
    {"summary", 17},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVServletSessionsSample::pKeyPlacementArray(ServletSessionsSampleIntKeys,
                                                                  NumServletSessionsSampleIntKeys);

const ZEVPMISampleClass ZEVServletSessionsSample::Class = {
    72,
    ServletSessionsSampleIntKeys, NumServletSessionsSampleIntKeys,
    ServletSessionsSampleStringKeys, NumServletSessionsSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    9,
    nullptr,
    ZEVPMIAnchor::make<ZEVServletSessionsAnchor, ZEVPMIAnchor::Name<9>, ZEVPMIAnchor::Summary>,
};

ZEVServletSessionsSample::ZEVServletSessionsSample() : ZEVPMISample(Class) {}
