// The component trace: a bounded queue of the latest entries, printed whole or per thread,
// with binary-safe arguments and a size budget per entry.
#include "agent/runtime/ZEVAgentFrameworkComponentTrace.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "agent/runtime/ZEVPortable.h"
#include "platform/rw/RWSlistCollectablesIterator.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Walks the trace with its own iterator and copies each entry's name, in the order the trace keeps
// them; the next test reads that order as oldest first.
std::vector<std::string> names(ZEVComponentTrace& trace) {
    std::vector<std::string> out;
    RWSlistCollectablesIterator it(trace);
    while (RWCollectable* item = it())
        out.push_back(static_cast<ZEVAgentFrameworkComponentTraceEntry*>(item)->getName().data());
    return out;
}

TEST(ZEVComponentTraceTest, KeepsTheLatestEntriesUpToItsMaximum) {
    ZEVAgentFrameworkComponentTrace trace(50);
    for (int i = 1; i <= 51; ++i) {
        std::string name = "T" + std::to_string(i);
        auto* entry = new ZEVAgentFrameworkComponentTraceEntry(name.c_str());
        // Insert hands back the entry it was given, even the 51st, which pushes out the oldest.
        EXPECT_EQ(entry, trace.insert(entry));
    }
    std::vector<std::string> kept = names(trace);
    ASSERT_EQ(50u, kept.size());
    // With room for 50 and 51 inserted, T1 is the one dropped, so T2 leads and T51 ends the list.
    EXPECT_EQ("T2", kept.front());
    EXPECT_EQ("T51", kept.back());
}

TEST(ZEVComponentTraceTest, PrintWritesTitleAndOneLinePerEntry) {
    ZEVAgentFrameworkComponentTrace trace(50);
    trace.insert(new ZEVAgentFrameworkComponentTraceEntry("ZEVCONTNR"));
    // The capture starts after the insert, so only what print writes is collected: the title and
    // one line for the single entry.
    TAV6_Capture capture;
    trace.print();
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("WAS Agent Framework Internal Trace Table Contents", lines[0].text);
    EXPECT_TRUE(std::regex_match(
        lines[1].text,
        std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d WAS agent framework processing request for )"
                   R"(table ZEVCONTNR Thread \d+)")))
        << lines[1].text;
}

TEST(ZEVComponentTraceTest, PrintForThreadShowsOnlyThatThreadsEntries) {
    ZEVAgentFrameworkComponentTrace trace(50);
    trace.insert(new ZEVAgentFrameworkComponentTraceEntry("MAIN1"));
    // Each entry records the id of the thread that inserted it; the join makes sure other is
    // written before it is read below.
    pthread_t other{};
    std::thread([&] {
        other = pthread_self();
        trace.insert(new ZEVAgentFrameworkComponentTraceEntry("OTHER"));
    }).join();
    trace.insert(new ZEVAgentFrameworkComponentTraceEntry("MAIN2"));

    // Each call gets a capture of its own, so the lines returned belong to that one printForThread
    // call.
    auto linesFor = [&](const pthread_t& id) {
        TAV6_Capture capture;
        trace.printForThread(&id);
        return capture.lines();
    };
    pthread_t self = pthread_self();
    std::vector<TAV6_CapturedLine> mine = linesFor(self);
    ASSERT_EQ(3u, mine.size());
    // rfind with position 0 matches only at the start, so this checks a prefix.
    EXPECT_EQ(0u, mine[0].text.rfind("WAS Agent Framework Internal Trace Table Contents for thread id ", 0));
    EXPECT_NE(std::string::npos, mine[1].text.find("table MAIN1"));
    EXPECT_NE(std::string::npos, mine[2].text.find("table MAIN2"));

    std::vector<TAV6_CapturedLine> theirs = linesFor(other);
    ASSERT_EQ(2u, theirs.size());
    EXPECT_NE(std::string::npos, theirs[1].text.find("table OTHER"));

    // The other thread has ended; an id no entry has prints the title alone.
    pthread_t nobody{};
    EXPECT_EQ(1u, linesFor(nobody).size());
}

