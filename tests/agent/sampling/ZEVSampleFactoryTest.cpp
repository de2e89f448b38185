// The sample factory: building by type through the registration table, the type and
// data-source names, PMI text rows and their value conversions, and the end marker.
#include "SampleDoubles.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVEndSample.h"
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/records/ZEVTransportableData.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

class ZEVSampleFactory : public ::testing::Test {
protected:
    // Registration runs once before the suite's first test. It puts the 48 fake creators into the
    // table that buildFromType and buildFromSampleString consult for the non-built-in types below.
    static void SetUpTestSuite() { registerFakeSampleClasses(); }
};

// Each registered type is built, and the test checks that it comes back as a FakeSample carrying
// its own stored type. Types 998 and 59 are added to the built set as well, because they build
// without registration. The set is then compared with the hasClass flag of every SampleTypeTable
// row.
TEST_F(ZEVSampleFactory, EveryNamedTypeBuildsThroughTheRegistrationTable) {
    std::set<int> built;
    for (const auto& [type, creator] : fakeCreators()) {
        // buildFromType returns a new object, so unique_ptr takes ownership and frees it each time
        // round the loop.
        std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromType(type));
        ASSERT_NE(sample, nullptr) << "type " << type;
        EXPECT_NE(dynamic_cast<FakeSample*>(sample.get()), nullptr);
        EXPECT_EQ(sample->getStoredSampleType(), type);
        built.insert(type);
    }
    // Type 998 is absent from fakeCreators, yet it still builds, and as ZEVEndSample.
    std::unique_ptr<ZEVSample> end(ZEVSample::buildFromType(998));
    ASSERT_NE(dynamic_cast<ZEVEndSample*>(end.get()), nullptr);
    EXPECT_EQ(end->getStoredSampleType(), 998);
    // Type 59 is likewise built in and comes back as ZEVStringAbbreviationSample.
    std::unique_ptr<ZEVSample> abbreviation(ZEVSample::buildFromType(59));
    ASSERT_NE(dynamic_cast<ZEVStringAbbreviationSample*>(abbreviation.get()), nullptr);
    EXPECT_EQ(abbreviation->getStoredSampleType(), 59);
    built.insert(998);
    built.insert(59);

    // Exactly the types the table names with a class build; 50 of them.
    for (int i = 0; i < ZEVSample::SampleTypeTableSize; ++i) {
        // The check works both ways. A row flagged hasClass == 1 must have been built, and a row
        // with any other flag must not have been.
        const auto& row = ZEVSample::SampleTypeTable[i];
        EXPECT_EQ(built.count(row.type) == 1, row.hasClass == 1) << "type " << row.type;
    }
    // The 12 rows of four creators in fakeCreators give 48 types; adding 998 and 59 gives 50.
    EXPECT_EQ(built.size(), 50u);
}

TEST_F(ZEVSampleFactory, TypesWithoutClassGiveNull) {
    // The list covers gaps between registered types (15, 16, 19, 38, 40, 55, 60), the neighbours
    // of the end marker (997, 999, 1000), and the extremes 0, -1 and INT_MAX. No type in it
    // builds, either by type or from a row.
    for (int type : {0, 15, 16, 19, 26, 38, 40, 55, 60, 80, 997, 999, 1000, -1, INT_MAX}) {
        EXPECT_EQ(ZEVSample::buildFromType(type), nullptr) << "type " << type;
        EXPECT_EQ(ZEVSample::buildFromSampleString(type, "numTransactions=1"), nullptr);
    }
    // A return of 0 pairs with 197, where type 60 still builds nothing after its registration
    // attempt. Registration is refused for 15 and 60, which the table does not flag with a class,
    // and for the built-in 998.
    EXPECT_EQ(ZEVSample::registerSampleClass(15, createFake<15>), 0);
    EXPECT_EQ(ZEVSample::registerSampleClass(60, createFake<60>), 0);
    EXPECT_EQ(ZEVSample::registerSampleClass(998, createFake<1>), 0);  // built in
    EXPECT_EQ(ZEVSample::buildFromType(60), nullptr);
}

