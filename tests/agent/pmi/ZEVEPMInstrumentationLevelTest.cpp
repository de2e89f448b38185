// SETIL requests of each WebSphere family: their PMI paths, the command words their names
// come from, the word limits and highest types, the 3.5 refusals; the configuration and
// restart requests' defaults; and the current-levels text.
#include "PmiTestWorld.h"
#include "SetILCases.h"

#include "agent/pmi/EPM35SetInstrumentationLevelRequest.h"
#include "agent/pmi/EPM40SetInstrumentationLevelRequest.h"
#include "agent/pmi/EPM50SetInstrumentationLevelRequest.h"
#include "agent/pmi/EPMConfigurationSetupRequest.h"
#include "agent/pmi/RestartAppsRequest.h"
#include "agent/pmi/ZEVEPM35DataCollector.h"
#include "agent/pmi/ZEVEPM40DataCollector.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/ZEVEPM61DataCollector.h"
#include "agent/pmi/ZEVEPMInstrumentationLevels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using SetIL = ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest;

// Each case builds its own collectors from this fixture; `world` lives for the whole case, so
// everything a collector needs from it stays in place until the case ends.
class ZEVEPMInstrumentationLevelTest : public ::testing::Test {
protected:
    // Families 35, 40 and 61 get their own collector; any other code, 50 included, gets the 5.0
    // collector, so an unlisted family is quietly tested as 5.0.
    std::unique_ptr<ZEVEPMDataCollector> collector(int family) {
        switch (family) {
        case 35: return std::make_unique<ZEVEPM35DataCollector>();
        case 40: return std::make_unique<ZEVEPM40DataCollector>();
        case 61: return std::make_unique<ZEVEPM61DataCollector>();
        default: return std::make_unique<ZEVEPM50DataCollector>();
        }
    }
    // The words as the command handler hands them: exactly as many as the type allows.
    static std::unique_ptr<RWCString[]> words(const ZEVEPMDataCollector& c, int type,
                                              const std::vector<std::string>& given, int& count) {
        // The words handed over are the type's parameter limit less two. For example, family 50
        // type 8 allows 5, so 3 words. Type 0 and the type just past the highest allow 0, which
        // leaves `count` at -2.
        count = const_cast<ZEVEPMDataCollector&>(c).getMaxSetInstrumentationLevelParms(type) - 2;
        // The size is clamped at zero because a negative count would make an invalid array size;
        // the caller still sees the negative `count`.
        std::unique_ptr<RWCString[]> array(new RWCString[count > 0 ? count : 0]);
        // Copies no more than both the allowed count and the given words. Surplus given words are
        // dropped, and slots beyond the given ones stay default-constructed.
        for (int i = 0; i < count && i < static_cast<int>(given.size()); ++i) array[i] = given[i].c_str();
        return array;
    }
    PmiTestWorld world;
};

// Reads indexes 0 to getNumStrings() - 1 only; reads past either end are checked separately in
// PathsOfEveryFamily.
std::vector<std::string> pathOf(const SetIL& request) {
    std::vector<std::string> path;
    for (int i = 0; i < request.getNumStrings(); ++i) path.push_back(request.getString(i));
    return path;
}

TEST_F(ZEVEPMInstrumentationLevelTest, PathsOfEveryFamily) {
    for (const SetILCase& c : setILCases()) {
        SCOPED_TRACE(c.name);
        auto family = collector(c.family);
        ZEVReturnCode rc;
        std::unique_ptr<SetIL> request(family->makeSetInstrumentationLevelRequest("server1", c.level, c.type, rc));
        ASSERT_TRUE(request);
        EXPECT_EQ(0u, static_cast<unsigned>(rc));
        int count = 0;
        auto array = words(*family, c.type, c.words, count);
        // words() silently drops surplus words, so a case listing more than the type allows is
        // failed here rather than compared against a truncated path.
        ASSERT_GE(count, static_cast<int>(c.words.size())) << "more words than the type allows";
        request->setStringParms(array.get());
        EXPECT_EQ(c.path, pathOf(*request));
        // Reading one past the end, and reading index -1, both give an empty string rather than a
        // failure.
        EXPECT_STREQ("", request->getString(request->getNumStrings()));
        EXPECT_STREQ("", request->getString(-1));
        EXPECT_EQ(c.level, request->getLevel());
        EXPECT_EQ(ZEVEPMDataCollector::EPMCollectionRequest::EPMSetInstrumentationLevel, request->getType());
        EXPECT_STREQ("server1", request->getApplicationServerName());
    }
}

