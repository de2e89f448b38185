/*
 * Describes the dynamic-cache sample: four integer keys, and string key 6 holding the server name,
 * which is both the resource-name key and the anchor's only name key.
 */
#include "agent/samples/pmi/ZEVCacheSample.h"

#include "agent/anchors/ZEVCacheAnchor.h"

namespace {
constexpr unsigned NumCacheSampleIntKeys = 4;
const unsigned CacheSampleIntKeys[NumCacheSampleIntKeys] = {1200, 1201, 1202, 1203};
constexpr unsigned NumCacheSampleStringKeys = 1;
const int CacheSampleStringKeys[NumCacheSampleStringKeys] = {6};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"cache_il", 1200},
    {"maxInMemoryCacheSize", 1201},
    {"inMemoryCacheSize", 1202},
    {"totalTimeoutInvalidations", 1203},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVCacheSample::pKeyPlacementArray(CacheSampleIntKeys, NumCacheSampleIntKeys);

// Sample type 67 is given as a number where the other classes use a named type.
const ZEVPMISampleClass ZEVCacheSample::Class = {
    67,
    CacheSampleIntKeys, NumCacheSampleIntKeys,
    CacheSampleStringKeys, NumCacheSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    6,
    nullptr,
    ZEVPMIAnchor::make<ZEVCacheAnchor, ZEVPMIAnchor::Name<6>>,
};

ZEVCacheSample::ZEVCacheSample() : ZEVPMISample(Class) {}