// The record header is written as two short ints, 0 and 2, followed by the type as an int. Only
// type 3 (a registered fake) and type 998 (built in) yield a record; 60 and 0xFFFFFFFF yield null.
TEST_F(ZEVSampleFactory, BufferHeaderDecidesTheClass) {
    for (unsigned long type : {3ul, 998ul, 60ul, 0xFFFFFFFFul}) {
        ZEVBuffer bytes;
        bytes.streamShortInt(0);
        bytes.streamShortInt(2);
        bytes.streamInt(type);
        std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(bytes));
        const bool known = type == 3 || type == 998;
        EXPECT_EQ(record != nullptr, known) << "type " << type;
    }
    // A buffer holding only one short int never reaches the type field, so building from it gives
    // null rather than a sample.
    ZEVBuffer cut;  // a type cut short
    cut.streamShortInt(3);
    EXPECT_EQ(ZEVSample::buildFromBuffer(cut), nullptr);
}

struct NameCase {
    int type;
    const char* name;
    ZEVSample::_DataSource source;
    const char* sourceName;
};

// The cases show that name and data source are looked up independently. Type 16 has a name but an
// unknown source, 17 and 18 have no name but the Profiler source, and 80 is named but has no
// class. Types 997 and 60 fall back to "Unknown" for both.
TEST_F(ZEVSampleFactory, EnglishNamesAndDataSources) {
    const NameCase cases[] = {
        {1, "Application Server", ZEVSample::PMIDataSource, "PMI"},
        {10, "Thread", ZEVSample::ProfilerDataSource, "Profiler"},
        {14, "Garbage Collection", ZEVSample::GarbageCollectionDataSource, "JVM Garbage-Collection"},
        {15, "Application Server Event", ZEVSample::WebSphereLogFilesDataSource, "WebSphere Log Files"},
        {16, "ProductEvent", ZEVSample::UnknownDataSource, "Unknown"},
        {17, "Unknown", ZEVSample::ProfilerDataSource, "Profiler"},
        {18, "Unknown", ZEVSample::ProfilerDataSource, "Profiler"},
        {36, "Workload Exceptionl", ZEVSample::WorkloadAnalysisDataSource, "Workload Analysis"},
        {58, "Class Heap Detail", ZEVSample::HeapAnalysisDataSource, "Heap Analysis"},
        {59, "Unknown", ZEVSample::UnknownDataSource, "Unknown"},
        {62, "Unknown", ZEVSample::WorkloadAnalysisDataSource, "Workload Analysis"},
        {76, "Lock Contention Detailed by Workload", ZEVSample::LockAnalysisDataSource, "Lock Analysis"},
        {80, "Servant Region Heap", ZEVSample::UnknownDataSource, "Unknown"},
        {998, "End of samples", ZEVSample::UnknownDataSource, "Unknown"},
        {997, "Unknown", ZEVSample::UnknownDataSource, "Unknown"},
        {60, "Unknown", ZEVSample::UnknownDataSource, "Unknown"},
    };
    for (const NameCase& c : cases) {
        EXPECT_STREQ(ZEVSample::getSampleTypeInEnglish(c.type), c.name) << "type " << c.type;
        EXPECT_EQ(ZEVSample::getDataSource(c.type), c.source) << "type " << c.type;
        EXPECT_STREQ(ZEVSample::getDataSourceTypeInEnglish(c.type), c.sourceName) << "type " << c.type;
    }
    // Across the table, 68 rows carry a name. No row uses the SMAPI or SMF source, although those
    // sources exist among the 10 data-source entries.
    int named = 0;
    for (int i = 0; i < ZEVSample::SampleTypeTableSize; ++i) {
        named += ZEVSample::SampleTypeTable[i].name != nullptr;
        EXPECT_NE(ZEVSample::SampleTypeTable[i].dataSource, ZEVSample::SMAPIDataSource);
        EXPECT_NE(ZEVSample::SampleTypeTable[i].dataSource, ZEVSample::SMFDataSource);
    }
    EXPECT_EQ(named, 68);
    EXPECT_EQ(ZEVSample::DataSourceTypeTableSize, 10);
}

