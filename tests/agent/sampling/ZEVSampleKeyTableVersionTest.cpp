// Keys 373 and 374 (active global and local transactions) are load statistics on
// WebSphere 3.x and 4.x and counters on every later version; the decision is taken once
// per process. ZEV_TEST_WAS_VERSION names the collector's version (unset: no collector),
// ZEV_TEST_EXPECT_TYPE the value type the keys must end with.
#include "SampleDoubles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

TEST(ZEVSampleKeyTableVersion, KeysSwitchByCollectorVersion) {
    const char* version = std::getenv("ZEV_TEST_WAS_VERSION");
    const char* expected = std::getenv("ZEV_TEST_EXPECT_TYPE");
    ASSERT_NE(expected, nullptr);
    const int expectedType = std::atoi(expected);

    if (version != nullptr) {
        // The agent names the chosen collector's version before any sample exists.
        const FakeEPMDataCollector collector{version};
        EXPECT_EQ(ZEVSample::initKeyTable(collector.getWASVersion()), 1);
    }
    // A keyed sample, built now, sees the table of this process.
    FakeSample sample(fakeClass(5));
    EXPECT_EQ(ZEVSample::getKeyTableEntry(373)->valueType, expectedType);
    EXPECT_EQ(ZEVSample::getKeyTableEntry(374)->valueType, expectedType);
    EXPECT_EQ(ZEVSample::getKeyTableEntry(373)->scaleIndex, 3);
    EXPECT_EQ(ZEVSample::getKeyTableEntry(1240)->valueType, 6);  // other statistics stay

    // The text that decided is readable; the decision is never taken again.
    EXPECT_STREQ(ZEVSample::getKeyTableWASVersion(), version != nullptr ? version : " ");
    EXPECT_EQ(ZEVSample::initKeyTable(expectedType == 6 ? "6.1" : "4.0"), 0);
    EXPECT_STREQ(ZEVSample::getKeyTableWASVersion(), version != nullptr ? version : " ");
    EXPECT_EQ(ZEVSample::getKeyTableEntry(373)->valueType, expectedType);

    // The key behaves as its type says: a counter reads a delta, a statistic an average.
    sample.saveNumericData(373, 10);
    sample.saveStatInfoData(373, 10.0, 4.0);
    FakeSample previous(fakeClass(5));
    previous.saveNumericData(373, 4);
    previous.saveStatInfoData(373, 2.0, 2.0);
    previous.getTimeOfSample() = sample.getTimeOfSample();  // of the same second: no rate, a delta
    sample.calculateRates(&previous);
    if (expectedType == 2) {
        EXPECT_EQ(sample.getNumericData(373), 6);
    } else {
        EXPECT_EQ(sample.getNumericData(373), 4000);  // (10 - 2) * 1000 / (4 - 2)
    }
}

}  // namespace
