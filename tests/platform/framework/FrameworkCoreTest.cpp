// Registration, requests, filters, result buffers and the push path of the framework.
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/framework/AXO.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/NIB6.h"
#include "platform/services/TAV6.h"
#include "tests/platform/framework/FrameworkTestFixture.h"

namespace {

// A manager whose CreateVuaxo yields no request, so it only adds a table name to the registry.
// Opening its table answers nullptr, as the GONE test shows.
class SecondSample : public TableManager {
public:
    SecondSample(const char* app, const char* table) : TableManager(app, table) {}
    vuaxo* CreateVuaxo(RequestDetail*, ContextInfo*) override { return nullptr; }
};

// Takes a snapshot of the manager's open requests in the iterator's order. It holds the manager's
// lock, the same lock the push path holds while it walks the list.
std::vector<vuaxo*> openList(TableManager* manager) {
    std::vector<vuaxo*> out;
    manager->lock();
    VuaxoListIter iter(manager);
    while (vuaxo* r = iter.Next())
        out.push_back(r);
    manager->unlock();
    return out;
}

}  // namespace

using RegistrationTest = FrameworkFixture;

// Names clash regardless of case: "sample" is refused against the registered SAMPLE, as are a
// manager already registered and nullptr. FailRegistrations(1) refuses the next attempt (other),
// and FailRegistrationOf refuses fourth by its lower-case name. A refused manager may register
// later, so THIRD lands before OTHER in the registry order.
TEST_F(RegistrationTest, TableRegistersOnceAndRefusalsComeOnDemand) {
    EXPECT_EQ(FrameworkTest::RegisteredTables(),
              (std::vector<std::string>{"ZVS.SAMPLE", "ZVS.SAMPEVT"}));
    SecondSample again("ZVS", "sample");
    EXPECT_NE(TableManager::RegisterWithManager(&again), 0u);
    EXPECT_NE(TableManager::RegisterWithManager(SampleTables::SampleManager()), 0u);
    EXPECT_NE(TableManager::RegisterWithManager(nullptr), 0u);

    SecondSample other("ZVS", "OTHER");
    SecondSample third("ZVS", "THIRD");
    SecondSample fourth("ZVS", "FOURTH");
    FrameworkTest::FailRegistrations(1);
    FrameworkTest::FailRegistrationOf("fourth");
    EXPECT_NE(TableManager::RegisterWithManager(&other), 0u);
    EXPECT_EQ(TableManager::RegisterWithManager(&third), 0u);
    EXPECT_NE(TableManager::RegisterWithManager(&fourth), 0u);
    EXPECT_EQ(TableManager::RegisterWithManager(&other), 0u);
    EXPECT_EQ(FrameworkTest::RegisteredTables(),
              (std::vector<std::string>{"ZVS.SAMPLE", "ZVS.SAMPEVT", "ZVS.THIRD", "ZVS.OTHER"}));
}

// The registry lookup ignores case ("zvs.gone" finds GONE), and deleting the manager removes its
// entry.
TEST_F(RegistrationTest, DeletedManagerLeavesTheRegistryAndClosesItsRequests) {
    auto* manager = new SecondSample("ZVS", "GONE");
    ASSERT_EQ(TableManager::RegisterWithManager(manager), 0u);
    EXPECT_TRUE(FrameworkTest::IsRegistered("zvs.gone"));
    EXPECT_EQ(FrameworkTest::Open("GONE", RequestDetail()), nullptr);  // created no request
    delete manager;
    EXPECT_FALSE(FrameworkTest::IsRegistered("GONE"));

    auto request = FrameworkTest::Open("SAMPLE", RequestDetail());
    ASSERT_NE(request, nullptr);
    // Unregister deletes both sample managers while this request is still open.
    SampleTables::Unregister();
    request.reset();  // closing after the manager went is harmless
}

using RequestTest = FrameworkFixture;

