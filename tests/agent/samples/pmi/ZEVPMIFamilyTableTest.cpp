// The description of every class of the family against what the family promises: sizes and
// names as the class list gives them, key lists in list order, each string key once, no
// keyword twice, every keyword's key carried, and every listed key fed.
#include "PmiTestSupport.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/runtime/ZEVPortable.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/pmi/ZEVApplicationSample.h"
#include "agent/samples/pmi/ZEVContainerSample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct ClassFacts {
    int type;
    const char* englishName;
    unsigned numericKeys;
    std::vector<int> stringKeys;
    // The string key that names the resource.
    int resourceKey;
    // Keyword rows of the table (of the later-version table where there are two).
    unsigned keywordRows;
    // Listed keys that no keyword feeds: the server fills them, sums do, or nothing does.
    std::set<int> filledOtherwise;
};

const std::vector<ClassFacts>& facts() {
    static const std::vector<ClassFacts> all = {
        {1, "Application Server", 45, {5}, 5, 32, {4, 5, 61, 316, 78, 240, 241, 242, 207, 129, 130, 131, 260, 261}},
        {2, "Container", 39, {6}, 6, 44, {174, 175, 176, 177, 178, 179}},
        {3, "Transaction", 28, {6}, 6, 29, {}},
        {4, "Object Pool", 10, {6}, 6, 15, {127}},
        {5, "EJB", 26, {6, 7}, 7, 42, {127}},
        {6, "EJB Method", 3, {6, 7, 11}, 11, 8, {}},
        {7, "DB Connection", 15, {8}, 8, 19, {}},
        {8, "Web Application", 10, {267, 9}, 9, 13, {}},
        {9, "Servlet", 7, {267, 9, 270, 271}, 270, 13, {}},
        {67, "Cache", 4, {6}, 6, 5, {}},
        {68, "Cache Template", 18, {1205}, 1205, 19, {}},
        {69, "J2C Connection Pool", 17, {1245}, 1245, 18, {}},
        {70, "Object Request Broker", 4, {6}, 6, 5, {}},
        {71, "Object Request Broker Interceptor", 3, {1254}, 1254, 4, {}},
        {72, "Servlet Sessions", 21, {9}, 9, 22, {}},
        {73, "Thread Pool", 9, {1295}, 1295, 10, {}},
        {74, "Workload Management Client", 4, {6}, 6, 5, {}},
        {75, "Workload Management Server", 10, {6}, 6, 11, {}},
    };
    return all;
}

const ClassFacts* factsOf(int type) {
    for (const ClassFacts& f : facts()) {
        if (f.type == type) return &f;
    }
    return nullptr;
}

std::vector<int> keysOf(const ZEVPMISampleClass& cls) {
    return std::vector<int>(cls.intKeys, cls.intKeys + cls.numIntKeys);
}

bool carried(const ZEVPMISampleClass& cls, int key) {
    const std::vector<int> keys = keysOf(cls);
    return std::find(keys.begin(), keys.end(), key) != keys.end() ||
           std::find(cls.stringKeys, cls.stringKeys + cls.numStringKeys, key) != cls.stringKeys + cls.numStringKeys;
}

}  // namespace

inline void PrintTo(const ZEVPMISamples::Member& m, std::ostream* out) { *out << "type " << m.sampleType; }

