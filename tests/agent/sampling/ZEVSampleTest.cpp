// The key table, value slots and the storing, reading and streaming rules of samples.
#include "SampleDoubles.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVEndSample.h"
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/records/ZEVTransportableData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// One expected key-table row: the value type, scale index and related key that getKeyTableEntry
// should report for `key`.
struct KeyCase {
    unsigned key;
    int valueType;
    int scaleIndex;
    int relatedKey;
};

// Walks the initial table row by row, counting rows per id, and counts an id under its value type
// only on that id's first row, so 733 rows collapse to 725 distinct ids.
TEST(ZEVSampleKeyTable, InitialTableHas733RowsFor725Ids) {
    ASSERT_EQ(ZEVSample::InitKeyTableSize, 733);
    std::map<int, int> rowsPerId;
    std::map<int, int> idsPerType;
    for (int i = 0; i < ZEVSample::InitKeyTableSize; ++i) {
        const auto& row = ZEVSample::InitKeyTable[i];
        ASSERT_GT(row.keyId, 0);
        // Every id must lie in 1..1399, the range the 1400-slot lookups later in the file span.
        ASSERT_LT(row.keyId, 1400);
        // The post-increment yields the old count, so the per-type tally grows only when an id is
        // seen for the first time.
        if (rowsPerId[row.keyId]++ == 0) ++idsPerType[row.valueType];
    }
    EXPECT_EQ(rowsPerId.size(), 725u);
    // Ids listed here must appear exactly that many times and every other id exactly once; five
    // ids with two rows and 889 with four add 5 + 3 = 8 extra rows, which is 733 - 725.
    const std::map<int, int> repeated = {{8, 2}, {52, 2}, {201, 2}, {202, 2}, {265, 2}, {889, 4}};
    for (const auto& [id, rows] : rowsPerId) {
        auto found = repeated.find(id);
        EXPECT_EQ(rows, found == repeated.end() ? 1 : found->second) << "key " << id;
    }
    // Distinct ids per value type; they add up to 725 (224+149+107+98+48+38+43+14+4).
    const std::map<int, int> expectedPerType = {{0, 224}, {1, 149}, {2, 107}, {3, 98}, {4, 48},
                                                {5, 38},  {6, 43},  {7, 14},  {8, 4}};
    EXPECT_EQ(idsPerType, expectedPerType);
}

TEST(ZEVSampleKeyTable, SpotChecksPerValueTypeAndScale) {
    // Ids are taken from the low and high end of each value type, with and without a nonzero scale
    // index; only type-4 rows have a nonzero related key, and 1175 shows a type-4 row may still
    // have none. The last four ids have no row and must still give a non-null entry of zeros.
    const KeyCase cases[] = {
        {1, 0, 0, 0},     {1372, 0, 0, 0},  {17, 0, 0, 0},   {1222, 0, 2, 0},  {59, 0, 3, 0},
        {1274, 0, 3, 0},  {5, 1, 0, 0},     {889, 1, 0, 0},  {1333, 1, 0, 0},  {372, 2, 0, 0},
        {1156, 2, 0, 0},  {65, 2, 3, 0},    {201, 2, 3, 0},  {1290, 2, 3, 0},  {314, 3, 0, 0},
        {1319, 3, 0, 0},  {304, 3, 3, 0},   {1184, 3, 3, 0}, {704, 4, 0, 703}, {1175, 4, 0, 0},
        {754, 4, 1, 753}, {305, 4, 3, 314}, {1185, 4, 3, 314}, {34, 5, 0, 0},  {1275, 5, 0, 0},
        {69, 5, 3, 0},    {1291, 5, 3, 0},  {1240, 6, 0, 0}, {70, 6, 3, 0},    {1287, 6, 3, 0},
        {35, 7, 0, 0},    {1316, 7, 0, 0},  {36, 8, 0, 0},   {1115, 8, 0, 0},
        // ids no row names: all zero
        {0, 0, 0, 0},     {409, 0, 0, 0},   {410, 0, 0, 0},  {1399, 0, 0, 0},
    };
    for (const KeyCase& c : cases) {
        const ZEVSample::_KeyTable* entry = ZEVSample::getKeyTableEntry(c.key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->valueType, c.valueType) << "key " << c.key;
        EXPECT_EQ(entry->scaleIndex, c.scaleIndex) << "key " << c.key;
        EXPECT_EQ(entry->relatedKey, c.relatedKey) << "key " << c.key;
    }
}