// Both "ZVS.SAMPLE" and "sample" open the same table, so the application prefix is optional and
// case is ignored. Each request gets its own handle, and the manager lists the requests in opening
// order.
TEST_F(RequestTest, OpeningCreatesTheRequestAndListsItUntilClosed) {
    EXPECT_EQ(FrameworkTest::Open("NOSUCH", RequestDetail()), nullptr);
    auto first = FrameworkTest::Open("ZVS.SAMPLE", RequestDetail());
    auto second = FrameworkTest::Open("sample", RequestDetail());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->get()->TableName(), "SAMPLE");
    EXPECT_STREQ(first->get()->ApplicationName(), "ZVS");
    EXPECT_NE(first->Handle(), second->Handle());
    EXPECT_EQ(openList(SampleTables::SampleManager()),
              (std::vector<vuaxo*>{first->get(), second->get()}));
    // After Close the request leaves the list at once, and its old handle no longer resolves:
    // UseHandle answers nonzero.
    first->Close();
    EXPECT_EQ(openList(SampleTables::SampleManager()), (std::vector<vuaxo*>{second->get()}));
    EXPECT_NE(vuaxo::UseHandle(first->Handle()), 0);
}

// Each RequestDetail setting is read back inside SampleAgent::TakeSample. The interval of 60
// reaches the table both as given and, through _get_interval, as 60 * 1000 = 60000.
TEST_F(RequestTest, HistorySubnodesIntervalSampleTypeAndSituationReachTakeSample) {
    RequestDetail detail;
    detail.AddSubnode("s1:h:ZEVB").AddSubnode("s2:h:ZEVB").SetHistory(true).SetInterval(60)
        .SetSampleType(3).SetSituation("ZEV_Slow");
    auto request = FrameworkTest::Open("SAMPLE", detail);
    ASSERT_TRUE(request->TakeSample());
    SampleObservations seen = SampleTables::Observed();
    EXPECT_EQ(seen.subnodes, (std::vector<std::string>{"s1:h:ZEVB", "s2:h:ZEVB"}));
    EXPECT_EQ(seen.history, 1);
    EXPECT_EQ(seen.interval, 60);
    EXPECT_EQ(seen.intervalMs, 60000);
    EXPECT_EQ(seen.sampleType, 3);
    EXPECT_EQ(seen.situation, "ZEV_Slow");

    // The walks start over for every TakeSample.
    ASSERT_TRUE(request->TakeSample());
    // A second call still sees both subnodes because SampleAgent rewinds with ResetGetSubnode
    // before walking.
    EXPECT_EQ(SampleTables::Observed().subnodes.size(), 2u);
    EXPECT_EQ(SampleTables::Observed().takeSamples, 2);

    // On a request without subnodes, GetSubnode answers nullptr on its first call, which ends
    // TakeSample's walk at once.
    auto plain = FrameworkTest::Open("SAMPLE", RequestDetail());
    EXPECT_EQ(plain->get()->IsHistoryRequest(), 0);
    EXPECT_STREQ(plain->get()->SituationName(), "");
    EXPECT_EQ(plain->get()->GetSubnode(), nullptr);
}