// ---- PMI rows -----------------------------------------------------------------------------

std::unique_ptr<FakeSample> parse(const char* row) {
    // Type 3 is a registered fake, so the row text is parsed against FakeKeywords. release() hands
    // ownership to the FakeSample pointer, leaving a single owner.
    std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromSampleString(3, row));
    return std::unique_ptr<FakeSample>(dynamic_cast<FakeSample*>(sample.release()));
}

// In this trace, "numTransactions=1234" fills counter 129. "avgTranDuration=5230.5/12" fills
// statistic 133 with total 5230.5 and count 12. "SUMMARY=0" matches the lowercase "summary" row,
// which shows keyword matching ignores case.
TEST_F(ZEVSampleFactory, TransactionRowFillsCounterStatisticAndSummaryFlag) {
    // The time is taken before parsing, so the sample's own time, set while it is built, can be no
    // earlier.
    const ZEVTime before;
    auto sample = parse("numTransactions=1234\navgTranDuration=5230.5/12\nSUMMARY=0\n");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->getTotalCount(129), 1234);
    EXPECT_EQ(sample->getTotalForStatinfo(133), 5230.5);
    EXPECT_EQ(sample->getTotalNumSamplesForStatinfo(133), 12);
    EXPECT_EQ(sample->getNumericData(17), 0);
    EXPECT_GE(sample->getTimeOfSample().seconds(), before.seconds());
    // Key 21 is 0 here, where an unset key reads -1, so building from a row gives it a value.
    EXPECT_EQ(sample->getNumericData(21), 0);
    // The first matching keyword row wins: 372 also listens to numTransactions.
    EXPECT_EQ(sample->getTotalCount(372), -1);
}

// When count is negative, the case checks getTotalCount. Otherwise it checks the statistic's
// total, truncated to an integer, together with its count.
struct RowCase {
    const char* row;
    int key;
    long long total;  // getTotalCount, or the statistic total when count >= 0
    double count;     // -1: not a statistic case
};

// A decimal counter value loses its fraction, and text stops at the first non-digit ("12abc" gives
// 12, "abc" gives 0). A value of -1 leaves the key empty. A blank before '=' becomes part of the
// keyword, so that keyword is unknown. Overflow saturates to LLONG_MAX, or to LLONG_MIN + 1 when
// negative. A statistic with no '/' gets count 0. In "10.5/3.9" the count truncates to 3.
TEST_F(ZEVSampleFactory, RowLinesAndValueForms) {
    const RowCase cases[] = {
        {"numTransactions=1234.9", 129, 1234, -1},
        {"numTransactions=-3", 129, -3, -1},
        {"numTransactions=-1", 129, -1, -1},  // clears
        {"numTransactions=abc", 129, 0, -1},
        {"numTransactions=12abc", 129, 12, -1},
        {"\n\nnumTransactions=7\n\n\nsummary=1\n", 129, 7, -1},
        {"numTransactions=5=6", 129, 5, -1},              // the value ends at the next '='
        {"==numTransactions=8", 129, 8, -1},              // leading '=' skipped
        {"numTransactions =9", 129, -1, -1},              // blanks belong to the keyword
        {"numTransactions", 129, -1, -1},                 // no '='
        {"numTransactions=", 129, -1, -1},                // empty value
        {"=5", 129, -1, -1},                              // empty keyword
        {"NUMTRANSACTIONS=99999999999999999999999", 129, LLONG_MAX, -1},  // saturates
        {"numTransactions=-99999999999999999999999", 129, LLONG_MIN + 1, -1},
        {"avgTranDuration=7", 133, 7, 0.0},
        {"avgTranDuration=7/1.5E1", 133, 7, 15.0},
        {"avgTranDuration=10.5/3.9", 133, 10, 3.0},  // total 10.5 checked below as integer part
        {"maxThing=12\nmaxThing=4", 35, 4, -1},      // a later line overwrites
    };
    for (const RowCase& c : cases) {
        auto sample = parse(c.row);
        ASSERT_NE(sample, nullptr) << c.row;
        if (c.count < 0) {
            EXPECT_EQ(sample->getTotalCount(c.key), c.total) << c.row;
        } else {
            // The cast drops the fraction of the statistic total: 10.5 is compared as 10.
            EXPECT_EQ(static_cast<long long>(sample->getTotalForStatinfo(c.key)), c.total) << c.row;
            EXPECT_EQ(static_cast<double>(sample->getTotalNumSamplesForStatinfo(c.key)), c.count) << c.row;
        }
    }
}