// Every family and type, fed exactly the words the type allows (under ASan a read past them
// fails), gives a path within the root and four elements, or none outside the range.
TEST_F(ZEVEPMInstrumentationLevelTest, NamesStayWithinTheWordsATypeAllows) {
    // Types 0 to 20 run past every listed highest type (9, 13, 18), so each family meets types
    // both inside and outside its range.
    for (int family : {35, 40, 50}) {
        auto c = collector(family);
        for (int type = 0; type <= 20; ++type) {
            SCOPED_TRACE(std::to_string(family) + " type " + std::to_string(type));
            ZEVReturnCode rc;
            std::unique_ptr<SetIL> request(c->makeSetInstrumentationLevelRequest("s", 1, type, rc));
            // A refused level and type gives no request and has no path to check.
            if (!request) continue;
            int count = 0;
            auto array = words(*c, type, {"n0", "n1", "n2"}, count);
            // With no words allowed, a null pointer is passed instead of the empty array, so the
            // request must not read any words at all.
            request->setStringParms(count > 0 ? array.get() : nullptr);
            int n = request->getNumStrings();
            // Type 0 and every type above the family's highest must give an empty path.
            bool inRange = type >= 1 && type <= c->getMaxSetInstrumentationLevelType();
            if (inRange) {
                EXPECT_GE(n, 1);
                EXPECT_LE(n, 5);
            } else {
                EXPECT_EQ(0, n);
            }
        }
    }
}