// Only the three n1 rows pass the subnode check in TakeSample, so n2 never reaches a predicate.
// Checking stops at the first predicate that fails. Column names arrive upper-cased although given
// as "name" and "Value", and PARMA never reaches ColumnIsException.
TEST_F(RequestTest, PredicatesAreAndedWithUpperCaseNamesAndParmaIsNeverApplied) {
    SampleTables::SetRows({{"n1", "alpha", 1}, {"n1", "alpha", 7}, {"n1", "beta", 9},
                           {"n2", "alpha", 8}});
    RequestDetail detail;
    detail.AddTextPredicate("name", INTF_EQ, "alpha")
        .AddParma("TOP;ROWS;1")
        .AddIntegerPredicate("Value", INTF_GE, 5)
        .AddSubnode("n1");
    auto request = FrameworkTest::Open("SAMPLE", detail);
    ASSERT_TRUE(request->TakeSample());
    // Only (alpha, 7) survives. Its name sits at offset 32, 16 bytes wide, and its value at offset
    // 48, matching sampleColumns.
    ASSERT_EQ(request->RowCount(), 1);
    EXPECT_EQ(Field(request->Row(0), 32, 16), Padded("alpha", 16));
    int value;
    std::memcpy(&value, request->Row(0).data() + 48, 4);
    EXPECT_EQ(value, 7);

    SampleObservations seen = SampleTables::Observed();
    for (const auto& check : seen.columnChecks)
        EXPECT_TRUE(check.column == "NAME" || check.column == "VALUE") << check.column;
    // Row 1 fails VALUE, row 2 passes both, row 3 fails NAME before VALUE is asked.
    ASSERT_EQ(seen.columnChecks.size(), 5u);
    // The integer predicate reaches ColumnIsException as the text "5", while GetFilterInfo below
    // gives it as four binary bytes.
    EXPECT_EQ(seen.columnChecks[1].value, "5");

    // GetFilterInfo hands out every predicate as given, PARMA and the binary integer included.
    ASSERT_EQ(seen.filters.size(), 3u);
    // The filter list keeps the column name as written ("name", not "NAME") and tells text from
    // integer values by valueType.
    EXPECT_EQ(seen.filters[0].column, "name");
    EXPECT_EQ(seen.filters[0].valueType, 452);
    EXPECT_EQ(seen.filters[0].bytes, "alpha");
    EXPECT_EQ(seen.filters[1].column, "PARMA");
    EXPECT_EQ(seen.filters[1].bytes, "TOP;ROWS;1");
    EXPECT_EQ(seen.filters[2].valueType, 496);
    ASSERT_EQ(seen.filters[2].bytes.size(), 4u);
    std::memcpy(&value, seen.filters[2].bytes.data(), 4);
    EXPECT_EQ(value, 5);
}

// IsException answers 1 when the field compared by oper against value holds. A character field is
// compared unsigned over exactly width bytes. Trailing blanks and zero bytes are ignored, leading
// blanks and case count, and a shorter prefix sorts first.
TEST_F(RequestTest, EveryOperatorOnBlankPaddedCharacterFieldsAndIntegers) {
    auto request = FrameworkTest::Open("SAMPLE", RequestDetail());
    vuaxo* r = request->get();
    struct TextCase {
        const char* field;
        int width;
        _IntfOper oper;
        const char* value;
        unsigned long holds;
    };
    const TextCase textCases[] = {
        {"abc     ", 8, INTF_EQ, "abc", 1},
        {"abc     ", 8, INTF_EQ, "abc   ", 1},
        {"abc\0\0\0\0\0", 8, INTF_EQ, "abc", 1},   // zero-filled field
        {"abcdefgh", 8, INTF_EQ, "abcdefgh", 1},   // fills its width, no terminator
        {"abcdefghXYZ", 8, INTF_EQ, "abcdefgh", 1},  // only the width counts
        {"abc     ", 8, INTF_EQ, "ABC", 0},        // case counts
        {" abc    ", 8, INTF_EQ, "abc", 0},        // leading blanks count
        {"abc     ", 8, INTF_NE, "abd", 1},
        {"abc     ", 8, INTF_NE, "abc", 0},
        {"abc     ", 8, INTF_LT, "abd", 1},
        {"abc     ", 8, INTF_LT, "abc", 0},
        {"ab      ", 8, INTF_LT, "abc", 1},        // a prefix sorts first
        {"abc     ", 8, INTF_LE, "abc", 1},
        {"abd     ", 8, INTF_LE, "abc", 0},
        {"abd     ", 8, INTF_GT, "abc", 1},
        {"abc     ", 8, INTF_GT, "ab", 1},
        {"abc     ", 8, INTF_GT, "abc", 0},
        {"abc     ", 8, INTF_GE, "abc", 1},
        {"abb     ", 8, INTF_GE, "abc", 0},
        {"        ", 8, INTF_EQ, "", 1},
        {"\xe9t\xe9     ", 8, INTF_GT, "zzz", 1},  // bytes compare unsigned
    };
    for (const TextCase& c : textCases)
        EXPECT_EQ(r->IsException(c.oper, c.field, c.value, c.width), c.holds)
            << "field '" << std::string(c.field, static_cast<std::size_t>(c.width)) << "' op "
            << c.oper << " value '" << c.value << "'";

    struct IntCase {
        long field;
        _IntfOper oper;
        const char* value;
        unsigned long holds;
    };
    // The integer form parses the value as a decimal number, allowing surrounding blanks or tabs,
    // a sign and leading zeros. Anything else, including empty text, hex, trailing junk or a
    // number too large, makes the predicate fail even for INTF_NE.
    const IntCase intCases[] = {
        {5, INTF_EQ, "5", 1},     {5, INTF_EQ, "05", 1},   {5, INTF_EQ, " 5 ", 1},
        {-3, INTF_EQ, "-3", 1},   {5, INTF_NE, "6", 1},    {5, INTF_NE, "5", 0},
        {4, INTF_LT, "5", 1},     {5, INTF_LT, "5", 0},    {5, INTF_LE, "5", 1},
        {6, INTF_LE, "5", 0},     {6, INTF_GT, "5", 1},    {-6, INTF_GT, "-7", 1},
        {5, INTF_GE, "5", 1},     {4, INTF_GE, "5", 0},    {5, INTF_EQ, "abc", 0},
        {5, INTF_EQ, "5x", 0},    {0, INTF_EQ, "", 0},     {10, INTF_EQ, "0x0A", 0},
        {5, INTF_NE, "five", 0},  // text that is no number never holds
        {5, INTF_EQ, "\t5\t", 1},   {5, INTF_EQ, "5 x", 0},  {5, INTF_NE, "99999999999999999999", 0},
    };
    for (const IntCase& c : intCases)
        EXPECT_EQ(r->IsException(c.oper, c.field, c.value), c.holds)
            << c.field << " op " << c.oper << " '" << c.value << "'";
    // The int overload agrees with the long one for a negative value.
    EXPECT_EQ(r->IsException(INTF_EQ, static_cast<int>(-1), "-1"), 1u);
}

