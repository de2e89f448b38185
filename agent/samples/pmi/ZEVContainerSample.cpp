/*
 * Describes the EJB container sample and adds totals over bean types. saveNumericData sends a
 * bean-type counter to its total key through SumNumericKeys. It keeps the counter itself only on
 * WebSphere 3.x, where the constructor first sets keys 150 to 173 to 0. saveStatInfoData adds a
 * statistic into its total through SumPerfLoadKeys and always keeps the statistic itself.
 */
#include "agent/samples/pmi/ZEVContainerSample.h"

#include "agent/anchors/ZEVContainerAnchor.h"

namespace {
constexpr unsigned NumContainerSampleIntKeys = 39;
const unsigned ContainerSampleIntKeys[NumContainerSampleIntKeys] = {
    59,  120, 121, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166,
    167, 168, 169, 170, 171, 172, 173, 17,  212, 213, 174, 175, 176, 177, 178, 179, 180, 181, 182};
constexpr unsigned NumContainerSampleStringKeys = 1;
const int ContainerSampleStringKeys[NumContainerSampleStringKeys] = {6};

// The bean-type keys a 3.x sample starts at 0.
constexpr int FirstInitializeKey = 150;
// An inclusive range: the 24 keys 150 through 173, all of them in the integer key list.
constexpr int LastInitializeKey = 173;

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"cont_il", 59},
    {"beanMethodRT", 120},
    {"avgMethodRt", 120},
    {"beanMethodCalls", 121},
    {"totalMethodCalls", 121},
    {"statelessBeansLive", 150},
    {"statelessBeanMethodLoad", 151},
    {"statelessBeanInstantiates", 152},
    {"statelessBeanDestroys", 153},
    {"entityBeansLive", 154},
    {"entityBeanMethodLoad", 156},
    {"entityBeansActive", 155},
    {"entityBeanInstantiates", 157},
    {"instantiates", 157},
    {"entityBeanDestroys", 158},
    {"destroys", 158},
    {"entityBeanCreates", 159},
    {"creates", 159},
    {"entityBeanRemoves", 160},
    {"removes", 160},
    {"entityBeanActivations", 161},
    {"activates", 161},
    {"entityBeanPassivations", 162},
    {"passivates", 162},
    {"entityBeanLoads", 163},
    {"loads", 163},
    {"entityBeanStores", 164},
    {"stores", 164},
    {"statefulBeansLive", 165},
    {"statefulBeanMethodLoad", 167},
    {"statefulBeansActive", 166},
    {"statefulBeanInstantiates", 168},
    {"statefulBeanDestroys", 169},
    {"statefulBeanCreates", 170},
    {"statefulBeanRemoves", 171},
    {"statefulBeanActivations", 172},
    {"statefulBeanPassivations", 173},
    {"summary", 17},
    {"avgCreateTime", 212},
    {"avgRemoveTime", 213},
    {"concurrentActives", 180},
    {"concurrentLives", 181},
    {"activeMethods", 182},
    {nullptr, 0},
};

// The first row of a key decides.
int totalKeyOf(const ZEVPMIKeyPair* table, int key) {
    // A linear scan to the {0, 0} row, so a zero answer means the key has no total. For counters,
    // 159 gives 174 and 150 gives 0.
    for (const ZEVPMIKeyPair* row = table; row->key != 0; ++row) {
        if (row->key == key) return row->target;
    }
    return 0;
}
}  // namespace

// Entity counters (157 to 162), stateful counters (168 to 173) and stateless instantiates and
// destroys (152, 153) each add into one of the totals 174 to 179. For example, 159 and 170 both
// add into 174.
const ZEVPMIKeyPair ZEVContainerSample::SumNumericKeys[] = {
    {159, 174}, {160, 175}, {161, 176}, {162, 177}, {157, 178}, {158, 179}, {170, 174}, {171, 175},
    {172, 176}, {173, 177}, {168, 178}, {169, 179}, {152, 178}, {153, 179}, {0, 0},
};

// Key 156 is a counter in the key table, so its row never applies; it is kept as written.
const ZEVPMIKeyPair ZEVContainerSample::SumPerfLoadKeys[] = {
    {154, 181}, {155, 180}, {156, 182}, {165, 181}, {166, 180}, {167, 182}, {150, 181}, {151, 182}, {0, 0},
};

ZEVKeyPlacementArray ZEVContainerSample::pKeyPlacementArray(ContainerSampleIntKeys,
                                                            NumContainerSampleIntKeys);

const ZEVPMISampleClass ZEVContainerSample::Class = {
    ZEVSample::ContainerSampleType,
    ContainerSampleIntKeys, NumContainerSampleIntKeys,
    ContainerSampleStringKeys, NumContainerSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    6,
    nullptr,
    ZEVPMIAnchor::make<ZEVContainerAnchor, ZEVPMIAnchor::Name<6>, ZEVPMIAnchor::Summary>,
};

// The zeros go through this class's own saveNumericData, so a key that has a total also passes 0
// to sumNumericData.
ZEVContainerSample::ZEVContainerSample() : ZEVEJBBaseSample(Class) {
    if (!isWebSphere3x()) return;
    for (int key = FirstInitializeKey; key <= LastInitializeKey; ++key) saveNumericData(key, 0);
}

void ZEVContainerSample::saveNumericData(int key, long long value) {
    const int total = totalKeyOf(SumNumericKeys, key);
    if (total == 0) {
        ZEVSample::saveNumericData(key, value);
        return;
    }
    // On later versions a generic counter only feeds its total: instantiates = 5 reaches key 157
    // and adds 5 to 178, while 157 itself is not stored.
    sumNumericData(total, value);
    if (isWebSphere3x()) ZEVSample::saveNumericData(key, value);
}

void ZEVContainerSample::saveStatInfoData(int key, double total, double count) {
    const int totalKey = totalKeyOf(SumPerfLoadKeys, key);
    // The statistic is added into its total, as entityBeansLive (154) is into 181, and is also
    // kept under its own key.
    if (totalKey != 0) sumStatInfoData(totalKey, total, count);
    ZEVPMISample::saveStatInfoData(key, total, count);
}
