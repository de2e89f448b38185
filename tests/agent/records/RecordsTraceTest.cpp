// The buffer's entry and exit records: every primitive, the ones a composite primitive calls
// included, records its entry and exit to the trace facility when flag 0x40 of "ZEVCBUFF" is
// set, to the internal trace when its level holds minor functions, and nowhere otherwise.
// Its own program: the test changes the environment's internal-trace level.
#include "agent/records/ZEVBuffer.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// An environment whose internal trace can be switched, and which keeps what reaches it.
class RecordingEnvironment : public ZEVAgentEnvironment {
public:
    void setLevel(int level) { setInternalTraceLevel(level); }
    void saveTraceEntry(const char* unit, const char* function, _ZEVInternalTraceType type,
                        unsigned long) override {
        if (std::string(unit) == "ZEVCBUFF")
            saved.push_back(std::string(function) + (type == ZEVTraceEntry ? " entry" : " exit"));
    }
    std::vector<std::string> saved;
};

RecordingEnvironment* environment = nullptr;

class EnvironmentSetup : public ::testing::Environment {
public:
    void SetUp() override { environment = new RecordingEnvironment; }
    void TearDown() override {
        delete environment;
        environment = nullptr;
    }
};

const auto* const setup = ::testing::AddGlobalTestEnvironment(new EnvironmentSetup);

class ScopedFlags {
public:
    explicit ScopedFlags(unsigned flags) : previous(TAV6_FlagsFor("ZEVCBUFF")) { TAV6_SetFlags("ZEVCBUFF", flags); }
    ~ScopedFlags() { TAV6_SetFlags("ZEVCBUFF", previous); }
    ScopedFlags(const ScopedFlags&) = delete;
    ScopedFlags& operator=(const ScopedFlags&) = delete;

private:
    unsigned previous;
};

// Writes one numeric and one string field and reads both back.
void roundTrip() {
    ZEVBuffer out;
    out.streamIntField(13, 7);
    out.streamStringField(6, "abc");
    ZEVBuffer in;
    in.append(out.data(), out.length());
    for (int field = 0; field < 2; ++field) {
        unsigned long type = in.getNextFieldType();
        in.getNextKey();
        if (type == ZEVBuffer::NumericField)
            in.getNextLongField();
        else
            in.getNextStringField();
    }
}

// Entries and exits of each primitive a round trip runs, nested calls included.
const std::map<std::string, int> ExpectedCalls = {
    {"ZEVBuffer::streamIntField", 1},  {"ZEVBuffer::streamStringField", 1},
    {"ZEVBuffer::streamInt", 5},       {"ZEVBuffer::streamLong", 1},
    {"ZEVBuffer::getNextFieldType", 2}, {"ZEVBuffer::getNextKey", 2},
    {"ZEVBuffer::getNextIntField", 5}, {"ZEVBuffer::getNextLongField", 1},
    {"ZEVBuffer::getNextStringField", 1},
};

TEST(BufferTrace, EntryAndExitOfEveryPrimitiveUnderFlag0x40) {
    environment->setLevel(0);
    ScopedFlags flags(TAV6_ENTRY_EXIT);
    TAV6_Capture capture;
    roundTrip();
    std::map<std::string, int> entries;
    std::map<std::string, int> exits;
    for (const TAV6_CapturedLine& line : capture.lines()) {
        if (line.component != "ZEVCBUFF") continue;
        if (line.text == "Entry") ++entries[line.function];
        if (line.text == "Exit") ++exits[line.function];
    }
    for (const auto& [function, calls] : ExpectedCalls) {
        EXPECT_EQ(entries[function], calls) << function;
        EXPECT_EQ(exits[function], calls) << function;
    }
    EXPECT_TRUE(environment->saved.empty());
}

TEST(BufferTrace, EntryAndExitOfEveryPrimitiveInTheInternalTrace) {
    ScopedFlags flags(0);
    environment->saved.clear();
    environment->setLevel(ZEV_MINOR);
    TAV6_Capture capture;
    roundTrip();
    environment->setLevel(0);
    std::map<std::string, int> entries;
    std::map<std::string, int> exits;
    for (const std::string& record : environment->saved) {
        const std::size_t blank = record.rfind(' ');
        (record.compare(blank + 1, std::string::npos, "entry") == 0 ? entries : exits)[record.substr(0, blank)]++;
    }
    for (const auto& [function, calls] : ExpectedCalls) {
        EXPECT_EQ(entries[function], calls) << function;
        EXPECT_EQ(exits[function], calls) << function;
    }
    for (const TAV6_CapturedLine& line : capture.lines()) EXPECT_NE(line.component, "ZEVCBUFF") << line.full;
}

TEST(BufferTrace, NothingWhenNeitherAsks) {
    ScopedFlags flags(TAV6_ERROR | TAV6_DETAIL | TAV6_FLOW);
    environment->saved.clear();
    environment->setLevel(ZEV_PUBLIC | ZEV_RESTRICTED);
    TAV6_Capture capture;
    roundTrip();
    environment->setLevel(0);
    for (const TAV6_CapturedLine& line : capture.lines()) EXPECT_NE(line.component, "ZEVCBUFF") << line.full;
    EXPECT_TRUE(environment->saved.empty());
}

}  // namespace