TEST_F(ZEVSampleFactory, StringKeywordKeepsTheValueAsItStands) {
    // Key 5 is one of FakeSample's two string keys, so the "name" row is stored as text, with its
    // leading and trailing blanks kept. The numeric key parsed after it is unaffected.
    auto sample = parse("name= cell/node/server 1 \nnumTransactions=3");
    ASSERT_NE(sample, nullptr);
    EXPECT_STREQ(sample->getStringData(5).data(), " cell/node/server 1 ");
    EXPECT_EQ(sample->getTotalCount(129), 3);
}

TEST_F(ZEVSampleFactory, UnknownKeywordIsTracedAndSkipped) {
    // With both flag values set, an unknown keyword produces one trace line, and the row dump for
    // type 3 appears once. Parsing carries on, so the following numTransactions row is still read.
    TAV6_SetFlags("ZEVCSAMP", 0x10 | 0x80);
    {
        // The capture is scoped to this block, so its counts cover only this parse.
        TAV6_Capture capture;
        auto sample = parse("bogusKeyword=5\nnumTransactions=11");
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->getTotalCount(129), 11);
        EXPECT_EQ(capture.count("Unable to find entry in EPM Keyword table for bogusKeyword"), 1u);
        EXPECT_EQ(capture.count("Dump of keys and values for sample type 3 follows"), 1u);
    }
    // With 0x80 alone, the same unknown keyword produces no trace line.
    TAV6_SetFlags("ZEVCSAMP", 0x80);
    TAV6_Capture quiet;
    auto sample = parse("bogusKeyword=5");
    EXPECT_EQ(quiet.count("Unable to find entry"), 0u);
}

TEST_F(ZEVSampleFactory, ClassWithoutKeywordTableIgnoresRows) {
    // The end marker has no keyword table, so none of the rows is read. Even "13=4", which names
    // key 13 directly, leaves key 13 at -1.
    std::unique_ptr<ZEVSample> end(ZEVSample::buildFromSampleString(998, "numTransactions=5\n13=4"));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->getNumericData(13), -1);
}

struct IntCase {
    const char* text;
    unsigned scale;
    long long value;
};

// The value is scaled by ten to the power scale, and extra digits are cut off rather than rounded.
// For example, "12.34567" at scale 3 gives 12345, and "-0.5" at scale 1 gives -5. Empty or
// non-numeric text gives 0. Results beyond the range saturate: 9223372036854775807 times 1000
// gives LLONG_MAX. The negative limit is LLONG_MIN + 1, even for exactly LLONG_MIN.
TEST(ZEVSampleConversions, StringValueToInt) {
    const IntCase cases[] = {
        {"12.5", 3, 12500},      {"12.34567", 3, 12345},  {"-7.9", 0, -7},     {"1234.9", 0, 1234},
        {"42", 2, 4200},         {"-0.5", 1, -5},         {"", 0, 0},          {"x", 3, 0},
        {"3.", 1, 30},           {"0.007", 3, 7},         {"1.5", 6, 1500000},
        {"99999999999999999999", 0, LLONG_MAX},          {"9223372036854775807", 3, LLONG_MAX},
        {"-9223372036854775808", 0, LLONG_MIN + 1},          {"-99999999999999999999", 0, LLONG_MIN + 1},
        {"1.99999999999999999999999", 6, 1999999},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(ZEVSample::convertStringValueToInt(c.text, c.scale), c.value) << c.text << " / " << c.scale;
    }
    EXPECT_EQ(ZEVSample::convertStringValueToDouble("2.25"), 2.25);
}