TEST_F(ZEVEPMInstrumentationLevelTest, WordLimitsAndHighestTypes) {
    struct Case {
        int family;
        int highest;
        std::vector<int> words;  // types 0 to highest + 1
    } cases[] = {
        {35, 9, {0, 2, 2, 3, 5, 3, 4, 4, 4, 2, 0}},
        {40, 13, {0, 2, 2, 3, 4, 3, 4, 4, 5, 2, 2, 2, 2, 3, 0}},
        {50, 18, {0, 2, 2, 3, 4, 3, 4, 4, 5, 2, 2, 3, 2, 3, 4, 3, 4, 3, 3, 0}},
        {61, 18, {0, 2, 2, 3, 4, 3, 4, 4, 5, 2, 2, 3, 2, 3, 4, 3, 4, 3, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        auto family = collector(c.family);
        EXPECT_EQ(c.highest, family->getMaxSetInstrumentationLevelType());
        std::vector<int> words;
        // The loop runs from type 0 to one past the highest, so both ends of each expected list
        // must be 0. Family 61 shares family 50's limits.
        for (int type = 0; type <= c.highest + 1; ++type) words.push_back(family->getMaxSetInstrumentationLevelParms(type));
        EXPECT_EQ(c.words, words);
        // A negative type allows no words either.
        EXPECT_EQ(0, family->getMaxSetInstrumentationLevelParms(-1));
    }
}

TEST_F(ZEVEPMInstrumentationLevelTest, RefusalsOfVersion35) {
    struct Case {
        int family;
        int level;
        int type;
        unsigned code;  // 0: a request
    } cases[] = {
        {35, 15, 9, 63}, {35, 15, 10, 63}, {35, 7, 10, 64}, {35, 7, 13, 64}, {35, 7, 9, 0},
        {35, 0, 8, 0},   {40, 15, 13, 0},  {50, 15, 18, 0}, {61, 15, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + " level " + std::to_string(c.level) + " type " + std::to_string(c.type));
        auto family = collector(c.family);
        ZEVReturnCode rc(12345u);  // written only on a refusal
        std::unique_ptr<SetIL> request(family->makeSetInstrumentationLevelRequest("s", c.level, c.type, rc));
        // A request exists exactly when no refusal code is expected. For example, family 35
        // refuses level 15 at types 9 and 10 with 63, and level 7 at types 10 and 13 with 64,
        // while families 40, 50 and 61 accept level 15.
        EXPECT_EQ(c.code == 0, request != nullptr);
        EXPECT_EQ(c.code == 0 ? 12345u : c.code, static_cast<unsigned>(rc));
    }
}

TEST_F(ZEVEPMInstrumentationLevelTest, ConfigurationAndRestartRequests) {
    auto c = collector(50);
    std::unique_ptr<ZEVEPMDataCollector::EPMConfigurationSetupRequest> named(
        c->makeConfigurationSetupRequest("server1", 1, 0, "shop.xml"));
    std::unique_ptr<ZEVEPMDataCollector::EPMConfigurationSetupRequest> unnamed(
        c->makeConfigurationSetupRequest("server1", 0, 1, nullptr));
    // A given file name is kept as it is; a null one (see `unnamed`) falls back to "zeviuser.xml".
    EXPECT_STREQ("shop.xml", named->getInstrFileName());
    EXPECT_EQ(1, named->getWLA());
    EXPECT_EQ(0, named->getVerboseGC());
    EXPECT_STREQ("zeviuser.xml", unnamed->getInstrFileName());
    EXPECT_EQ(ZEVEPMDataCollector::EPMCollectionRequest::EPMConfigurationSetup, unnamed->getType());
    EXPECT_STREQ("server1", unnamed->getApplicationServerName());

    ZEVEPMDataCollector::RestartAppsRequest restart("Sh*", "server1", "node1");
    ZEVEPMDataCollector::RestartAppsRequest bare(nullptr, "server1", nullptr);
    EXPECT_STREQ("Sh*", restart.getAppMasks());
    EXPECT_STREQ("node1", restart.getNodeName());
    EXPECT_EQ(ZEVEPMDataCollector::EPMCollectionRequest::EPMRestartApps, restart.getType());
    // Null application masks and a null node name both read back as empty strings.
    EXPECT_STREQ("", bare.getAppMasks());
    EXPECT_STREQ("", bare.getNodeName());
}

// Records what the parser files; only the servers it is told about are known.
class Recorder : public ZEVEPMInstrumentationLevels::Sink {
public:
    explicit Recorder(std::vector<std::string> known) : known(std::move(known)) {}
    // Records a reset and accepts the server only for a known name. Returning false leaves the
    // following pairs unrecorded until the next known appserver, as the first case shows with
    // cacheModule=1 after appserver=unknown.
    bool server(const char* name) override {
        for (const std::string& k : known) {
            if (k == name) {
                events.push_back("reset " + k);
                return true;
            }
        }
        return false;
    }
    // Each accepted pair is recorded as "module=value", so the events show both the order and the
    // parsed number.
    void level(const char* module, long long value) override {
        events.push_back(std::string(module) + "=" + std::to_string(value));
    }
    std::vector<std::string> known;
    std::vector<std::string> events;
};

// The first case traces as follows. webAppModule=1 comes before any server and is dropped;
// appserver=s1 gives "reset s1" and its three pairs, including the unknown name foo;
// appserver=unknown drops cacheModule=1; appserver=s2 gives "reset s2" and j2cModule=15.
TEST_F(ZEVEPMInstrumentationLevelTest, LevelsText) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> events;
    } cases[] = {
        {"pairs before the first server, unknown server and repeated separators",
         "webAppModule=1;appserver=s1;webAppModule=3;beanModule=7;foo=2;appserver=unknown;cacheModule=1;"
         "appserver=s2;j2cModule=15",
         {"reset s1", "webAppModule=3", "beanModule=7", "foo=2", "reset s2", "j2cModule=15"}},
        {"runs of separators count as one", ";;appserver=s1;;;webAppModule==3;", {"reset s1", "webAppModule=3"}},
        {"numbers out of range or not numbers are skipped",
         "appserver=s1;a=2147483647;b=2147483648;c=-1;d=7x;e=;f;g=99999999999999999999;h=0",
         {"reset s1", "a=2147483647", "h=0"}},
        {"a server named again starts afresh", "appserver=s1;a=1;appserver=s1;b=3", {"reset s1", "a=1", "reset s1", "b=3"}},
        {"an appserver pair without a name ends the current server", "appserver=s1;a=1;appserver;b=3", {"reset s1", "a=1"}},
        {"empty text", "", {}},
    };
    // Only values from 0 to 2147483647 are kept. Both 2147483648 and -1 are dropped, as are "7x",
    // an empty value, a pair without "=", and a twenty-digit number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder({"s1", "s2"});
        // Each case gets a fresh Recorder that knows only s1 and s2, so no events carry over
        // between cases.
        ZEVEPMInstrumentationLevels::parse(RWCString(c.text), recorder);
        EXPECT_EQ(c.events, recorder.events);
    }
}

}  // namespace
