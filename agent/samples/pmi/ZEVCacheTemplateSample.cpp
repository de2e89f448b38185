/*
 * Describes the cache-template sample of type 68. It has eighteen integer keys and the template
 * name as string key 1205. That key is the resource-name key and, with the summary flag, keys the
 * anchor. Key 1200 carries the keyword cache_il here as in the cache sample.
 */
#include "agent/samples/pmi/ZEVCacheTemplateSample.h"

#include "agent/anchors/ZEVCacheTemplateAnchor.h"

namespace {
constexpr unsigned NumCacheTemplateSampleIntKeys = 18;
// The placement array is built from this list in this order, which differs from the keyword
// table's order: 1222 follows 1213 here but precedes it in the table, and summary key 17 comes
// last.
const unsigned CacheTemplateSampleIntKeys[NumCacheTemplateSampleIntKeys] = {
    1200, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1222, 1214, 1215, 1216, 1217, 1219, 1220,
    1221, 17};
constexpr unsigned NumCacheTemplateSampleStringKeys = 1;
const int CacheTemplateSampleStringKeys[NumCacheTemplateSampleStringKeys] = {1205};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"templ_name", 1205},
    {"cache_il", 1200},
    {"hitsOnDisk", 1206},
    {"hitsInMemory", 1207},
    {"hitsRemote", 1208},
    {"explicitInvalidations", 1209},
    {"lruInvalidations", 1210},
    {"timeoutInvalidations", 1211},
    {"entries", 1212},
    {"percentEntry", 1222},
    {"misses", 1213},
    {"requestsFromClient", 1214},
    {"requestsFromJVM", 1215},
    {"explicitInvalidationsFromMemory", 1216},
    {"explicitInvalidationsFromDisk", 1217},
    {"explicitInvalidationsLocal", 1219},
    {"explicitInvalidationsRemote", 1220},
    {"remoteCreations", 1221},
    {"summary", 17},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVCacheTemplateSample::pKeyPlacementArray(CacheTemplateSampleIntKeys,
                                                                NumCacheTemplateSampleIntKeys);

const ZEVPMISampleClass ZEVCacheTemplateSample::Class = {
    68,
    CacheTemplateSampleIntKeys, NumCacheTemplateSampleIntKeys,
    CacheTemplateSampleStringKeys, NumCacheTemplateSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    1205,
    nullptr,
    ZEVPMIAnchor::make<ZEVCacheTemplateAnchor, ZEVPMIAnchor::Name<1205>, ZEVPMIAnchor::Summary>,
};

ZEVCacheTemplateSample::ZEVCacheTemplateSample() : ZEVPMISample(Class) {}
