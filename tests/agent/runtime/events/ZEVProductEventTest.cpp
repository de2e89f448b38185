// The product-event collector: splitting texts, stamps, the history bound, events raised
// before the table exists, and the pending queue when pushes fail.
#include "agent/runtime/ZEVProductEventCollector.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

// Shared through the hook's user pointer: the hook appends each pushed id, or, with fail set,
// returns a non-zero code so the push counts as failed.
struct PushRecord {
    Ids ids;
    bool fail = false;
};

ZEVReturnCode recordPush(const ZEVProductEventSample& event, void* user) {
    PushRecord* record = static_cast<PushRecord*>(user);
    if (record->fail)
        return ZEVReturnCode(ZEVReturnCode::DOVFrameworkErrorHandlingEvent);
    record->ids.push_back(event.getMsgId().data());
    return ZEVReturnCode();
}

// 14 July 2006 13:05:09: tm_year counts from 1900 and tm_mon from 0, which gives the stamp
// 1060714130509000.
std::tm someTime() {
    std::tm tm{};
    tm.tm_year = 106;
    tm.tm_mon = 6;
    tm.tm_mday = 14;
    tm.tm_hour = 13;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    return tm;
}

void post(ZEVProductEventCollector& collector, const std::string& text, int severity = 0) {
    std::tm tm = someTime();
    // Each post must return code 0, even when the push hook fails.
    EXPECT_EQ(0u, static_cast<unsigned>(
                      collector.postProductEvent("zevclgfi.cpp", "f", 1, &tm, severity, text.c_str())));
}

Ids history(ZEVProductEventCollector& collector) {
    Ids ids;
    // The lock is held across the walk and released after the iterator is deleted; the iterator
    // yields the oldest event first.
    EXPECT_EQ(0, collector.getSamplesLock());
    RWSlistCollectablesIterator* it = collector.getSampleIterator();
    while (RWCollectable* c = (*it)())
        ids.push_back(static_cast<ZEVProductEventSample*>(c)->getMsgId().data());
    delete it;
    collector.releaseSamplesLock();
    return ids;
}