// Checks all 1400 ids: an id has PercentValue exactly when it is in `related`, and its related key
// must match; every other id must report related key 0, and 1175 is a percent key whose related
// key is 0.
TEST(ZEVSampleKeyTable, EveryPercentKeyHasItsRelatedKey) {
    const std::map<int, int> related = {
        {305, 314},  {307, 314},   {311, 310},   {312, 315},   {313, 315},  {321, 310}, {322, 310},
        {350, 314},  {356, 314},   {358, 314},   {704, 703},   {707, 704},  {709, 704}, {711, 704},
        {713, 704},  {715, 704},   {717, 704},   {719, 704},   {721, 704},  {723, 704}, {725, 704},
        {727, 704},  {729, 704},   {731, 704},   {732, 703},   {733, 703},  {735, 704}, {737, 704},
        {739, 704},  {741, 704},   {743, 704},   {754, 753},   {756, 754},  {758, 754}, {759, 754},
        {760, 754},  {762, 753},   {784, 783},   {787, 786},   {789, 788},  {805, 802}, {806, 803},
        {807, 804},  {1175, 0},    {1178, 1176}, {1182, 1180}, {1185, 314}, {1186, 1184}};
    for (unsigned key = 0; key < 1400; ++key) {
        const ZEVSample::_KeyTable* entry = ZEVSample::getKeyTableEntry(key);
        auto found = related.find(static_cast<int>(key));
        if (found != related.end()) {
            EXPECT_EQ(entry->valueType, ZEVSample::PercentValue) << "key " << key;
            EXPECT_EQ(entry->relatedKey, found->second) << "key " << key;
        } else {
            EXPECT_NE(entry->valueType, ZEVSample::PercentValue) << "key " << key;
            EXPECT_EQ(entry->relatedKey, 0) << "key " << key;
        }
    }
}

// Ids at and above 1400, including -1 wrapped to the largest unsigned, still get a non-null entry
// that reads as type 0 with no related key, so callers need no bounds check.
TEST(ZEVSampleKeyTable, IdsOutsideTheTableReadAsEmptyEntries) {
    for (unsigned key : {1400u, 5000u, static_cast<unsigned>(-1)}) {
        const ZEVSample::_KeyTable* entry = ZEVSample::getKeyTableEntry(key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->valueType, 0);
        EXPECT_EQ(entry->relatedKey, 0);
    }
}

// Scale index i maps to 10 to the power i for i in 0..6; for example, index 3 gives 1000.
TEST(ZEVSampleKeyTable, ScaleFactors) {
    const unsigned expected[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(ZEVSample::getScaleFactorMultiplier(i), expected[i]);
}

// ---- placement arrays ---------------------------------------------------------------------

TEST(ZEVSamplePlacement, LaterPositionWinsAndLargeIdsAreSkipped) {
    std::vector<int> array(1400, 0);
    // Positions are 1-based: 54 at index 0 gets 1 and 17 gets 2, then the second 54 at index 2
    // overwrites it with 3. Ids 1400 and 99999 lie beyond the array and leave no mark, so exactly
    // two slots are nonzero.
    const unsigned keys[] = {54, 17, 54, 1400, 99999};
    ZEVSample::createKeyPlacementArray(array.data(), keys, 5);
    EXPECT_EQ(array[54], 3);
    EXPECT_EQ(array[17], 2);
    int nonzero = 0;
    for (int v : array) nonzero += v != 0;
    EXPECT_EQ(nonzero, 2);
}

// Eight threads released together call get() on one lazily built placement array; all must see the
// same pointer, with positions 1, 2 and 3 for keys 7, 3 and 1399 and 0 for unlisted ids.
TEST(ZEVSamplePlacement, BuiltOnceUnderConcurrentFirstUse) {
    static const unsigned keys[] = {7, 3, 1399};
    static ZEVKeyPlacementArray placement(keys, 3);
    std::atomic<bool> go{false};
    std::vector<const int*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            seen[t] = placement.get();
        });
    }
    go = true;
    for (auto& th : threads) th.join();
    ASSERT_NE(seen[0], nullptr);
    for (const int* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0][7], 1);
    EXPECT_EQ(seen[0][3], 2);
    EXPECT_EQ(seen[0][1399], 3);
    EXPECT_EQ(seen[0][0], 0);
}

