/*
 * Describes the enterprise-bean sample class and adds bean-type inference for WebSphere 3.x
 * records. Many keyword spellings map to the same keys. StoredStatisticKeys sends the live and
 * active statistics of each bean type to two shared keys through ZEVPMISample::statisticKey.
 * buildFromDataString lets ZEVSample parse the record first. It then writes an inferred type under
 * key 200, but only when key 52 has a nonzero value.
 */
#include "agent/samples/pmi/ZEVEJBSample.h"

#include "agent/anchors/ZEVEJBAnchor.h"

#include <cstring>

namespace {
constexpr unsigned NumEJBSampleIntKeys = 26;
// Keys 150, 154, 155, 165 and 166 have keywords but no slot here. A statistic saved under one of
// them reaches a slot only through its StoredStatisticKeys target, 210 or 209.
const unsigned EJBSampleIntKeys[NumEJBSampleIntKeys] = {52,  56,  200, 201, 202, 203, 204, 205, 206,
                                                        207, 208, 209, 210, 120, 121, 122, 123, 124,
                                                        125, 126, 127, 128, 211, 136, 212, 213};
constexpr unsigned NumEJBSampleStringKeys = 2;
const int EJBSampleStringKeys[NumEJBSampleStringKeys] = {6, 7};

// Most counts have two accepted spellings, each pair filling one key. For example, numGets and
// getsFromPool both fill 122. The null row ends the table.
const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"bean_il", 52},
    {"cont_name", 6},
    {"bean_name", 7},
    {"bean_type", 200},
    {"bop_il", 56},
    {"poolSize", 128},
    {"avgDrainSize", 136},
    {"numGets", 122},
    {"getsFromPool", 122},
    {"numGetFound", 123},
    {"getsFound", 123},
    {"numPuts", 124},
    {"returnsToPool", 124},
    {"numPutDiscarded", 125},
    {"returnsDiscarded", 125},
    {"numDrains", 126},
    {"drainsFromPool", 126},
    {"statelessBeansLive", 150},
    {"methodLoad", 211},
    {"activeMethods", 211},
    {"methodRt", 120},
    {"avgMethodRt", 120},
    {"instantiates", 207},
    {"destroys", 208},
    {"methodCalls", 121},
    {"totalMethodCalls", 121},
    {"entityBeansLive", 154},
    {"concurrentLives", 154},
    {"entityBeansActive", 155},
    {"concurrentActives", 155},
    {"loads", 205},
    {"stores", 206},
    {"creates", 201},
    {"removes", 202},
    {"activations", 204},
    {"activates", 204},
    {"passivations", 203},
    {"passivates", 203},
    {"statefulBeansLive", 165},
    {"statefulBeansActive", 166},
    {"avgCreateTime", 212},
    {"avgRemoveTime", 213},
    {nullptr, 0},
};

// Live instances of any bean type are kept in 210, active instances in 209.
const ZEVPMIKeyPair StoredStatisticKeys[] = {
    {150, 210}, {154, 210}, {165, 210}, {155, 209}, {166, 209}, {0, 0},
};

constexpr int BeanInstrumentationLevelKey = 52;
constexpr int BeanTypeKey = 200;
// These are the values written under key 200. StatelessSessionBean is the fallback when neither
// marker word is found.
enum BeanType { StatelessSessionBean = 1, StatefulSessionBean = 2, EntityBean = 3 };
}  // namespace

ZEVKeyPlacementArray ZEVEJBSample::pKeyPlacementArray(EJBSampleIntKeys, NumEJBSampleIntKeys);

const ZEVPMISampleClass ZEVEJBSample::Class = {
    ZEVSample::EJBSampleType,
    EJBSampleIntKeys, NumEJBSampleIntKeys,
    EJBSampleStringKeys, NumEJBSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    7,
    StoredStatisticKeys,
    ZEVPMIAnchor::make<ZEVEJBAnchor, ZEVPMIAnchor::Name<6>, ZEVPMIAnchor::Name<7>>,
};

ZEVEJBSample::ZEVEJBSample() : ZEVEJBBaseSample(Class) {}

std::size_t ZEVEJBSample::buildFromDataString(const char* text) {
    // The base parse runs first so that key 52 holds this record's value when it is tested. The
    // base parse's count is returned on every path.
    const std::size_t passedOver = ZEVSample::buildFromDataString(text);
    // Any of these cases leaves key 200 as the parse left it: null text, a key table that is not
    // 3.x, or a zero instrumentation level.
    if (text == nullptr || !isWebSphere3x() || getNumericData(BeanInstrumentationLevelKey) == 0) return passedOver;
    // Only entity beans are loaded and stored; only stateful session beans are created and removed.
    BeanType type = StatelessSessionBean;
    // "loads" is tested before "creates", so a record holding both words is typed 3, not 2. For
    // example, text with "loads=4" and "creates=1" gives EntityBean.
    if (std::strstr(text, "loads") != nullptr) {
        type = EntityBean;
    } else if (std::strstr(text, "creates") != nullptr) {
        type = StatefulSessionBean;
    }
    // This overwrites any value the parse stored under key 200.
    saveNumericData(BeanTypeKey, type);
    return passedOver;
}
