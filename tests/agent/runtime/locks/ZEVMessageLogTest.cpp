// The numbered-message log against the shipped catalogue and against small catalogues
// written for one case.
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVProductEventCollector.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEV_Agent_Log.h"
#include "platform/services/TAV6.h"
#include "tests/support/ValidUtf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The catalogue the agent ships; the test's environment points ZEV_MSG_PATH at its folder.
std::string shippedCatalogue() {
    const char* dir = std::getenv("ZEV_MESSAGES_DIR");
    return std::string(dir ? dir : "") + "/ZEVMSGS";
}

// Sets ZEV_MSG_PATH for one scope.
class MessagePath {
public:
    explicit MessagePath(const std::string& path) {
        const char* old = std::getenv("ZEV_MSG_PATH");
        had = old != nullptr;
        if (old) previous = old;
        setenv("ZEV_MSG_PATH", path.c_str(), 1);
    }
    ~MessagePath() {
        if (had)
            setenv("ZEV_MSG_PATH", previous.c_str(), 1);
        else
            unsetenv("ZEV_MSG_PATH");
    }

private:
    bool had = false;
    std::string previous;
};

// A catalogue in a fresh temporary folder.
class TempCatalogue {
public:
    explicit TempCatalogue(const std::string& text) {
        char pattern[] = "/tmp/zevmsgXXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream(dir + "/ZEVMSGS") << text;
    }
    ~TempCatalogue() {
        unlink((dir + "/ZEVMSGS").c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

struct PostedEvent {
    std::string identifier, description, file, function;
    int line, severity;
};

class EventRecorder {
public:
    explicit EventRecorder(ZEVProductEventCollector* c) : collector(c) {
        collector->setPushHook(&record, this);
    }
    ~EventRecorder() { collector->setPushHook(nullptr, nullptr); }
    std::vector<PostedEvent> events() {
        std::lock_guard<std::mutex> hold(mutex);
        return posted;
    }

private:
    static ZEVReturnCode record(const ZEVProductEventSample& e, void* user) {
        auto* self = static_cast<EventRecorder*>(user);
        std::lock_guard<std::mutex> hold(self->mutex);
        self->posted.push_back({e.getMsgId().data(), e.getMsgDesc().data(), e.getFile().data(),
                                e.getFunction().data(), e.getLine(), e.getSeverity()});
        return ZEVReturnCode();
    }
    ZEVProductEventCollector* collector;
    std::mutex mutex;
    std::vector<PostedEvent> posted;
};

TEST(ZEVMessageTableTest, RowsAreTheDefinedSet) {
    ASSERT_EQ(140, ZEV_Agent_Log::AgentMessageTableSize);
    std::set<int> numbers;
    int perSeverity[4] = {};
    for (int i = 0; i < ZEV_Agent_Log::AgentMessageTableSize; ++i) {
        const ZEVMsgTableEntry& row = ZEV_Agent_Log::ZEVMsgTable[i];
        EXPECT_TRUE(numbers.insert(row.msgNumber).second) << row.msgNumber;
        ASSERT_GE(row.severity, 0);
        ASSERT_LE(row.severity, 3);
        ++perSeverity[row.severity];
        ASSERT_GE(row.numParms, 0);
        ASSERT_LE(row.numParms, 10);
        for (int p = row.numParms; p < 10; ++p) EXPECT_EQ(0, row.parmTypes[p]) << row.msgNumber;
    }
    for (int n = 1; n <= 143; ++n)
        EXPECT_EQ(n != 80 && n != 93 && n != 124, numbers.count(n) == 1) << n;
    EXPECT_EQ(38, perSeverity[0]);
    EXPECT_EQ(24, perSeverity[1]);
    EXPECT_EQ(78, perSeverity[2]);
    // Only messages 5 and 6 take a hexadecimal parameter.
    for (int i = 0; i < ZEV_Agent_Log::AgentMessageTableSize; ++i) {
        const ZEVMsgTableEntry& row = ZEV_Agent_Log::ZEVMsgTable[i];
        bool hex = false;
        for (int p = 0; p < row.numParms; ++p) hex = hex || row.parmTypes[p] == 2;
        EXPECT_EQ(row.msgNumber == 5 || row.msgNumber == 6, hex) << row.msgNumber;
    }
}

// Every message of the table has one line in the shipped catalogue, under its identifier,
// using exactly its parameters %1..%n.
TEST(ZEVMessageTableTest, ShippedCatalogueHasATextForEveryMessage) {
    std::ifstream in(shippedCatalogue());
    ASSERT_TRUE(in.good()) << shippedCatalogue();
    std::map<std::string, std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t blank = line.find(' ');
        ASSERT_NE(std::string::npos, blank) << line;
        EXPECT_TRUE(texts.emplace(line.substr(0, blank), line.substr(blank + 1)).second) << line;
    }
    EXPECT_EQ(static_cast<std::size_t>(ZEV_Agent_Log::AgentMessageTableSize), texts.size());
    const std::regex parameter("%([0-9]+)");
    for (int i = 0; i < ZEV_Agent_Log::AgentMessageTableSize; ++i) {
        const ZEVMsgTableEntry& row = ZEV_Agent_Log::ZEVMsgTable[i];
        char identifier[16];
        ZEV_Agent_Log::buildIdentifier(row, identifier);
        auto found = texts.find(identifier);
        if (found == texts.end()) {
            ADD_FAILURE() << "no text for " << identifier;
            continue;
        }
        std::set<int> used;
        const std::string& text = found->second;
        EXPECT_FALSE(text.empty()) << identifier;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), parameter);
             it != std::sregex_iterator(); ++it)
            used.insert(std::stoi((*it)[1].str()));
        std::set<int> expected;
        for (int p = 1; p <= row.numParms; ++p) expected.insert(p);
        EXPECT_EQ(expected, used) << identifier << " " << text;
    }
}