TEST(ZEVComponentTraceTest, ArgumentsKeepEveryByteAndDumpThem) {
    ZEVAgentFrameworkComponentTraceEntry entry("ZEVTHREAD");
    // The zero byte in the middle shows the argument keeps all five bytes rather than stopping at
    // the first zero.
    const char value[] = {'A', 'B', 0, 'C', 'D'};
    entry.newArgument("COLUMN", value, 5);
    ASSERT_EQ(1u, entry.getArguments().entries());
    auto* argument = static_cast<ZEVComponentTraceEntryArgument*>(entry.getArguments().first());
    EXPECT_EQ(5u, argument->getValue()->length());
    EXPECT_EQ(std::string(value, 5), argument->getValue()->stdString());

    std::vector<std::string> expected;
    // The expected lines come from the same hex layout run over the same bytes, with line ends
    // stripped, so the test follows the layout rather than spelling it out.
    ZEVSnapHexLines(reinterpret_cast<const unsigned char*>(value), 5, "COLUMN",
                    [&](const char* text, std::size_t length) {
                        std::string line(text, length);
                        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                            line.pop_back();
                        expected.push_back(line);
                    });
    TAV6_Capture capture;
    entry.print();
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    // The entry's own line comes first, then the dump; the dump's title holds an address, so only
    // its prefix is checked and the comparison starts at the first data line.
    ASSERT_EQ(1 + expected.size(), lines.size());
    // The title line names the address of the bytes dumped; the data lines are the layout's.
    EXPECT_EQ(0u, lines[1].text.rfind("COLUMN   @", 0)) << lines[1].text;
    for (std::size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(expected[i], lines[1 + i].text);
    EXPECT_NE(std::string::npos, lines[2].text.find("41420043 44"));
}

TEST(ZEVComponentTraceTest, CopiesAreIndependent) {
    auto source = std::make_unique<ZEVAgentFrameworkComponentTraceEntry>("SRC");
    source->newArgument("A", "one", 3);
    source->newArgument("B", "two", 3);
    // The copy is built as the base type from the derived entry; destroying the source before
    // reading the copy's arguments shows that the copy owns arguments of its own.
    ZEVComponentTraceEntry copy(*source);
    EXPECT_EQ(*source->getThreadId(), *copy.getThreadId());
    EXPECT_EQ(source->getTimeString(), copy.getTimeString());
    source.reset();
    ASSERT_EQ(2u, copy.getArguments().entries());
    auto* last = static_cast<ZEVComponentTraceEntryArgument*>(copy.getArguments().last());
    EXPECT_EQ(RWCString("B"), *last->getTitle());
    EXPECT_EQ(RWCString("two"), *last->getValue());
}

// A request may add an argument per row; an entry keeps at most 64 KiB of it.
TEST(ZEVComponentTraceTest, AnEntryKeepsAtMost64KiBOfData) {
    ZEVAgentFrameworkComponentTraceEntry entry("ZEVBIG");
    std::string row(1000, 'r');
    // 200 rows of 1000 bytes each: 65 whole rows fit under the 64 KiB limit, the 66th is cut to
    // whatever room is left, and every later row is left out.
    for (int i = 0; i < 200; ++i) entry.newArgument("ROW", row.data(), static_cast<int>(row.size()));
    EXPECT_LE(entry.getDataBytes(), ZEVComponentTraceEntry::MaxDataBytes);
    EXPECT_GT(entry.getDataBytes(), ZEVComponentTraceEntry::MaxDataBytes - 1003);
    std::size_t entries = entry.getArguments().entries();
    EXPECT_EQ(66u, entries);  // 65 whole rows and the part of one that fits
    auto* cut = static_cast<ZEVComponentTraceEntryArgument*>(entry.getArguments().last());
    EXPECT_LT(cut->getValue()->length(), row.size());
    auto* built = new ZEVComponentTraceEntryArgument("LATE", "x", 1);
    entry.newArgument(built);  // no room: dropped (and deleted)
    EXPECT_EQ(entries, entry.getArguments().entries());
}

TEST(ZEVComponentTraceTest, OnlyTheExactWordNOSwitchesTheTraceOff) {
    struct Case {
        const char* value;  // null: unset
        bool on;
    } cases[] = {{nullptr, true}, {"YES", true}, {"no", true}, {"No", true}, {"NO", false}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("ZEV_AGENT_COMPONENT_TRACE", c.value, 1);
        else
            unsetenv("ZEV_AGENT_COMPONENT_TRACE");
        // The unique_ptr owns the trace that was created and deletes it at the end of each case; a
        // null result means the trace is off.
        std::unique_ptr<ZEVAgentFrameworkComponentTrace> trace(
            ZEVAgentFrameworkComponentTrace::createFromEnvironment());
        EXPECT_EQ(c.on, trace != nullptr);
        if (trace) {
            EXPECT_EQ(50, trace->getMaxEntries());
        }
    }
    // Unsetting the variable at the end keeps this test's value from reaching tests that run after
    // it.
    unsetenv("ZEV_AGENT_COMPONENT_TRACE");
}

}  // namespace