TEST(ZEVProductEventSampleTest, TextsSplitIntoIdAndDescription) {
    struct SplitCase {
        std::string text, id, description;
    };
    // The id is the first word, cut to 9 characters; the description is the rest after the blank,
    // ends at the first CR or LF, keeps '%' as text and is cut to 1023 characters.
    const SplitCase cases[] = {
        {"ZEV0030E Unable to open file x", "ZEV0030E", "Unable to open file x"},
        {"ONEWORD", "ONEWORD", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"ZEV0001I first line\r\nsecond line", "ZEV0001I", "first line"},
        {"ZEV0001I first line\nsecond line", "ZEV0001I", "first line"},
        {"IDENTIFIERTOOLONG rest", "IDENTIFIE", "rest"},
        {"ID " + std::string(3000, 'y'), "ID", std::string(1023, 'y')},
        {"ID %s%n%x", "ID", "%s%n%x"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        RWCString id, description;
        ZEVProductEventSample::splitText(c.text.c_str(), &id, &description);
        EXPECT_EQ(c.id, id.data());
        EXPECT_EQ(c.description, description.data());
    }
    RWCString id("x"), description("y");
    // A null text sets both outputs to null strings, discarding what they held.
    ZEVProductEventSample::splitText(nullptr, &id, &description);
    EXPECT_TRUE(id.isNull() && description.isNull());
}

TEST(ZEVProductEventSampleTest, FileNamesStampsAndCopies) {
    ZEVProductEventSample sample;
    // The file name keeps only the last path part, up to its first dot, so 'dir.v2/name.cpp' gives
    // 'name', and '.hidden' and 'folder/' give an empty name.
    const std::pair<const char*, const char*> files[] = {
        {"zevclgfi.cpp", "zevclgfi"}, {"a.b.c", "a"}, {"noextension", "noextension"}, {".hidden", ""},
        {"agent/core/ZEVAgent.cpp", "ZEVAgent"}, {"dir.v2/name.cpp", "name"}, {"folder/", ""}};
    for (const auto& f : files) {
        sample.setFile(f.first);
        EXPECT_EQ(std::string(f.second), sample.getFile().data());
    }
    std::tm tm = someTime();
    sample.setTimeStamp(&tm);
    EXPECT_EQ("1060714130509000", std::string(sample.getTimeStamp().data()));

    sample.setMsgDesc("description");
    char row[8];
    std::memset(row, 'z', sizeof row);
    // copyMsgDesc writes exactly 6 bytes with no terminator, leaving the seventh 'z'; copyMsgId
    // pads the short id with zero bytes to the same 6.
    sample.copyMsgDesc(row, 6);
    EXPECT_EQ(0, std::memcmp("descriz", row, 7));
    sample.setMsgId("ab");
    sample.copyMsgId(row, 6);
    EXPECT_EQ(0, std::memcmp("ab\0\0\0\0", row, 6));

    sample.setSeverity(3);
    sample.setLine(42);
    // The clone carries the severity, line and description.
    ZEVProductEventSample* clone = sample.clone();
    EXPECT_EQ(3, clone->getSeverity());
    EXPECT_EQ(42, clone->getLine());
    EXPECT_EQ(std::string("description"), clone->getMsgDesc().data());
    delete clone;
}

TEST(ZEVProductEventCollectorTest, EventsBeforeTheTableGoToTheHistoryOnly) {
    ZEVProductEventCollector collector;
    // With no push hook set, events are only kept in the history, bounded to 20, so of E0 to E24
    // the oldest five are dropped and nothing waits.
    EXPECT_EQ(20, collector.getMaxSamples());
    for (int i = 0; i < 25; ++i)
        post(collector, "E" + std::to_string(i) + " early");
    EXPECT_EQ(0, collector.pendingEntries());
    EXPECT_EQ(20, collector.historyEntries());
    EXPECT_EQ("E5", history(collector).front());

    // The loader's release finds nothing waiting.
    PushRecord record;
    collector.setPushHook(&recordPush, &record);
    // Nothing was queued before the hook existed, so the release pushes nothing and returns 0.
    EXPECT_EQ(0u, static_cast<unsigned>(collector.releasePendingSamples()));
    EXPECT_TRUE(record.ids.empty());
    post(collector, "LATE0001I now pushed", 3);
    EXPECT_EQ(Ids{"LATE0001I"}, record.ids);
    collector.setPushHook(nullptr, nullptr);
}

TEST(ZEVProductEventCollectorTest, HistoryBoundTrimsToTheBound) {
    ZEVProductEventCollector collector;
    for (int i = 0; i < 20; ++i)
        post(collector, "S" + std::to_string(i));
    // Lowering the bound trims the oldest events at once, and each later post drops one more from
    // the front.
    collector.setMaxSamples(5);
    EXPECT_EQ((Ids{"S15", "S16", "S17", "S18", "S19"}), history(collector));
    post(collector, "S20");
    EXPECT_EQ((Ids{"S16", "S17", "S18", "S19", "S20"}), history(collector));

    // 0 empties the history; pushes go on.
    PushRecord record;
    collector.setPushHook(&recordPush, &record);
    collector.setMaxSamples(0);
    EXPECT_EQ(0, collector.historyEntries());
    post(collector, "S21");
    EXPECT_EQ(Ids{"S21"}, record.ids);
    EXPECT_EQ(0, collector.historyEntries());

    // A negative bound keeps the default, and says so.
    TAV6_Capture capture;
    collector.setMaxSamples(-3);
    // A negative value is ignored in favour of the default and reported once to the trace.
    EXPECT_EQ(ZEVProductEventCollector::DefaultRetainProductEvents, collector.getMaxSamples());
    EXPECT_EQ(1u, capture.count("RetainProductEvents -3 is negative"));
    collector.setPushHook(nullptr, nullptr);
}

TEST(ZEVProductEventCollectorTest, FailedPushesWaitAndKeepTheirOrder) {
    ZEVProductEventCollector collector;
    PushRecord record;
    record.fail = true;
    collector.setPushHook(&recordPush, &record);
    // With every push failing, the pending queue holds at most 100, so of the 101 events the
    // oldest, W1000, is dropped.
    for (int i = 0; i < 101; ++i)
        post(collector, "W" + std::to_string(1000 + i));
    EXPECT_EQ(100, collector.pendingEntries());

    // Once pushes succeed the waiting events go first, oldest first, then the new one.
    record.fail = false;
    // The first successful post drains the 100 waiting events in order before pushing its own, 101
    // in all.
    post(collector, "NEW0001I");
    ASSERT_EQ(101u, record.ids.size());
    EXPECT_EQ("W1001", record.ids.front());
    EXPECT_EQ("W1100", record.ids[99]);
    EXPECT_EQ("NEW0001I", record.ids.back());
    EXPECT_EQ(0, collector.pendingEntries());

    // While one event waits, a new one queues behind it instead of overtaking it.
    record.ids.clear();
    record.fail = true;
    post(collector, "A1");
    record.fail = false;
    // Releasing once pushes work again returns 0 and keeps A1 ahead of A2 in the pushed order.
    EXPECT_EQ(0u, static_cast<unsigned>(collector.releasePendingSamples()));
    post(collector, "A2");
    EXPECT_EQ((Ids{"A1", "A2"}), record.ids);
    collector.setPushHook(nullptr, nullptr);
}

}  // namespace