TEST_F(RequestTest, InsertRowCopiesExactlyOneRowAndFailsOnDemand) {
    auto request = FrameworkTest::Open("SAMPLE", RequestDetail());
    vuaxo* r = request->get();
    // RowSize must equal sizeof(sample_data_t), so InsertRow copies one whole row and nothing
    // more.
    ASSERT_EQ(r->RowSize(), sizeof(sample_data_t));
    // A row allocated to its exact size: reading past it would trip the address sanitizer.
    auto* row = new sample_data_t(SampleTables::SampleRow("n", "exact", 3));
    EXPECT_EQ(r->InsertRow(row), 0u);
    EXPECT_EQ(r->NumDataItems(), 1);
    EXPECT_EQ(std::memcmp(r->Data(0), row, sizeof *row), 0);
    delete row;

    // FailInsertAt(1) fails the second insert after the call, while the first and third succeed.
    // The failed insert adds no row, leaving 1 + 2 = 3.
    request->FailInsertAt(1);
    sample_data_t next = SampleTables::SampleRow("n", "next", 4);
    EXPECT_EQ(r->InsertRow(&next), 0u);
    EXPECT_NE(r->InsertRow(&next), 0u);
    EXPECT_EQ(r->InsertRow(&next), 0u);
    EXPECT_EQ(r->NumDataItems(), 3);
    r->ClearCount();
    EXPECT_EQ(r->NumDataItems(), 0);
}

// Each growth must at least double the capacity. Counting a first allocation from 0 to 2, the
// doublings 4, 8, ... 8192 pass 5000 after 12 more steps, hence at most 13 growths. The final
// capacity stays below 2 * 5000 + 2 = 10002.
TEST_F(RequestTest, ManyRowsGrowTheBufferGeometricallyAndKeepEveryRow) {
    auto request = FrameworkTest::Open("SAMPLE", RequestDetail());
    vuaxo* r = request->get();
    ASSERT_EQ(r->AllocationDefault(), 2);
    const int total = 5000;
    int growths = 0;
    int capacity = r->NumRowsAllocated();
    for (int i = 0; i < total; ++i) {
        sample_data_t row = SampleTables::SampleRow("n", "row", i);
        ASSERT_EQ(r->InsertRow(&row), 0u);
        if (r->NumRowsAllocated() != capacity) {
            ++growths;
            EXPECT_GE(r->NumRowsAllocated(), 2 * capacity);
            capacity = r->NumRowsAllocated();
        }
    }
    EXPECT_LE(growths, 13);  // doubling from 2 reaches 5000 in 12 steps
    EXPECT_LT(capacity, 2 * total + 2);
    // Checks every 997th row, its value read at offset 48, to confirm rows survived each
    // reallocation.
    for (int i = 0; i < total; i += 997) {
        int value;
        std::memcpy(&value, r->Data(i) + 48, 4);
        EXPECT_EQ(value, i);
    }
}