namespace {

class FamilyTable : public ::testing::TestWithParam<ZEVPMISamples::Member> {};

TEST_P(FamilyTable, DescriptionKeepsTheFamilyRules) {
    const int type = GetParam().sampleType;
    const ClassFacts* expected = factsOf(type);
    ASSERT_NE(expected, nullptr) << "no facts for type " << type;

    std::unique_ptr<ZEVPMISample> sample = buildSample(type, "");
    ASSERT_NE(sample, nullptr);
    const ZEVPMISampleClass& cls = sample->sampleClass();
    EXPECT_EQ(sample->getSampleType(), type);
    EXPECT_EQ(sample->getStoredSampleType(), type);
    EXPECT_STREQ(ZEVSample::getSampleTypeInEnglish(type), expected->englishName);
    EXPECT_EQ(sample->getDataSource(), ZEVSample::PMIDataSource);
    EXPECT_EQ(cls.numIntKeys, expected->numericKeys);

    // Numeric keys: the sample's own keys follow its time keys, in list order, each once,
    // each in the slot its placement entry names; the key table types none of them a string.
    const std::vector<int> list = keysOf(cls);
    std::vector<int> streamed(static_cast<std::size_t>(sample->getNumNumericKeys()));
    sample->numericKeys(streamed.data());
    ASSERT_EQ(streamed.size(), list.size() + 2);
    EXPECT_EQ(std::vector<int>(streamed.begin() + 2, streamed.end()), list);
    EXPECT_EQ(std::set<int>(list.begin(), list.end()).size(), list.size());
    const int* placement = sample->getKeyPlacementArray();
    ASSERT_NE(placement, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_GT(list[i], 0);
        EXPECT_LT(list[i], static_cast<int>(ZEVKeyPlacementArray::MaxKeyId));
        EXPECT_EQ(placement[list[i]], static_cast<int>(i + 1)) << "key " << list[i];
        EXPECT_NE(ZEVSample::getKeyTableEntry(static_cast<unsigned>(list[i]))->valueType, ZEVSample::StringValue)
            << "key " << list[i];
    }
    EXPECT_EQ(std::count_if(placement, placement + ZEVKeyPlacementArray::MaxKeyId, [](int e) { return e != 0; }),
              static_cast<long>(list.size()));

    // String keys: the class's list, each once, each a string in the key table.
    std::vector<int> strings(static_cast<std::size_t>(sample->getNumStringKeys()));
    sample->stringKeys(strings.data());
    EXPECT_EQ(strings, expected->stringKeys);
    EXPECT_EQ(std::set<int>(strings.begin(), strings.end()).size(), strings.size());
    for (int key : strings) {
        EXPECT_EQ(ZEVSample::getKeyTableEntry(static_cast<unsigned>(key))->valueType, ZEVSample::StringValue);
        sample->saveStringData(key, ("name" + std::to_string(key)).c_str());
    }
    for (int key : strings) EXPECT_EQ(sample->getStringData(key).data(), "name" + std::to_string(key));
    EXPECT_EQ(sample->getResourceName().data(), "name" + std::to_string(expected->resourceKey));

    // Keyword tables: no keyword twice (compared as the parser compares), every keyword's
    // key carried, directly or where the class keeps that statistic.
    std::set<int> fed;
    for (const ZEVSample::_EPMKeywordTable* table : {cls.keywordTable, cls.keywordTable3x}) {
        if (table == nullptr) continue;
        unsigned rows = 0;
        for (const ZEVSample::_EPMKeywordTable* row = table; row->keyword != nullptr; ++row, ++rows) {
            for (const ZEVSample::_EPMKeywordTable* other = table; other != row; ++other) {
                EXPECT_NE(ZEVstricmp(other->keyword, row->keyword), 0) << row->keyword << " twice";
            }
            const int stored = sample->statisticKey(row->key);
            EXPECT_TRUE(carried(cls, stored)) << row->keyword << " feeds key " << row->key << " not carried";
            fed.insert(stored);
        }
        EXPECT_EQ(table[rows].key, 0);
        if (table == cls.keywordTable) {
            EXPECT_EQ(rows, expected->keywordRows);
        }
    }

    // Every listed key is fed, or documented as filled otherwise (and then fed by no row).
    for (int key : list) {
        const bool otherwise = expected->filledOtherwise.count(key) != 0;
        EXPECT_NE(fed.count(key) != 0, otherwise) << "key " << key;
    }
    for (int key : strings) {
        EXPECT_NE(fed.count(key) != 0, expected->filledOtherwise.count(key) != 0) << "string key " << key;
    }
}

std::string memberName(const ::testing::TestParamInfo<ZEVPMISamples::Member>& info) {
    return "type" + std::to_string(info.param.sampleType);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, FamilyTable,
                         ::testing::ValuesIn(ZEVPMISamples::Members, ZEVPMISamples::Members + ZEVPMISamples::NumMembers),
                         memberName);

TEST(FamilyTable, EveryClassHasFactsAndRegistrationIsRepeatable) {
    EXPECT_EQ(ZEVPMISamples::NumMembers, facts().size());
    EXPECT_EQ(ZEVPMISamples::registerClasses(), static_cast<int>(ZEVPMISamples::NumMembers));
    EXPECT_EQ(ZEVPMISamples::registerClasses(), static_cast<int>(ZEVPMISamples::NumMembers));
    // The EJB base has no type of its own and the factory builds nothing for type 0.
    EXPECT_EQ(ZEVSample::buildFromType(0), nullptr);
}

TEST(FamilyTable, WebApplicationPlacementEntries) {
    const int* placement = ZEVApplicationSample::pKeyPlacementArray.get();
    const int expected[][2] = {{57, 1},  {260, 2}, {261, 3}, {262, 4}, {263, 5},
                               {265, 6}, {266, 7}, {17, 8},  {268, 9}, {269, 10}};
    for (const auto& entry : expected) EXPECT_EQ(placement[entry[0]], entry[1]) << "key " << entry[0];
    EXPECT_EQ(placement[264], 0);
}

TEST(FamilyTable, SumTablesAddBeanTypeKeysIntoCarriedTotals) {
    const ZEVPMISampleClass& cls = ZEVContainerSample::Class;
    for (const ZEVPMIKeyPair* table : {ZEVContainerSample::SumNumericKeys, ZEVContainerSample::SumPerfLoadKeys}) {
        for (const ZEVPMIKeyPair* row = table; row->key != 0; ++row) {
            EXPECT_TRUE(carried(cls, row->key)) << row->key;
            EXPECT_TRUE(carried(cls, row->target)) << row->target;
        }
    }
    // The roll-up keys are the server sample's own.
    for (unsigned i = 0; i < ZEVAppServerSample::NumRollUpKeys; ++i) {
        EXPECT_TRUE(carried(ZEVAppServerSample::Class, ZEVAppServerSample::RollUpKeys[i]));
    }
}

}  // namespace

