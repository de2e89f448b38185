/*
 * Describes the J2C connection-pool sample class as data for ZEVPMISample. There are seventeen
 * numeric keys and one string key, 1245. Key 1245 is both the resource name and the anchor's first
 * argument, and summary key 17 is the anchor's second. The sample type is the literal 69, the same
 * number ZEVPMISamples registers the class under. No keyword has a second spelling and no
 * statistic is remapped.
 */
#include "agent/samples/pmi/ZEVJ2CPoolSample.h"

#include "agent/anchors/ZEVJ2CPoolAnchor.h"

namespace {
constexpr unsigned NumJ2CPoolSampleIntKeys = 17;
// Key 17 sits between 1244 and 1246, so slot positions follow this list, not numeric order.
const unsigned J2CPoolSampleIntKeys[NumJ2CPoolSampleIntKeys] = {
    1230, 1231, 1232, 1233, 1234, 1235, 1236, 1237, 1238, 1239, 1240, 1241, 1242, 1243, 1244, 17,
    1246};
constexpr unsigned NumJ2CPoolSampleStringKeys = 1;
const int J2CPoolSampleStringKeys[NumJ2CPoolSampleStringKeys] = {1245};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"fact_name", 1245},
    {"j2c_il", 1230},
    {"numManagedConnections", 1231},
    {"numConnectionHandles", 1232},
    {"numManagedConnectionsCreated", 1233},
    {"numManagedConnectionsDestroyed", 1234},
    {"numManagedConnectionsAllocated", 1235},
    {"numManagedConnectionsReleased", 1236},
    {"faults", 1237},
    {"freePoolSize", 1238},
    {"poolSize", 1239},
    {"concurrentWaiters", 1240},
    {"percentUsed", 1241},
    {"percentMaxed", 1242},
    {"avgWait", 1243},
    {"useTime", 1244},
    {"summary", 17},
    {"connectionPoolConfiguredMaxSize", 1246},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVJ2CPoolSample::pKeyPlacementArray(J2CPoolSampleIntKeys, NumJ2CPoolSampleIntKeys);

// Summary passes the low 32 bits of key 17's value through numericArgument.
const ZEVPMISampleClass ZEVJ2CPoolSample::Class = {
    69,
    J2CPoolSampleIntKeys, NumJ2CPoolSampleIntKeys,
    J2CPoolSampleStringKeys, NumJ2CPoolSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    1245,
    nullptr,
    ZEVPMIAnchor::make<ZEVJ2CPoolAnchor, ZEVPMIAnchor::Name<1245>, ZEVPMIAnchor::Summary>,
};

ZEVJ2CPoolSample::ZEVJ2CPoolSample() : ZEVPMISample(Class) {}