class ZEVAgentLogTest : public ::testing::Test {
protected:
    // The open catalogue is one for the process, and the environment's own log opens one when it
    // is made: it is pointed at none, so that the catalogue each test's log finds open is the one
    // the test names, whatever ZEV_MSG_PATH the caller exported.
    MessagePath noCatalogue{"/nonexistent/zev/fixture"};
    ZEVAgentEnvironment environment;
};

const char* const TestTexts =
    "ZEV0005E value=%1\n"
    "ZEV0007I first %1 second %2\n"
    "ZEV0021E count=%1\n"
    "ZEV0028W [%1][%2][%3]\n"
    "ZEV0001I started\n"
    "ZEV0110I %1|%2|%3|%4|%5|%6|%7|%8\n";

// Each case logs one message through LogMessage or LogError and expects the identifier,
// the text with its parameters, and one product event of the table's severity.
TEST_F(ZEVAgentLogTest, MessagesBecomeATraceLineAndOneProductEvent) {
    TempCatalogue catalogue(TestTexts);
    MessagePath path(catalogue.dir);
    ZEV_Agent_Log log;
    EventRecorder recorder(environment.getProductEventCollector());
    const std::regex stamp(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (.*)$)");

    struct Case {
        int number;
        bool error;
        std::string text;
        int severity;
    };
    std::vector<Case> cases;
    auto run = [&](const Case& c, auto&&... parms) {
        TAV6_Capture capture;
        int line = __LINE__;
        if (c.error)
            log.LogError("zevtest", "TestFunction", line, c.number, parms...);
        else
            log.LogMessage("zevtest", "TestFunction", line, c.number, parms...);
        std::vector<TAV6_CapturedLine> lines = capture.lines();
        ASSERT_EQ(1u, lines.size());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[0].text, m, stamp)) << lines[0].text;
        EXPECT_EQ(c.text, m[1].str());
        EXPECT_EQ("zevtest", lines[0].component);
        EXPECT_EQ("TestFunction", lines[0].function);
        EXPECT_EQ(line, lines[0].line);
        cases.push_back(c);
    };
    run({7, false, "ZEV0007I first alpha second beta", 0}, "alpha", "beta");
    run({7, true, "ZEV0007I first alpha second beta", 0}, "alpha", "beta");
    run({5, true, "ZEV0005E value=FF", 2}, 255);
    run({21, false, "ZEV0021E count=-3", 2}, -3);
    run({28, false, "ZEV0028W [a][b][c]", 1}, "a", "b", "c");
    run({1, false, "ZEV0001I started", 0});
    run({110, false, "ZEV0110I 1|2|3|4|5|6|7|8", 0}, "1", "2", "3", "4", "5", "6", "7", "8");

    std::vector<PostedEvent> events = recorder.events();
    ASSERT_EQ(cases.size(), events.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(cases[i].severity, events[i].severity);
        EXPECT_EQ(cases[i].text.substr(0, 8), events[i].identifier);
        EXPECT_EQ(cases[i].text.substr(9), events[i].description);
        EXPECT_EQ("zevtest", events[i].file);
        EXPECT_EQ("TestFunction", events[i].function);
    }
}