// ---- fresh samples and stored values ------------------------------------------------------

class ZEVSampleValues : public ::testing::Test {
protected:
    // Each test gets its own sample of fake class 3.
    FakeSample sample{fakeClass(3)};
};

// A fresh sample stamps time key 20 with its construction time, so the value must fall between
// `before` and `after`. Interval key 21 starts at 0, every carried numeric key reads -1 (null),
// and an uncarried key reads 0.
TEST_F(ZEVSampleValues, FreshSampleReadsNullForCarriedKeysAndZeroForOthers) {
    const ZEVTime before;
    FakeSample fresh(fakeClass(3));
    const ZEVTime after;
    for (unsigned i = 0; i < FakeKeyCount; ++i) {
        if (FakeKeys[i] == 5) continue;  // a string key has no numeric value
        EXPECT_EQ(fresh.getNumericData(static_cast<int>(FakeKeys[i])), -1) << "key " << FakeKeys[i];
    }
    EXPECT_EQ(fresh.getNumericData(2), 0);     // a plain key it does not carry
    EXPECT_EQ(fresh.getNumericData(1399), 0);
    EXPECT_GE(fresh.getNumericData(20), static_cast<long long>(before.seconds()));
    EXPECT_LE(fresh.getNumericData(20), static_cast<long long>(after.seconds()));
    EXPECT_EQ(fresh.getNumericData(21), 0);
    EXPECT_EQ(fresh.wereRatesCalculated(), 0);
}

// -1 is the null marker: saving it clears the slot, while 0 is a present value; valueIsNull gives
// 1 for -1 and 0 for 0.
TEST_F(ZEVSampleValues, MinusOneClearsAndZeroSets) {
    sample.saveNumericData(1, 0);
    EXPECT_EQ(sample.getNumericData(1), 0);
    EXPECT_EQ(sample.getNumericValueForStream(1), 0);
    EXPECT_EQ(sample.valueIsNull(sample.getNumericValueForStream(1)), 0);

    sample.saveNumericData(1, -1);
    EXPECT_EQ(sample.getNumericData(1), -1);
    EXPECT_EQ(sample.getNumericValueForStream(1), -1);
    EXPECT_EQ(sample.valueIsNull(-1), 1);

    sample.saveNumericData(35, -7);  // any other negative value is an ordinary value
    EXPECT_EQ(sample.getNumericData(35), -7);
}

// Keys 129 and 305 read -1 through getNumericData before rates are calculated, while the stream
// value and getTotalCount give the raw saved totals (500 and 40).
TEST_F(ZEVSampleValues, CountersReadNullBeforeRatesButStreamTheirTotals) {
    sample.saveNumericData(129, 500);
    sample.saveNumericData(305, 40);
    EXPECT_EQ(sample.getNumericData(129), -1);
    EXPECT_EQ(sample.getNumericValueForStream(129), 500);
    EXPECT_EQ(sample.getNumericData(305), -1);
    EXPECT_EQ(sample.getNumericValueForStream(305), 40);
    EXPECT_EQ(sample.getTotalCount(129), 500);
}

// Key 133 saved through saveNumericData reads -1 yet carries neither a stream value nor a statinfo
// total; the copy test below stores a real total through saveStatInfoData.
TEST_F(ZEVSampleValues, StatisticThroughSaveNumericDataIsFlaggedButCarriesNoTotal) {
    sample.saveNumericData(133, 77);
    EXPECT_EQ(sample.getNumericValueForStream(133), 0);
    EXPECT_EQ(sample.getTotalForStatinfo(133), 0.0);
    EXPECT_EQ(sample.getNumericData(133), -1);
}