// PrintSelf writes nothing under flags 0x80 and writes under 0x90; the flags go back to 0x80
// before the lines are read. The print shows <sequence,handle>, the interval in milliseconds (15
// becomes 15000), and the buffer before any sample: no rows, none allocated, and an allocation
// size of 2 from SetAllocationDefault.
TEST_F(RequestTest, PrintSelfAndThresholdsGoToTheTraceUnderTheDetailFlag) {
    RequestDetail detail;
    detail.SetInterval(15).SetSampleType(4).SetSituation("ZEV_Hot");
    auto request = FrameworkTest::Open("SAMPLE", detail);
    {
        TAV6_SetFlags("VUAXO", 0x80);
        TAV6_Capture capture;
        request->get()->PrintSelf();
        EXPECT_TRUE(capture.lines().empty());
    }
    TAV6_SetFlags("VUAXO", 0x90);
    TAV6_Capture capture;
    request->get()->PrintSelf();
    TAV6_SetFlags("VUAXO", 0x80);
    std::string all;
    for (const auto& line : capture.lines())
        all += line.text + "\n";
    EXPECT_NE(all.find("<" + std::to_string(request->get()->SequenceNumber()) + "," +
                       std::to_string(request->Handle()) + ">"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("::appl=ZVS,table=SAMPLE,interval=15000,samptype=4"), std::string::npos);
    EXPECT_NE(all.find("situation=ZEV_Hot"), std::string::npos);
    EXPECT_NE(all.find("count=0, allocated=0, allocSize=2"), std::string::npos);
}

using PushTest = FrameworkFixture;

// The drop hook is a plain function pointer, so the lambda cannot capture and counts into a
// static. One push reaches each open request as one dispatch, run through that request's own
// predicates. drops ends at 2 because each of the two requests is dropped once.
TEST_F(PushTest, EveryOpenRequestReceivesTheRowsThroughItsOwnFilter) {
    static std::atomic<int> drops{0};
    drops = 0;
    NIB6_DropHook previous = NIB6_SetDropHook([](unsigned long long) { ++drops; });
    RequestDetail severe;
    severe.AddIntegerPredicate("SEVERITY", INTF_GE, 3);
    auto all = FrameworkTest::Open("SAMPEVT", RequestDetail());
    auto onlySevere = FrameworkTest::Open("SAMPEVT", severe);
    EXPECT_EQ(SampleTables::Push({SampleTables::EventRow("n", "low", 1),
                                  SampleTables::EventRow("n", "high", 5)}),
              0u);
    ASSERT_EQ(all->Dispatched().size(), 1u);
    EXPECT_EQ(all->Dispatched()[0].size(), 2u);
    ASSERT_EQ(onlySevere->Dispatched().size(), 1u);
    ASSERT_EQ(onlySevere->Dispatched()[0].size(), 1u);
    EXPECT_EQ(Field(onlySevere->Dispatched()[0][0], 32, 24), Padded("high", 24));
    // Pushed rows never land among the pulled ones.
    EXPECT_EQ(all->RowCount(), 0);
    EXPECT_EQ(drops.load(), 2);
    NIB6_SetDropHook(previous);
}

// A failing dispatch makes Push answer that status, yet addDataToEvent still dispatches the second
// and third requests and still clears and drops the first.
TEST_F(PushTest, FailedDispatchToOneRequestDoesNotStopTheOthers) {
    auto first = FrameworkTest::Open("SAMPEVT", RequestDetail());
    auto second = FrameworkTest::Open("SAMPEVT", RequestDetail());
    auto third = FrameworkTest::Open("SAMPEVT", RequestDetail());
    first->FailDispatches(1);
    EXPECT_NE(SampleTables::Push({SampleTables::EventRow("n", "one", 1)}), 0u);
    EXPECT_TRUE(first->Dispatched().empty());
    EXPECT_EQ(second->Dispatched().size(), 1u);
    EXPECT_EQ(third->Dispatched().size(), 1u);
    // The failed request's count was cleared too: the next push carries only the next row.
    EXPECT_EQ(SampleTables::Push({SampleTables::EventRow("n", "two", 1)}), 0u);
    ASSERT_EQ(first->Dispatched().size(), 1u);
    ASSERT_EQ(first->Dispatched()[0].size(), 1u);
    EXPECT_EQ(Field(first->Dispatched()[0][0], 32, 24), Padded("two", 24));
    // A push with no open request takes and releases the lock and answers 0.
    first.reset();
    second.reset();
    third.reset();
    // With no open request the loop body never runs; lock() answering 0 afterwards shows the lock
    // was released.
    EXPECT_EQ(SampleTables::Push({SampleTables::EventRow("n", "none", 1)}), 0u);
    EXPECT_EQ(SampleTables::EventManager()->lock(), 0);
    SampleTables::EventManager()->unlock();
}

// Four threads push 150 one-row batches each. Since addDataToEvent holds the manager lock from
// AddData through ClearCount, each request must see 600 dispatches of exactly one row.
TEST_F(PushTest, ConcurrentPushesAreSerialisedBatchByBatch) {
    auto first = FrameworkTest::Open("SAMPEVT", RequestDetail());
    auto second = FrameworkTest::Open("SAMPEVT", RequestDetail());
    const int threads = 4;
    const int pushes = 150;
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t)
        pushers.emplace_back([t] {
            for (int i = 0; i < pushes; ++i)
                SampleTables::Push({SampleTables::EventRow("n", std::to_string(t * 1000 + i), t)});
        });
    for (auto& p : pushers)
        p.join();
    for (auto* request : {first.get(), second.get()}) {
        auto batches = request->Dispatched();
        ASSERT_EQ(batches.size(), static_cast<std::size_t>(threads * pushes));
        for (const auto& batch : batches)
            ASSERT_EQ(batch.size(), 1u);  // an interleaved push would show 0 or 2 rows
    }
}