TEST_F(ZEVAgentLogTest, UnknownNumbersHaveNoEffect) {
    TempCatalogue catalogue(TestTexts);
    MessagePath path(catalogue.dir);
    ZEV_Agent_Log log;
    EventRecorder recorder(environment.getProductEventCollector());
    TAV6_Capture capture;
    for (int number : {0, 80, 93, 124, 144, -1}) log.LogMessage("zevtest", "f", 1, number);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(ZEVAgentLogTest, CataloguePathWithAndWithoutTrailingSlash) {
    TempCatalogue catalogue(TestTexts);
    for (const std::string& dir : {catalogue.dir, catalogue.dir + "/"}) {
        MessagePath path(dir);
        TAV6_Capture capture;
        ZEV_Agent_Log log;
        log.LogMessage("zevtest", "f", 1, 1);
        std::vector<TAV6_CapturedLine> lines = capture.lines();
        ASSERT_EQ(1u, lines.size()) << dir;
        EXPECT_NE(std::string::npos, lines[0].text.find("ZEV0001I started")) << dir;
    }
}

// Without a catalogue the log says so at its start, naming the file it looked for and how to
// name another; messages still go out, as their identifier and parameters.
TEST_F(ZEVAgentLogTest, MissingCatalogueIsNamedAndMessagesKeepTheirNumberAndParameters) {
    MessagePath path("/nonexistent/zev/messages");
    std::vector<TAV6_CapturedLine> lines;
    {
        TAV6_Capture capture;
        ZEV_Agent_Log log;
        lines = capture.lines();
        EventRecorder recorder(environment.getProductEventCollector());
        TAV6_Capture messages;
        log.LogMessage("zevtest", "f", 1, 7, "a", "b");
        log.LogError("zevtest", "f", 2, 21, -3);
        std::vector<TAV6_CapturedLine> logged = messages.lines();
        ASSERT_EQ(2u, logged.size());
        EXPECT_NE(std::string::npos, logged[0].text.find(" ZEV0007I (no text: the message catalogue is not open) \"a\" \"b\""))
            << logged[0].text;
        EXPECT_NE(std::string::npos, logged[1].text.find(" ZEV0021E (no text: the message catalogue is not open) \"-3\""))
            << logged[1].text;
        std::vector<PostedEvent> events = recorder.events();
        ASSERT_EQ(2u, events.size());
        EXPECT_EQ("ZEV0007I", events[0].identifier);
        EXPECT_EQ("ZEV0021E", events[1].identifier);
    }
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(lines[0].text.rfind("Unable to initialize NEB2 - status code is ", 0) == 0)
        << lines[0].text;
    EXPECT_NE(std::string::npos, lines[1].text.find("/nonexistent/zev/messages/ZEVMSGS")) << lines[1].text;
    EXPECT_NE(std::string::npos, lines[1].text.find("in the folder ZEV_MSG_PATH names")) << lines[1].text;
    EXPECT_NE(std::string::npos, lines[1].text.find("Set ZEV_MSG_PATH to the folder")) << lines[1].text;
}

// Without ZEV_MSG_PATH the catalogue that could not be read is the one beside the executable,
// and the log says that is where it looked (this test's folder holds no catalogue).
TEST_F(ZEVAgentLogTest, MissingCatalogueBesideTheExecutableIsNamed) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string folder(self, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/') + 1);
    ASSERT_NE(0, access((folder + "ZEVMSGS").c_str(), F_OK)) << folder;
    MessagePath path("");
    TAV6_Capture capture;
    ZEV_Agent_Log log;
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[1].text.find("catalogue " + folder + "ZEVMSGS cannot be read (looked for beside "
                                                    "the executable)"))
        << lines[1].text;
}