// Key 20 keeps a full 64-bit seconds value (3 500 000 000 is above the 32-bit signed maximum), and
// getTimeOfSample reflects it. Interval key 21 keeps only the low 32 bits, so 0x1'0000'0005 reads
// back as 5.
TEST_F(ZEVSampleValues, TimeAndIntervalKeys) {
    sample.saveNumericData(20, 3'500'000'000LL);
    sample.saveNumericData(21, 60);
    EXPECT_EQ(sample.getNumericData(20), 3'500'000'000LL);
    EXPECT_EQ(sample.getTimeOfSample().seconds(), 3'500'000'000UL);
    EXPECT_EQ(sample.getNumericData(21), 60);
    sample.saveNumericData(21, 0x1'0000'0005LL);  // the interval keeps its low 32 bits
    EXPECT_EQ(sample.getNumericData(21), 5);
}

// Saving to an uncarried key or to an id outside 0..1399 (negatives, INT_MAX, INT_MIN) changes
// nothing: reads give 0, no value entry exists, and rate and total are 0.
TEST_F(ZEVSampleValues, KeysNotCarriedAndWireIdsOutOfRangeAreIgnored) {
    for (int key : {2, 1399, 1400, 4096, -1, -5, 0x7FFFFFFF, static_cast<int>(0x80000000u)}) {
        sample.saveNumericData(key, 42);
        EXPECT_EQ(sample.getNumericData(key), 0) << "key " << key;
        // The cast turns negative ids into large unsigned ids, which must miss as well.
        EXPECT_EQ(sample.getNumericValueEntry(static_cast<unsigned>(key)), nullptr);
        EXPECT_EQ(sample.getRate(key), 0);
        EXPECT_EQ(sample.getTotalCount(key), 0);
    }
}

// A class carrying keys 54 and 17 reports four numeric keys: time 20 and interval 21 come first,
// then the class keys in list order.
TEST(ZEVSampleKeys, NumericKeysStartWithTimeAndInterval) {
    static const unsigned keys[] = {54, 17};
    static ZEVKeyPlacementArray placement(keys, 2);
    FakeSampleClass cls{3, keys, 2, 0, nullptr, &placement};
    FakeSample sample(cls);
    ASSERT_EQ(sample.getNumNumericKeys(), 4);
    int out[4] = {0};
    sample.numericKeys(out);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[1], 21);
    EXPECT_EQ(out[2], 54);
    EXPECT_EQ(out[3], 17);
    EXPECT_EQ(sample.getDataType(), ZEVTransportableData::Sample);
}

// A default-constructed sample has no class: only the two implicit keys, an unknown type and no
// placement array. A save to key 1 is dropped, there is no resource anchor, and the resource name
// is empty.
TEST(ZEVSampleKeys, EmptySampleHasOnlyTimeAndInterval) {
    ZEVSample empty;
    EXPECT_EQ(empty.getNumNumericKeys(), 2);
    EXPECT_EQ(empty.getSampleType(), ZEVSample::UnknownSampleType);
    EXPECT_EQ(empty.getKeyPlacementArray(), nullptr);
    empty.saveNumericData(1, 5);
    EXPECT_EQ(empty.getNumericData(1), 0);
    EXPECT_EQ(empty.getResourceAnchor(), nullptr);
    EXPECT_STREQ(empty.getResourceName().data(), "");
}

// The clone must keep plain values, counter totals, statinfo totals, strings, the rates-calculated
// flag and the sample time; calculateRates runs first so that the flag copied is 1.
TEST(ZEVSampleCopy, CopyAndAssignmentKeepValuesAndTypes) {
    FakeSample a(fakeClass(3));
    a.saveNumericData(1, 11);
    a.saveNumericData(129, 900);
    a.saveStatInfoData(133, 10.5, 2);
    a.saveStringData(5, "web1");
    a.calculateRates(nullptr);
    // clone returns a new object owned by the caller, held here by unique_ptr; the dynamic_cast
    // checks that the clone kept the FakeSample type.
    std::unique_ptr<ZEVTransportableData> copy(a.clone());
    auto* b = dynamic_cast<FakeSample*>(copy.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getNumericData(1), 11);
    EXPECT_EQ(b->getTotalCount(129), 900);
    EXPECT_EQ(b->getTotalForStatinfo(133), 10.5);
    EXPECT_STREQ(b->getStringData(5).data(), "web1");
    EXPECT_EQ(b->wereRatesCalculated(), 1);
    EXPECT_EQ(b->getTimeOfSample(), a.getTimeOfSample());

    ZEVSample plain;
    plain = a;  // an empty sample takes over the key list and slots
    EXPECT_EQ(plain.getKeyCount(), static_cast<int>(FakeKeyCount));
    EXPECT_EQ(plain.getKeyList(), a.getKeyList());
}

// copySampleTimeAndDuration writes exactly 16 non-NUL characters and no terminator; the buffer is
// pre-filled with 'x', so an intact byte 16 shows nothing past the field was written. The text
// must equal getVUTime of the sample time, and the interval comes back as the duration.
TEST(ZEVSampleTime, CopySampleTimeAndDurationWritesSixteenCharacters) {
    FakeSample sample(fakeClass(3));
    sample.saveNumericData(21, 300);
    char field[20];
    std::memset(field, 'x', sizeof(field));
    long duration = 0;
    sample.copySampleTimeAndDuration(field, duration);
    EXPECT_EQ(duration, 300);
    for (int i = 0; i < 16; ++i) EXPECT_NE(field[i], '\0');
    EXPECT_EQ(field[16], 'x');
    // Seventeen bytes hold the 16-character stamp plus its terminator.
    char stamp[17] = {0};
    sample.getTimeOfSample().getVUTime(stamp, sizeof(stamp));
    EXPECT_EQ(std::string(field, 16), std::string(stamp));
}

// ---- streaming ----------------------------------------------------------------------------

TEST(ZEVSampleStream, RecordRoundTripsThroughTheDecoder) {
    // Registration lets buildFromBuffer rebuild the streamed record as a FakeSample.
    registerFakeSampleClasses();
    FakeSample sent(fakeClass(3));
    sent.saveNumericData(20, 3'600'000'000LL);
    sent.saveNumericData(21, 30);
    sent.saveNumericData(1, 0);        // present
    sent.saveNumericData(17, -1);      // absent
    sent.saveNumericData(129, 1234);   // counter: its raw total goes out
    sent.saveNumericData(35, -2);
    sent.saveStringData(5, "server1");

    ZEVBuffer buffer;
    sent.stream(buffer);
    // The buffer's bytes are read through its RWCString view.
    const RWCString& bytes = buffer;
    ASSERT_GE(bytes.length(), 8u);
    // The stream must begin with this fixed eight-byte header.
    const unsigned char header[] = {0, 0, 0, 2, 0, 0, 0, 3};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 8), 0);

    // A second buffer fed the same bytes stands for the receiving side; buildFromBuffer decodes
    // one record into a new object.
    ZEVBuffer received;
    received.append(bytes);
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(received));
    auto* got = dynamic_cast<FakeSample*>(record.get());
    ASSERT_NE(got, nullptr);
    // After decoding, the present 0, the null -1, the ordinary -2, the counter total 1234 and the
    // string must all come back unchanged.
    EXPECT_EQ(got->getStoredSampleType(), 3);
    EXPECT_EQ(got->getNumericData(20), 3'600'000'000LL);
    EXPECT_EQ(got->getNumericData(21), 30);
    EXPECT_EQ(got->getNumericData(1), 0);
    EXPECT_EQ(got->getNumericData(17), -1);
    EXPECT_EQ(got->getTotalCount(129), 1234);
    EXPECT_EQ(got->getNumericData(35), -2);
    EXPECT_STREQ(got->getStringData(5).data(), "server1");
}

}  // namespace