// The hook runs inside TakeSample before the pulled rows are added. If TakeSample held the manager
// lock, the other thread's PushSample would block and the 60-second wait would fail; the pusher is
// then detached so the test can still end. Each push dispatches and then clears the request's
// count, so only "pulled", added after the hook, stays in the result buffer.
TEST_F(PushTest, TakeSampleRunsWithoutTheManagerLockWhileAPushGoesThrough) {
    SampleTables::SetRows({{"n1", "pulled", 1}});
    RequestDetail detail;
    detail.AddSubnode("n1");
    auto request = FrameworkTest::Open("SAMPLE", detail);
    std::atomic<bool> pushed{false};
    SampleTables::SetTakeSampleHook([&] {
        // Another thread pushes to this very table while TakeSample runs.
        std::promise<unsigned long> done;
        std::future<unsigned long> result = done.get_future();
        std::thread pusher([&done] {
            done.set_value(SampleTables::PushSample({SampleTables::SampleRow("n1", "other", 2)}));
        });
        if (result.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
            pusher.join();
            pushed = true;
        } else {
            pusher.detach();
            ADD_FAILURE() << "the push waited for TakeSample";
        }
        // And this thread pushes itself, as a table whose TakeSample logs an event does.
        SampleTables::PushSample({SampleTables::SampleRow("n1", "same", 3)});
    });
    ASSERT_TRUE(request->TakeSample());
    EXPECT_TRUE(pushed.load());
    auto batches = request->Dispatched();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(Field(batches[0][0], 32, 16), Padded("other", 16));
    EXPECT_EQ(Field(batches[1][0], 32, 16), Padded("same", 16));
    ASSERT_EQ(request->RowCount(), 1);
    EXPECT_EQ(Field(request->Row(0), 32, 16), Padded("pulled", 16));
}