// With the shipped catalogue, a long identifier-free text still splits safely: the
// identifier of every event is the message's own.
TEST_F(ZEVAgentLogTest, ShippedCatalogueTextsCarryTheirIdentifier) {
    MessagePath path(std::getenv("ZEV_MESSAGES_DIR") ? std::getenv("ZEV_MESSAGES_DIR") : "");
    ZEV_Agent_Log log;
    EventRecorder recorder(environment.getProductEventCollector());
    TAV6_Capture capture;
    log.LogMessage("zevtest", "f", 1, 7, "first", "second");
    log.LogError("zevtest", "f", 2, 5, 255);
    std::vector<PostedEvent> events = recorder.events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ("ZEV0007I", events[0].identifier);
    EXPECT_EQ("ZEV0005E", events[1].identifier);
    EXPECT_NE(std::string::npos, events[1].description.find("FF")) << events[1].description;
}

// A text longer than the capacity is cut there, but between characters: the line and the event
// are well-formed UTF-8, a character that does not fit left out whole.
TEST_F(ZEVAgentLogTest, ATextTheCapacityCutsEndsWithAWholeCharacter) {
    TempCatalogue catalogue(TestTexts);
    MessagePath path(catalogue.dir);
    ZEV_Agent_Log log;
    EventRecorder recorder(environment.getProductEventCollector());
    std::string twoByte;
    for (int i = 0; i < 200; ++i)
        twoByte += "\xC3\xA9";
    TAV6_Capture capture;
    // "ZEV0007I first " leaves an odd count of bytes for the parameter.
    log.LogMessage("zevtest", "f", 1, 7, twoByte.c_str(), "second");
    std::vector<PostedEvent> events = recorder.events();
    ASSERT_EQ(1u, events.size());
    const std::string text = events[0].identifier + " " + events[0].description;
    EXPECT_EQ(text.size(), static_cast<std::size_t>(ZEV_Agent_Log::TextCapacity) - 1);
    EXPECT_EQ(text, "ZEV0007I first " + twoByte.substr(0, 240));
    EXPECT_TRUE(zevtest::validUtf8(text));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(zevtest::validUtf8(capture.lines()[0].text));
}

// A part of a parameter taken from outside is shortened, keeping its start and end, just as far
// as the whole message needs to fit the capacity; the message's own words and the rest of the
// parameter stay whole. A message that fits, or a parameter with no such part, is left as it is.
TEST_F(ZEVAgentLogTest, APartFromOutsideIsShortenedForTheWholeMessageToFit) {
    TempCatalogue catalogue(std::string(TestTexts) +
                            "ZEV0072E Take Action command %1 failed for application server %3: %2.\n");
    MessagePath path(catalogue.dir);
    ZEV_Agent_Log log;
    const std::string lead =
        "ZEV0072E Take Action command StartAppSvr failed for application server server1: ";
    const std::string before = "the start script ended with exit status 1 and said \"";
    const std::string after = "\"; the start script is run all the same";
    std::string twoByte;
    for (int i = 0; i < 150; ++i)
        twoByte += "\xC3\xA9";
    const struct {
        const char* name;
        std::string outside;
        std::size_t begin, end; // of the part in the parameter, or both 0 for its whole length
        bool cut;
    } cases[] = {
        {"fits", "Server server1 is already running", 0, 0, false},
        {"too long", std::string(10000, 'x'), 0, 0, true},
        {"too long in two-byte characters", twoByte, 0, 0, true},
        {"no part marked", std::string(300, 'x'), 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string parms[] = {"StartAppSvr", before + c.outside + after, "server1"};
        const std::size_t begin = c.begin || c.end ? c.begin : before.size();
        const std::size_t end = c.begin || c.end ? c.end : before.size() + c.outside.size();
        const std::string fitted = ZEV_Agent_Log::fitted(72, parms, 1, begin, end);
        if (!c.cut) {
            EXPECT_EQ(fitted, parms[1]);
            continue;
        }
        const std::string text = lead + fitted + ".";
        EXPECT_GE(text.size(), static_cast<std::size_t>(ZEV_Agent_Log::TextCapacity) - 1);
        EXPECT_LE(text.size(), static_cast<std::size_t>(ZEV_Agent_Log::TextCapacity));
        EXPECT_TRUE(zevtest::validUtf8(text));
        EXPECT_EQ(fitted.rfind(before + c.outside.substr(0, 20), 0), 0u) << fitted;
        const std::string tail = c.outside.substr(c.outside.size() - 20) + after;
        EXPECT_EQ(fitted.substr(fitted.size() - tail.size()), tail) << fitted;
        EXPECT_NE(fitted.find("..."), std::string::npos) << fitted;
        // Logged, the message is the same, whole.
        EventRecorder recorder(environment.getProductEventCollector());
        log.LogMessage("zevtest", "f", 1, 72, "StartAppSvr", fitted.c_str(), "server1");
        const std::vector<PostedEvent> events = recorder.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].identifier + " " + events[0].description, text);
    }
}

