// What the WebSphere version of the process changes: the server's keyword table, the
// container's zero start and totals, the EJB's bean-type inference and the value type of
// keys 373/374. Each executable runs with one version (3.5, 4.0 or 6.1).
#include "PmiTestSupport.h"
#include "agent/samples/pmi/ZEVContainerSample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

char family() { return ZEVSample::getKeyTableWASVersion()[0]; }

TEST(Version, ProcessRunsWithItsNamedVersion) {
    const char* version = std::getenv("ZEV_TEST_WAS_VERSION");
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(ZEVSample::getKeyTableWASVersion(), version);
}

TEST(Version, ServerKeywordTableFollowsVersion) {
    const bool v3 = isVersion3();
    std::unique_ptr<ZEVPMISample> threads = buildSample(1, "threadCreates=5\n");
    EXPECT_EQ(valueText(*threads, 72), v3 ? "5" : "-");
    EXPECT_EQ(valueText(*threads, 87), v3 ? "-" : "5");
    std::unique_ptr<ZEVPMISample> older = buildSample(1, "memFree=100\n");
    std::unique_ptr<ZEVPMISample> newer = buildSample(1, "freeMemory=100\n");
    EXPECT_EQ(valueText(*older, 62), v3 ? "100" : "-");
    EXPECT_EQ(valueText(*newer, 62), v3 ? "-" : "100");

    // The realistic record of the version family fills every keyword key of the server.
    std::unique_ptr<ZEVPMISample> record = buildSample(1, fixture(versionFamily(), "appserver"));
    EXPECT_EQ(filledKeys(*record).size(), v3 ? 18u : 32u);
}

TEST(Version, ContainerBeanTypeCountsAndTotals) {
    std::unique_ptr<ZEVPMISample> sample = buildSample(2, "entityBeanCreates=4\nstatefulBeanCreates=3\n");
    if (isVersion3()) {
        // Every bean-type key starts at 0, so every total holds a value.
        const std::pair<int, const char*> expected[] = {{159, "4"}, {170, "3"}, {174, "7"}, {175, "0"},
                                                        {160, "0"}, {152, "0"}, {178, "0"}, {179, "0"}};
        for (const auto& [key, text] : expected) EXPECT_EQ(valueText(*sample, key), text) << "key " << key;
    } else {
        // Per-container counts reach only the totals; keys start without values.
        EXPECT_EQ(valueText(*sample, 159), "-");
        EXPECT_EQ(valueText(*sample, 170), "-");
        EXPECT_EQ(valueText(*sample, 174), "7");
        EXPECT_EQ(valueText(*sample, 175), "-");
    }
    std::unique_ptr<ZEVPMISample> generic = buildSample(2, "creates=9\n");
    EXPECT_EQ(valueText(*generic, 174), "9");
    EXPECT_EQ(valueText(*generic, 159), isVersion3() ? "9" : "-");
    std::unique_ptr<ZEVPMISample> none = buildSample(2, "cont_name=c\n");
    EXPECT_EQ(valueText(*none, 174), isVersion3() ? "0" : "-");
    EXPECT_EQ(valueText(*none, 159), isVersion3() ? "0" : "-");
}

TEST(Version, ContainerStatisticsAddIntoTotalsOnEveryVersion) {
    std::unique_ptr<ZEVPMISample> sample = buildSample(2, "statelessBeansLive=10/2\nentityBeansLive=6/3\n");
    EXPECT_EQ(valueText(*sample, 181), "16/5");
    EXPECT_EQ(valueText(*sample, 150), "10/2");
    EXPECT_EQ(valueText(*sample, 154), "6/3");
    std::unique_ptr<ZEVPMISample> direct = buildSample(2, "statelessBeansLive=10/2\nconcurrentLives=8/2\n");
    EXPECT_EQ(valueText(*direct, 181), "8/2");

    // A copy carries the values and adds nothing again.
    std::unique_ptr<ZEVPMISample> record = buildSample(2, fixture(versionFamily(), "container"));
    std::unique_ptr<ZEVTransportableData> copy(record->clone());
    EXPECT_EQ(filledKeys(*dynamic_cast<ZEVPMISample*>(copy.get())), filledKeys(*record));
    EXPECT_EQ(valueText(*dynamic_cast<ZEVSample*>(copy.get()), 174), isVersion3() ? "7" : "9");
}

struct InferenceCase {
    const char* row;
    const char* beanType3x;    // key 200 on WebSphere 3.x
    const char* beanTypeLater;  // on every later version
};

TEST(Version, EJBBeanTypeInference) {
    const InferenceCase cases[] = {
        {"bean_name=A\nloads=5\ncreates=2\n", "3", "-"},
        {"bean_name=A\ncreates=2\n", "2", "-"},
        {"bean_name=A\nmethodCalls=2\n", "1", "-"},
        {"bean_name=A\nbean_il=0\nloads=5\n", "-", "-"},
        {"bean_name=uploadsBean\nmethodCalls=2\n", "3", "-"},
        {"bean_name=A\nbean_type=2\nloads=5\n", "3", "2"},
        {"bean_name=A\nbean_type=2\nbean_il=0\n", "2", "2"},
    };
    for (const InferenceCase& c : cases) {
        std::unique_ptr<ZEVPMISample> sample = buildSample(5, c.row);
        EXPECT_EQ(valueText(*sample, 200), isVersion3() ? c.beanType3x : c.beanTypeLater) << c.row;
    }
}

TEST(Version, EJBKeepsLiveAndActiveStatisticsInItsOwnKeys) {
    std::unique_ptr<ZEVPMISample> sample = buildSample(5, "concurrentLives=12/4\nstatefulBeansActive=3/1\n");
    EXPECT_EQ(valueText(*sample, 210), "12/4");
    EXPECT_EQ(valueText(*sample, 209), "3/1");
    EXPECT_EQ(sample->getNumericData(154), 0);
    std::unique_ptr<ZEVPMISample> both = buildSample(5, "entityBeansLive=6/3\nstatelessBeansLive=10/2\n");
    EXPECT_EQ(valueText(*both, 210), "10/2");
}

TEST(Version, ActiveTransactionsAreCountersFromVersion5) {
    const bool statistics = family() == '3' || family() == '4';
    std::unique_ptr<ZEVPMISample> previous = buildSample(3, "activeGlobalTrans=4/2\nactiveLocalTrans=2/1\n");
    std::unique_ptr<ZEVPMISample> sample = buildSample(3, "activeGlobalTrans=10/4\nactiveLocalTrans=12/4\n");
    sample->getTimeOfSample() = ZEVTime(previous->getTimeOfSample().seconds() + 10);
    sample->calculateRates(previous.get());
    if (statistics) {
        EXPECT_EQ(valueText(*sample, 373), "10/4");
        EXPECT_EQ(sample->getNumericData(373), 3000);  // (10 - 4) * 1000 / (4 - 2)
        EXPECT_EQ(sample->getRate(373), 0);
    } else {
        // Read as counters, the rows' leading numbers are the totals.
        EXPECT_EQ(valueText(*sample, 373), "10");
        EXPECT_EQ(sample->getNumericData(373), 6);
        EXPECT_EQ(sample->getNumericData(374), 10);
        EXPECT_EQ(sample->getRate(373), 600);  // 6 per 10 s at scale 3
    }
}

}  // namespace