namespace {

// A PMI sample assigned from one of another class takes that class's key list, slots and
// placement array: its keys are found where the new class puts them, also when it was read
// before the assignment.
TEST(FamilyTable, AnAssignedSampleFindsItsKeysThroughItsNewClass) {
    ZEVPMISamples::registerClasses();
    std::unique_ptr<ZEVSample> application(ZEVSample::buildFromType(8));
    std::unique_ptr<ZEVSample> servlet(ZEVSample::buildFromType(9));
    ASSERT_NE(application, nullptr);
    ASSERT_NE(servlet, nullptr);
    const ZEVPMISampleClass& servletClass = static_cast<ZEVPMISample&>(*servlet).sampleClass();
    for (unsigned i = 0; i < servletClass.numIntKeys; ++i)
        servlet->saveNumericData(static_cast<int>(servletClass.intKeys[i]), 1000 + i);
    // Read before the assignment, so that the application class's placement array is the
    // one the sample has looked up.
    application->getTotalCount(static_cast<int>(servletClass.intKeys[0]));

    static_cast<ZEVPMISample&>(*application) = static_cast<const ZEVPMISample&>(*servlet);
    for (unsigned i = 0; i < servletClass.numIntKeys; ++i) {
        const int key = static_cast<int>(servletClass.intKeys[i]);
        EXPECT_EQ(application->getTotalCount(key), servlet->getTotalCount(key)) << "key " << key;
    }
    ZEVBuffer assigned;
    ZEVBuffer original;
    application->stream(assigned);
    servlet->stream(original);
    EXPECT_EQ(std::string(assigned.data(), assigned.length()),
              std::string(original.data(), original.length()));
}

} // namespace