// A message names the agent's source file that logged it from the project's root, the same
// on every build machine, not in the builder's own folders.
TEST(ZEVEnvironmentMessagesTest, AMessageNamesItsSourceFileFromTheProjectRoot) {
    MessagePath path(std::getenv("ZEV_MESSAGES_DIR") ? std::getenv("ZEV_MESSAGES_DIR") : "");
    ZEVAgentEnvironment environment;
    EventRecorder recorder(environment.getProductEventCollector());
    TAV6_Capture capture;
    ZEVReturnCode rc;
    ZEVPropertiesFile missing("/nonexistent/zev/missing.props", rc, ZEVFile::OpenInput);
    std::vector<PostedEvent> events = recorder.events();
    ASSERT_EQ(1u, events.size());
    std::size_t named = 0;
    for (const TAV6_CapturedLine& line : capture.lines())
        if (line.text.find(events[0].identifier) != std::string::npos) {
            ++named;
            EXPECT_EQ("agent/runtime/ZEVPropertiesFile.cpp", line.component) << line.full;
        }
    EXPECT_EQ(1u, named);
}

// The environment displays a handled exception as message 56, 55 or 2 by its severity,
// through its own message log.
TEST(ZEVEnvironmentMessagesTest, DisplayedExceptionsAreLoggedBySeverity) {
    MessagePath path(std::getenv("ZEV_MESSAGES_DIR") ? std::getenv("ZEV_MESSAGES_DIR") : "");
    ZEVAgentEnvironment environment;
    EventRecorder recorder(environment.getProductEventCollector());
    struct Case {
        ZEVException::_Severity severity;
        const char* identifier;
        int eventSeverity;
    } cases[] = {{ZEVException::Informational, "ZEV0056I", 0},
                 {ZEVException::Warning, "ZEV0055W", 1},
                 {ZEVException::Error, "ZEV0002E", 2}};
    for (const Case& c : cases) {
        TAV6_Capture capture;
        EXPECT_FALSE(ZEVProtect("ZEVTUNIT", "TestRaiser", [&] {
            ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode::DeadlockAverted, 1, 0,
                                                             ZEVException::MessageOnly,
                                                             c.severity, ZEVException::Display));
        }));
    }
    std::vector<PostedEvent> events = recorder.events();
    ASSERT_EQ(3u, events.size());
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].identifier);
        EXPECT_EQ(cases[i].identifier, events[i].identifier);
        EXPECT_EQ(cases[i].eventSeverity, events[i].severity);
        EXPECT_NE(std::string::npos, events[i].description.find("A deadlock condition was averted"))
            << events[i].description;
        EXPECT_NE(std::string::npos, events[i].description.find("TestRaiser"))
            << events[i].description;
    }
}

}  // namespace