TEST(ZEVSampleConversions, PerfLoadValue) {
    // Both outputs start at -9, so any output the call failed to write would show up.
    double total = -9;
    double count = -9;
    ZEVSample::convertPerfLoadValue("5230.5/12", total, count);
    EXPECT_EQ(total, 5230.5);
    EXPECT_EQ(count, 12.0);
    ZEVSample::convertPerfLoadValue("7", total, count);
    EXPECT_EQ(total, 7.0);
    EXPECT_EQ(count, 0.0);
    ZEVSample::convertPerfLoadValue("7/1.5E1", total, count);
    EXPECT_EQ(count, 15.0);
    // With a lowercase 'e', "1.5e1" gives a count of 1.0 instead of 15.
    ZEVSample::convertPerfLoadValue("7/1.5e1", total, count);  // only an uppercase E is an exponent
    EXPECT_EQ(count, 1.0);
}

// ---- end marker ---------------------------------------------------------------------------

TEST(ZEVEndSampleTest, MarkerRoundTripsAndSharesItsPlacementArray) {
    ZEVEndSample marker;
    EXPECT_EQ(marker.getSampleType(), 998);
    EXPECT_EQ(marker.getNumericData(13), -1);
    const int* placement = marker.getKeyPlacementArray();
    ASSERT_NE(placement, nullptr);
    for (int k = 0; k < 1400; ++k) EXPECT_EQ(placement[k], k == 13 ? 1 : 0) << k;
    EXPECT_EQ(ZEVEndSample().getKeyPlacementArray(), placement);

    // Without a value for key 13 only the header, time and interval go out.
    marker.saveNumericData(20, 3'700'000'000LL);
    ZEVBuffer quiet;
    marker.stream(quiet);
    // The expected bytes are the header followed by fields 20 and 21 (21 as 0). No field 13 is
    // written, because key 13 holds no value yet.
    ZEVBuffer expected;
    expected.streamShortInt(0);
    expected.streamShortInt(2);
    expected.streamInt(998);
    expected.streamIntField(20, 3'700'000'000LL);
    expected.streamIntField(21, 0);
    // Comparing the raw byte strings also checks field order, not only the values.
    EXPECT_EQ(static_cast<const RWCString&>(quiet), static_cast<const RWCString&>(expected));

    marker.saveNumericData(13, 77);
    ZEVBuffer sent;
    marker.stream(sent);
    ZEVBuffer received;
    received.append(static_cast<const RWCString&>(sent));
    // Once key 13 is set, the streamed bytes rebuild an end marker that keeps 13 and 20, and whose
    // class id reads 32757.
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(received));
    auto* back = dynamic_cast<ZEVEndSample*>(record.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getNumericData(13), 77);
    EXPECT_EQ(back->getNumericData(20), 3'700'000'000LL);
    EXPECT_EQ(back->isA(), 32757u);

    // The clone keeps the marker type and the key 13 value.
    std::unique_ptr<ZEVTransportableData> copy(back->clone());
    auto* cloned = dynamic_cast<ZEVEndSample*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getSampleType(), 998);
    EXPECT_EQ(cloned->getNumericData(13), 77);
}

TEST(ZEVEndSampleTest, HeaderOnlyRecordBecomesAnEmptyMarker) {
    // A record consisting only of the header, with no fields, still builds a marker. It has no key
    // 13 value and no anchor, and is not an interval sample.
    ZEVBuffer bytes;
    bytes.streamShortInt(0);
    bytes.streamShortInt(2);
    bytes.streamInt(998);
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(bytes));
    auto* marker = dynamic_cast<ZEVEndSample*>(record.get());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->getNumericData(13), -1);
    EXPECT_EQ(marker->getResourceAnchor(), nullptr);
    EXPECT_EQ(marker->isIntervalSample(), 0);
}

}  // namespace
