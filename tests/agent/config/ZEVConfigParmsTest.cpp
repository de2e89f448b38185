// The parameter store reading real files: the demo parameter file, every default, key lookup,
// per-server sets, conversions, unreadable and unparsable files.
#include "ZEVConfigTestSupport.h"

#include "agent/config/ZEV_XML.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/services/TAV6.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using StoreTest = ConfigTest;

// The list is collected in the iterator's order, which the demo test expects to be file order. The
// unique_ptr owns the iterator, and the loop ends when the iterator returns null.
std::vector<std::string> setNames(ZEVConfigParms& store) {
    std::vector<std::string> names;
    std::unique_ptr<RWSlistCollectablesIterator> next(store.getAppServersIterator());
    while (RWCollectable* item = (*next)())
        names.push_back(static_cast<ZEVAppServerConfigParms*>(item)->getName());
    return names;
}

// Reads the demo file and checks a spread of agent, default-set and per-server values, the
// authorization answers and the exclusion answers.
TEST_F(StoreTest, TheDemoParameterFileIsWalkedIntoEverySet) {
    // rc starts at 1, so the 0 expected after the read shows the store wrote it.
    unsigned rc = 1;
    auto store = readPath(ZEV_DEMO_PARM_FILE, &rc);
    EXPECT_EQ(0u, rc);
    // Not even the element fields, which have no text, give a message.
    EXPECT_TRUE(identifiers().empty()) << identifiers().front();

    ZEVAgentConfigParms* agent = store->getAgentConfigParms();
    EXPECT_STREQ("demo", agent->getAgentId());
    EXPECT_EQ(130, agent->getVersion());
    EXPECT_STREQ("was/was61", agent->getWASAppServerRoot());
    EXPECT_STREQ("was/was61/profiles/AppSrv01", agent->getWASInstanceRoot());
    EXPECT_EQ(5, agent->getDiscoverInterval());
    EXPECT_EQ(63335, agent->getCollectorSessionPort());
    EXPECT_EQ(2809, agent->getNamingServerPort());
    EXPECT_EQ(20, agent->getRetainProductEvents());
    EXPECT_EQ(30, agent->getTimeBetweenPings());
    EXPECT_EQ(600, agent->getTimeRefreshNameCache());
    EXPECT_EQ(120, agent->getSocketReceiveTimeout());
    EXPECT_EQ(10, agent->getMaxReferenceSearchTime());
    EXPECT_STREQ("-Xms64m -Xmx256m -XX:+UseSerialGC -XX:-UsePerfData", agent->getJVMExtraOptions());
    EXPECT_STREQ("was/was61/profiles/AppSrv01/properties/sas.server.props", agent->getSasServerProps());

    EXPECT_EQ((std::vector<std::string>{"server1", "server2"}), setNames(*store));

    // A null name selects the default set, which later lookups of unknown servers return as the
    // same pointer.
    ZEVAppServerConfigParms* defaults = store->getAppServerConfigParms(nullptr);
    EXPECT_STREQ("All Application Servers default", defaults->getName());
    EXPECT_EQ(15, defaults->getMinimumSamplingInterval());
    EXPECT_EQ(7200, defaults->getRetainHistory());
    EXPECT_EQ(0x07u, defaults->getHistoricalCollection());
    EXPECT_STREQ("PMI,WA,LOG", defaults->getHistoricalCollectionString());

    // server1: its own values over a copy of the default set.
    ZEVAppServerConfigParms* s1 = store->getAppServerConfigParms("server1");
    EXPECT_STREQ("server1", s1->getName());
    EXPECT_STREQ("shop", s1->getSubnodeAliasName());
    EXPECT_EQ(10, s1->getLogScanInterval());
    EXPECT_EQ(10, s1->getRetainLogFileEvents());
    EXPECT_EQ(7200, s1->getRetainHistory());
    EXPECT_EQ(15, s1->getMinimumSamplingInterval());
    EXPECT_EQ(1, s1->getCollectWorkloadAllCalls());
    EXPECT_EQ(8, s1->getCollectWorkloadMaxDepth());
    EXPECT_EQ(1, s1->getMonitorAccessCollectionLevel());
    EXPECT_EQ(50, s1->getMonitorAccessCollectionMinCost());
    EXPECT_EQ(1, s1->getGCCollectAction());
    EXPECT_EQ(0x7Fu, s1->getHistoricalCollection());
    EXPECT_STREQ("/shop/checkout", s1->getExceptionWorkloadName());
    // Authorization goes by the named server's set: shopops passes on server1 only, and with a
    // null server it is checked against the default set, where it fails.
    EXPECT_EQ(1, store->isAuthorized("shopops", "server1"));
    EXPECT_EQ(0, store->isAuthorized("shopops", "server2"));
    EXPECT_EQ(1, store->isAuthorized("OPERATOR7", "server2"));
    EXPECT_EQ(0, store->isAuthorized("shopops", nullptr));

    ZEVAppServerConfigParms* s2 = store->getAppServerConfigParms("server2");
    EXPECT_STREQ("server2", s2->getName());
    EXPECT_EQ(0x07u, s2->getHistoricalCollection());
    EXPECT_EQ(0, s2->getGCCollectAction());
    EXPECT_EQ(0, store->isExcluded("server1"));
    EXPECT_EQ(1, store->isExcluded("server2"));
    EXPECT_EQ(0, store->isExcluded("server3"));
    // An unconfigured server gets the default set's own object, not a copy.
    EXPECT_EQ(defaults, store->getAppServerConfigParms("server3"));
}

// Every built-in default, read by each table's getters after a file that cannot be opened.
TEST_F(StoreTest, AMissingFileLeavesEveryDefaultAndSaysWhichPathWasTried) {
    // The environment variable supplies the default AppTraceDirectory, which agentTexts expects to
    // be "/var/log/zev".
    ScopedEnv logPath("VUAXO_LOG_PATH", "/var/log/zev");
    const std::string missing = folder() + "/no-such-dir/zev.xml";
    TAV6_Capture capture;
    unsigned rc = 99;
    // A file that cannot be opened is not an error: rc stays 0 and every default holds. The
    // unreadable-file test answers 113 instead.
    auto store = readPath(missing, &rc);
    EXPECT_EQ(0u, rc);
    EXPECT_TRUE(identifiers().empty());
    EXPECT_EQ(1u, capture.count("Parameter file <" + missing + "> could not be opened"));

    const std::map<std::string, int> agentNumbers = {
        {"@Version", 130},           {"@DiscoverInterval", 15},        {"@CollectorSessionPort", 65535},
        {"@NamingServerPort", 900},  {"@RetainProductEvents", 5},      {"@TimeBetweenPings", 60},
        {"@TimeRefreshNameCache", 300}, {"@SocketReceiveTimeout", 300}, {"@MaxReferenceSearchTime", 5},
        {"@ExceptionWorkloadHistoricalMax", 10}};
    const std::map<std::string, std::string> agentTexts = {
        {"@AgentId", ""},           {"@WASAppServerRoot", ""}, {"@WAS5AppServerRoots", ""},
        {"@WASInstanceRoot", ""},   {"@AppTraceDirectory", "/var/log/zev"},
        {"@JVMExtraOptions", ""},   {"@SasServerProps", ""},   {"@SasClientProps", ""},
        {"@SOAPClientProps", ""},   {"@LogScanDateFormat", ""}, {"@JavaLogFileName", "ZEVTAV6_Java.log"},
        {"@ConfigNodeName", ""},    {"@AES_ConfigFileName", ""}};
    ZEVAgentConfigParms* agent = store->getAgentConfigParms();
    // Each table row has either a number getter or a text getter, called through member pointers.
    // keys[0] is the row's first spelling, and at() throws for a row the maps do not know, which
    // fails the test.
    for (std::size_t i = 0; i < ZEVAgentConfigParms::ParmTableSize; ++i) {
        const auto& row = ZEVAgentConfigParms::ParmTable[i];
        if (row.getNumber) {
            EXPECT_EQ(agentNumbers.at(row.keys[0]), (agent->*row.getNumber)()) << row.keys[0];
        } else {
            EXPECT_EQ(agentTexts.at(row.keys[0]), (agent->*row.getText)()) << row.keys[0];
        }
    }
    // Together with at() succeeding for every row, equal sizes show the maps hold exactly the
    // table's keys.
    EXPECT_EQ(agentNumbers.size() + agentTexts.size(), ZEVAgentConfigParms::ParmTableSize);

    const std::map<std::string, int> serverNumbers = {
        {"@JVMProfilerSampleInterval", 60}, {"@JVMProfilerCPUSampleInterval", 5},
        {"@JVMProfilerCollectStopAfter", 300}, {"@LogScanInterval", 60}, {"@RetainLogFileEvents", 5},
        {"@DefaultGCDiscard", 1}, {"@DefaultGCMaxRecords", 200}, {"@StatisticInterval", 60},
        {"@MinimumSamplingInterval", 10}, {"@CollectWorkloadMaxDepth", 0}, {"@InflightThreshold", 5},
        {"@WorkloadCapturePercent", 100}, {"@HeapCapturePercent", 100}, {"@LockAnalysisLevel", 0},
        {"@CollectLockAnalysisMinCost", 0}, {"@CollectWorkloadMeasureAllCalls", 0},
        {"@ExceptionWorkloadMax", 10}, {"@ExceptionWorkloadMinRespTime", 100}, {"@GCCollect", 0},
        {"@GCPollFrequency", 60}, {"@RetainHistory", 3600}};
    const std::map<std::string, std::string> serverTexts = {
        {"@Name", "All Application Servers default"}, {"@Exclude", "No"}, {"@SubnodeAliasName", ""},
        {"@JVMProfilerCollect", ""}, {"@JVMProfilerCollectClasses", ""}, {"@JVMProfilerIgnoreMethods", ""},
        {"@CollectWorkloadClassType", ""}, {"@CollectWorkloadClassName", ""}, {"@CollectHeapClasses", ""},
        {"@CollectHeapLevel", ""}, {"@ExceptionWorkloadName", ""}, {"@CollectHistorical", "ALL"}};
    ZEVAppServerConfigParms* defaults = store->getAppServerConfigParms(nullptr);
    for (std::size_t i = 0; i < ZEVAppServerConfigParms::ParmTableSize; ++i) {
        const auto& row = ZEVAppServerConfigParms::ParmTable[i];
        if (row.getNumber) {
            EXPECT_EQ(serverNumbers.at(row.keys[0]), (defaults->*row.getNumber)()) << row.keys[0];
        } else if (row.getText) {
            EXPECT_EQ(serverTexts.at(row.keys[0]), (defaults->*row.getText)()) << row.keys[0];
        }
    }
    EXPECT_EQ(serverNumbers.size() + serverTexts.size() + 1, ZEVAppServerConfigParms::ParmTableSize);
    EXPECT_EQ(0x7Fu, defaults->getHistoricalCollection());
    EXPECT_TRUE(defaults->getTakeActionAuthUsers()->isEmpty());
    EXPECT_EQ(0, store->isAuthorized("admin", nullptr));
    EXPECT_TRUE(setNames(*store).empty());
}

TEST_F(StoreTest, TheTraceDirectoryIsEmptyWithoutTheEnvironmentOrWhenTheFileEmptiesIt) {
    {
        // Unsetting the variable and reading no file at all leaves the trace directory as the
        // empty string.
        ScopedEnv logPath("VUAXO_LOG_PATH", nullptr);
        ZEVConfigParms store;
        store.readFromFile(nullptr);
        EXPECT_STREQ("", store.getAgentConfigParms()->getAppTraceDirectory());
    }
    ScopedEnv logPath("VUAXO_LOG_PATH", "/var/log/zev");
    // An explicitly empty attribute wins over the environment's default.
    auto store = readXml("<r AppTraceDirectory=\"\"/>");
    EXPECT_STREQ("", store->getAgentConfigParms()->getAppTraceDirectory());
}

// Every key of the file, written in lower case on the root, is known.
TEST_F(StoreTest, EveryKeyIsFoundWithoutRegardToCase) {
    // 90 key spellings in all. Only those starting with '@' are attributes; the rest are skipped.
    EXPECT_EQ(90u, ZEVConfigParms::keyCount());
    std::string xml = "<r";
    for (std::size_t i = 0; i < ZEVConfigParms::keyCount(); ++i) {
        std::string key = ZEVConfigParms::keyName(i);
        if (key[0] != '@') continue;
        std::string lower = key.substr(1);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Each attribute is written in lower case with the value "7", which checks the case-blind
        // lookup and gives every numeric key a valid number.
        xml += " " + lower + "=\"7\"";
    }
    // The upper-case element and attribute names must also be found. AGENTID inside the element
    // comes after the root's agentid="7", so it wins and the id reads "inner".
    xml += "><MONITORAPPSERVER NAME=\"s1\" AGENTID=\"inner\"/></r>";
    unsigned rc = 1;
    auto store = readXml(xml, &rc);
    EXPECT_EQ(0u, rc);
    // "7" is no historical-collection text (98, once per spelling) and none of the words of the
    // switches and levels (142, naming each as written); every number is taken.
    std::vector<std::string> refused;
    // ZEV0098E messages are counted apart; every other message must be ZEV0142W naming a refused
    // switch or level.
    int historical = 0;
    for (const LoggedMessage& m : messages()) {
        if (m.identifier == "ZEV0098E") {
            ++historical;
            continue;
        }
        EXPECT_EQ("ZEV0142W", m.identifier) << m.description;
        std::smatch name;
        // The parameter is captured in the lower case it was written in, which the expected list
        // relies on.
        if (std::regex_search(m.description, name, std::regex("parameter ([a-z]+) is not one of")))
            refused.push_back(name[1]);
        else
            ADD_FAILURE() << m.description;
    }
    // Two historical-collection spellings each receive "7", giving two ZEV0098E messages.
    EXPECT_EQ(2, historical);
    // Sorting makes the comparison independent of the order in which keys were applied.
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ((std::vector<std::string>{"collectheaplevel", "collectworkloadmeasureallcalls", "defaultcollectheaplevel",
                                        "defaultcollectworkloadmeasureallcalls", "defaultexclude", "defaultgccollect",
                                        "defaultgcdiscard", "defaultlockanalysislevel", "exclude", "gccollect",
                                        "lockanalysislevel"}),
              refused);
    EXPECT_STREQ("inner", store->getAgentConfigParms()->getAgentId());
    // Numbers were taken at the root for the agent (7), for the default set, and for the s1 set.
    EXPECT_EQ(7, store->getAgentConfigParms()->getDiscoverInterval());
    EXPECT_EQ(7, store->getAppServerConfigParms(nullptr)->getStatisticInterval());
    EXPECT_EQ(std::vector<std::string>{"s1"}, setNames(*store));
    EXPECT_EQ(7, store->getAppServerConfigParms("s1")->getJVMProfilerSampleInterval());
}

TEST_F(StoreTest, UnknownKeysAndChildElementsAreReportedWithoutTheirAt) {
    unsigned rc = 1;
    // The xmlns declaration is reported like any unknown attribute; the two child elements are
    // reported by name.
    auto store = readXml(
        "<r xmlns=\"urn:zev\" Colour=\"blue\" AgentId=\"a\"><Extra/>"
        "<MonitorAppServer Name=\"s1\" Shade=\"x\"><Nested/></MonitorAppServer></r>",
        &rc);
    EXPECT_EQ(0u, rc);
    std::vector<std::string> described;
    for (const LoggedMessage& m : messages()) {
        EXPECT_EQ("ZEV0032W", m.identifier);
        described.push_back(m.description);
    }
    // Five warnings in the order their names stand in the file: root attributes, the root's child,
    // then the element's attribute and child.
    ASSERT_EQ(5u, described.size());
    const char* names[] = {"xmlns", "Colour", "Extra", "Shade", "Nested"};
    for (int i = 0; i < 5; ++i) {
        // Each name stands between a blank and a semicolon, without the '@' the key table uses.
        EXPECT_NE(std::string::npos, described[i].find(std::string(" ") + names[i] + ";")) << described[i];
        EXPECT_EQ(std::string::npos, described[i].find("@")) << described[i];
    }
    EXPECT_STREQ("a", store->getAgentConfigParms()->getAgentId());
}

// Agent-wide keys apply wherever they stand, the later one winning; root keys reach every
// per-server set, however many fields the root has.
TEST_F(StoreTest, AgentWideKeysInsideElementsWinInFileOrder) {
    auto store = readXml(
        "<r AgentId=\"root\" CollectorSessionPort=\"1000\" DefaultExclude=\"Yes\" DefaultLogScanInterval=\"42\">"
        "<MonitorAppServer Name=\"a\" AgentId=\"first\" JVMProfilingPort=\"2000\"/>"
        "<MonitorAppServer Name=\"b\" AgentId=\"second\" CollectorSessionPort=\"3000\" JVMProfilingPort=\"4000\""
        " DefaultExclude=\"No\"/>"
        "<MonitorAppServer Name=\"c\"/>"
        "</r>");
    // The last AgentId in file order wins, so element b's "second" replaces "first" and the root's
    // "root".
    EXPECT_STREQ("second", store->getAgentConfigParms()->getAgentId());
    // JVMProfilingPort is read as the collector port: in b it follows CollectorSessionPort="3000",
    // so 4000 wins.
    EXPECT_EQ(4000, store->getAgentConfigParms()->getCollectorSessionPort());
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(42, store->getAppServerConfigParms(name)->getLogScanInterval()) << name;
    EXPECT_EQ(1, store->isExcluded("a"));
    EXPECT_EQ(0, store->isExcluded("b"));
    EXPECT_EQ(1, store->isExcluded("c"));
    // An unknown server falls back to the default set, which the root's DefaultExclude="Yes"
    // excludes.
    EXPECT_EQ(1, store->isExcluded("unnamed"));
    // b's DefaultExclude="No" changed only b's set; the default set keeps the root's "Yes".
    EXPECT_STREQ("Yes", store->getAppServerConfigParms(nullptr)->getExclude());
}

TEST_F(StoreTest, ServerLookupsAreExactCaseWithTheDefaultSetOtherwise) {
    TAV6_SetFlags("ZEVCCONF", 0x81);
    TAV6_Capture capture;
    auto store = readXml(
        "<r><MonitorAppServer Name=\"Server1\" StatisticInterval=\"1\"/>"
        "<MonitorAppServer Name=\"Server1\" StatisticInterval=\"2\"/>"
        "<MonitorAppServer StatisticInterval=\"3\"/></r>");
    ZEVAppServerConfigParms* defaults = store->getAppServerConfigParms(nullptr);
    // Of two elements with the same name, the first one's set is returned (1, not 2).
    EXPECT_EQ(1, store->getAppServerConfigParms("Server1")->getStatisticInterval());
    // Names match case for case, so "server1" and "SERVER1" get the default set.
    EXPECT_EQ(defaults, store->getAppServerConfigParms("server1"));
    EXPECT_EQ(defaults, store->getAppServerConfigParms("SERVER1"));
    // An element without a name keeps the default set's name, and that name finds it.
    ZEVAppServerConfigParms* unnamed = store->getAppServerConfigParms("All Application Servers default");
    EXPECT_NE(defaults, unnamed);
    EXPECT_EQ(3, unnamed->getStatisticInterval());
    // The unnamed element's value 3 went into its own set, leaving the default set at 60.
    EXPECT_EQ(60, defaults->getStatisticInterval());
    // The miss message names the server as asked, and is counted once for "server1".
    EXPECT_EQ(1u, capture.count("Configuration parameters not found for application server <server1>; "
                                "using default parameters"));
    TAV6_SetFlags("ZEVCCONF", 0x80);
}

TEST_F(StoreTest, OnlyYesInAnyCaseExcludes) {
    const struct {
        const char* value;
        int excluded;
    } cases[] = {{"Yes", 1}, {"YES", 1}, {"yes", 1}, {"yEs", 1}, {"Y", 0}, {"y", 0},
                 {"No", 0},  {"", 0},    {" Yes", 0}, {"Yes ", 0}, {"True", 0}};
    for (const auto& c : cases) {
        auto store = readXml(std::string("<r><MonitorAppServer Name=\"s\" Exclude=\"") + c.value + "\"/></r>");
        EXPECT_EQ(c.excluded, store->isExcluded("s")) << c.value;
        // An unnamed server stays included, because the file's root does not set DefaultExclude.
        EXPECT_EQ(0, store->isExcluded("other")) << c.value;
    }
}

// The store's Take Action check: the named server's set, or the default set.
TEST_F(StoreTest, TakeActionChecksUseTheServersSetOrTheDefaultSet) {
    // The root list applies to the default set and to s3, which has no list of its own. s1 and s2
    // replace it: admin is refused on s1, and s2's empty list refuses even an empty user.
    auto store = readXml(
        "<r TakeActionAuthUsers=\"admin,oper*\">"
        "<MonitorAppServer Name=\"s1\" TakeActionAuthUsers=\"a,,b\"/>"
        "<MonitorAppServer Name=\"s2\" TakeActionAuthUsers=\"\"/>"
        "<MonitorAppServer Name=\"s3\"/></r>");
    const struct {
        const char* user;
        const char* server;
        int allowed;
    } cases[] = {
        {"ADMIN", nullptr, 1},    {"operator1", nullptr, 1}, {"op", nullptr, 0},
        {"ADMIN", "unknown", 1},  {"op", "unknown", 0},      {"a", "s1", 1},
        {"b", "s1", 0},           {",b", "s1", 1},           {"admin", "s1", 0},
        {"admin", "s2", 0},       {"", "s2", 0},             {"operator1", "s3", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, store->isAuthorized(c.user, c.server))
            << c.user << " on " << (c.server ? c.server : "(null)");
}

// Conversions of the values: each case is one attribute on one element. A value a key cannot
// take sets nothing and is named (the sample interval's own message 125, else 142).
TEST_F(StoreTest, ValuesAreConvertedAsEachKeySays) {
    using Get = int (ZEVAppServerConfigParms::*)() const;
    // The key's default is 60 and its own message is ZEV0125W, unlike the other numeric keys.
    const Get sample = &ZEVAppServerConfigParms::getJVMProfilerSampleInterval;
    // Sample interval: only digits are taken, and "" reads as 0 without a message. Too large is
    // capped at 2147483647, and the other spellings reach the same getter. The statistic interval
    // takes blanks around a signed number but refuses "", inner blanks and overflow.
    const struct {
        const char* attribute;
        Get get;
        int expected;
        const char* message;  // the one message logged, or null
    } cases[] = {
        {"JVMProfilerSampleInterval=\"30s\"", sample, 60, "ZEV0125W"},
        {"JVMProfilerSampleInterval=\"030\"", sample, 30, nullptr},
        {"JVMProfilerSampleInterval=\"\"", sample, 0, nullptr},
        {"JVMProfilerSampleInterval=\" 30\"", sample, 60, "ZEV0125W"},
        {"JVMProfilerSampleInterval=\"+30\"", sample, 60, "ZEV0125W"},
        {"CollectorSessionSampleInterval=\"45\"", sample, 45, nullptr},
        {"DefaultCollectorSessionSampleInterval=\"-5\"", sample, 60, "ZEV0125W"},
        {"JVMProfilerSampleInterval=\"99999999999\"", sample, 2147483647, nullptr},
        {"JVMProfilerCPUSampleInterval=\"30s\"", &ZEVAppServerConfigParms::getJVMProfilerCPUSampleInterval, 5, "ZEV0142W"},
        {"StatisticInterval=\"  12\"", &ZEVAppServerConfigParms::getStatisticInterval, 12, nullptr},
        {"StatisticInterval=\"-12 \"", &ZEVAppServerConfigParms::getStatisticInterval, -12, nullptr},
        {"StatisticInterval=\"abc\"", &ZEVAppServerConfigParms::getStatisticInterval, 60, "ZEV0142W"},
        {"StatisticInterval=\"\"", &ZEVAppServerConfigParms::getStatisticInterval, 60, "ZEV0142W"},
        {"StatisticInterval=\"1 2\"", &ZEVAppServerConfigParms::getStatisticInterval, 60, "ZEV0142W"},
        {"StatisticInterval=\"99999999999\"", &ZEVAppServerConfigParms::getStatisticInterval, 60, "ZEV0142W"},
        {"WorkloadCapturePercent=\"0\"", &ZEVAppServerConfigParms::getWorkloadCapturePercent, 0, nullptr},
        {"HeapCapturePercent=\"101\"", &ZEVAppServerConfigParms::getHeapCapturePercent, 100, "ZEV0142W"},
        {"GCPollFrequency=\"0\"", &ZEVAppServerConfigParms::getGCCollectPollFrequency, 60, "ZEV0142W"},
        {"LockAnalysisLevel=\"high\"", &ZEVAppServerConfigParms::getMonitorAccessCollectionLevel, 2, nullptr},
        {"LockAnalysisLevel=\"ENABLED\"", &ZEVAppServerConfigParms::getMonitorAccessCollectionLevel, 1, nullptr},
        {"LockAnalysisLevel=\"2\"", &ZEVAppServerConfigParms::getMonitorAccessCollectionLevel, 0, "ZEV0142W"},
        {"GCCollect=\"yes\"", &ZEVAppServerConfigParms::getGCCollectAction, 1, nullptr},
        {"GCCollect=\"\"", &ZEVAppServerConfigParms::getGCCollectAction, 0, nullptr},
        {"GCCollect=\"No\"", &ZEVAppServerConfigParms::getGCCollectAction, 0, nullptr},
        {"DefaultGCDiscard=\"no\"", &ZEVAppServerConfigParms::getGCCollectDiscard, 0, nullptr},
        {"CollectWorkloadMeasureAllCalls=\"Yes\"", &ZEVAppServerConfigParms::getCollectWorkloadAllCalls, 0, "ZEV0142W"},
        {"CollectWorkloadMeasureAllCalls=\"y\"", &ZEVAppServerConfigParms::getCollectWorkloadAllCalls, 1, nullptr},
        {"CollectWorkloadMeasureAllCalls=\"n\"", &ZEVAppServerConfigParms::getCollectWorkloadAllCalls, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        clearMessages();
        auto store = readXml(std::string("<r><MonitorAppServer Name=\"s\" ") + c.attribute + "/></r>");
        EXPECT_EQ(c.expected, (store->getAppServerConfigParms("s")->*c.get)());
        std::vector<LoggedMessage> logged = messages();
        // ASSERT rather than EXPECT, so logged[0] is only read when a message is there.
        ASSERT_EQ(c.message ? 1u : 0u, logged.size());
        if (!c.message) continue;
        EXPECT_EQ(c.message, logged[0].identifier);
        if (logged[0].identifier == "ZEV0125W") {
            EXPECT_NE(std::string::npos, logged[0].description.find("JVMProfilerSampleInterval"));
            // ZEV0125W must name the key and the default 60 that stays, between blanks.
            EXPECT_NE(std::string::npos, logged[0].description.find(" 60 "));
        }
    }
}

// A value that is no number, outside its range or none of its words: message 142 names the
// parameter as written, the value, what the parameter takes and the value used instead (for a
// number, the value the set keeps: its default, or what the root gave an element's set; for a
// switch, what its key reads the value as), and the rest of the file is applied.
TEST_F(StoreTest, AValueAKeyCannotTakeIsNamedWithTheValueKept) {
    using Read = std::function<std::string(ZEVConfigParms&)>;
    // These factories turn a getter into a Read returning text, so number and text parameters
    // share one table column.
    auto agentNumber = [](int (ZEVAgentConfigParms::*get)() const) -> Read {
        return [get](ZEVConfigParms& store) { return std::to_string((store.getAgentConfigParms()->*get)()); };
    };
    auto serverNumber = [](int (ZEVAppServerConfigParms::*get)() const) -> Read {
        return [get](ZEVConfigParms& store) { return std::to_string((store.getAppServerConfigParms("s")->*get)()); };
    };
    auto serverText = [](const char* (ZEVAppServerConfigParms::*get)() const) -> Read {
        return [get](ZEVConfigParms& store) { return std::string((store.getAppServerConfigParms("s")->*get)()); };
    };
    using A = ZEVAgentConfigParms;
    using S = ZEVAppServerConfigParms;
    const struct {
        const char* root;     // attributes of the root
        const char* element;  // attributes of server s's element
        Read read;
        std::string value;    // what the store answers
        std::string message;  // "" for none; else a pattern the one message matches
    } cases[] = {
        {"DiscoverInterval=\"abc\"", "", agentNumber(&A::getDiscoverInterval), "15",
         "ZEV0142W The value 'abc' of parameter DiscoverInterval is not a whole number of at least 1; "
         "'15' is used instead \\("},
        {"DiscoverInterval=\"0\"", "", agentNumber(&A::getDiscoverInterval), "15",
         "'0' of parameter DiscoverInterval .*; '15' is used"},
        {"DiscoverInterval=\"99999999999\"", "", agentNumber(&A::getDiscoverInterval), "15",
         "'99999999999' of parameter DiscoverInterval is not a whole number from 1 to 2147483647; '15' is used"},
        {"DiscoverInterval=\"-99999999999\"", "", agentNumber(&A::getDiscoverInterval), "15",
         "'-99999999999' of parameter DiscoverInterval is not a whole number of at least 1; '15' is used"},
        {"DiscoverInterval=\" 7 \"", "", agentNumber(&A::getDiscoverInterval), "7", ""},
        {"TimeBetweenPings=\"-5\"", "", agentNumber(&A::getTimeBetweenPings), "60",
         "'-5' of parameter TimeBetweenPings is not a whole number of at least 0; '60' is used"},
        {"TimeBetweenPings=\"0\"", "", agentNumber(&A::getTimeBetweenPings), "0", ""},
        {"NamingServerPort=\"  9100x\"", "", agentNumber(&A::getNamingServerPort), "900",
         "'  9100x' of parameter NamingServerPort is not a whole number from 1 to 65535; '900' is used"},
        {"RetainProductEvents=\"2.5\"", "", agentNumber(&A::getRetainProductEvents), "5",
         "'2.5' of parameter RetainProductEvents"},
        {"DefaultStatisticInterval=\"sixty\"", "", serverNumber(&S::getStatisticInterval), "60",
         "'sixty' of parameter DefaultStatisticInterval is not a whole number; '60' is used"},
        {"DefaultStatisticInterval=\"99999999999\"", "", serverNumber(&S::getStatisticInterval), "60",
         "'99999999999' of parameter DefaultStatisticInterval is not a whole number of at most 2147483647; "
         "'60' is used"},
        {"DefaultStatisticInterval=\"30\"", "StatisticInterval=\"sixty\"", serverNumber(&S::getStatisticInterval),
         "30", "'sixty' of parameter StatisticInterval .*; '30' is used"},
        {"DefaultExclude=\"Maybe\"", "", serverText(&S::getExclude), "Maybe",
         "'Maybe' of parameter DefaultExclude is not one of Yes, No; 'No' is used"},
        {"DefaultExclude=\"Yes\"", "Exclude=\"Y\"", serverText(&S::getExclude), "Y",
         "'Y' of parameter Exclude is not one of Yes, No; 'No' is used"},
        {"", "Exclude=\"YES\"", serverText(&S::getExclude), "YES", ""},
        {"GCCollect=\"Perhaps\"", "", serverNumber(&S::getGCCollectAction), "0",
         "'Perhaps' of parameter GCCollect is not one of Y\\.\\.\\., N\\.\\.\\., or empty; 'N' is used"},
        {"", "GCCollect=\"Yup\"", serverNumber(&S::getGCCollectAction), "1", ""},
        {"CollectHeapLevel=\"Huge\"", "", serverText(&S::getCollectHeapLevel), "Huge",
         "'Huge' of parameter CollectHeapLevel is not one of NONE, LOW, MEDIUM, HIGH \\(or a leading part of "
         "one\\), or empty; no level is used"},
        {"CollectHeapLevel=\"High\"", "CollectHeapLevel=\"Huge\"", serverText(&S::getCollectHeapLevel), "Huge",
         "'Huge' of parameter CollectHeapLevel .*; no level is used"},
        {"", "CollectHeapLevel=\"med\"", serverText(&S::getCollectHeapLevel), "med", ""},
        {"", "LockAnalysisLevel=\"Off\"", serverNumber(&S::getMonitorAccessCollectionLevel), "0",
         "'Off' of parameter LockAnalysisLevel is not one of Disabled, Enabled, High; 'Disabled' is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " / " + c.element);
        clearMessages();
        unsigned rc = 99;
        // AgentId before and SubnodeAliasName after the bad value show the rest of the file is
        // still applied.
        auto store = readXml(std::string("<r AgentId=\"kept\" ") + c.root + "><MonitorAppServer Name=\"s\" " +
                                 c.element + " SubnodeAliasName=\"alias\"/></r>",
                             &rc);
        EXPECT_EQ(0u, rc);
        EXPECT_EQ(c.value, c.read(*store));
        EXPECT_STREQ("kept", store->getAgentConfigParms()->getAgentId());
        EXPECT_STREQ("alias", store->getAppServerConfigParms("s")->getSubnodeAliasName());
        std::vector<LoggedMessage> logged = messages();
        if (c.message.empty()) {
            EXPECT_TRUE(logged.empty()) << logged.front().identifier << " " << logged.front().description;
            continue;
        }
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ("ZEV0142W", logged[0].identifier);
        // The identifier is put in front of the description so patterns that start with "ZEV0142W"
        // can match.
        EXPECT_TRUE(std::regex_search(logged[0].identifier + " " + logged[0].description, std::regex(c.message)))
            << logged[0].description;
    }
}

// A switch whose key gives every value a reading takes a value outside its words as that
// reading, not as what the root gave the element's set: only "Yes" in any case excludes, only
// "Y" measures all calls, only a leading Y collects or discards, and a heap level that names no
// level asks for none. The lock-analysis level, which such a value leaves as it was, keeps the
// root's. Each such value is named with what is used.
TEST_F(StoreTest, ASwitchValueOutsideItsWordsTakesTheReadingOfItsKeyOverTheRoots) {
    using Read = std::function<std::string(ZEVConfigParms&)>;
    auto number = [](int (ZEVAppServerConfigParms::*get)() const) -> Read {
        return [get](ZEVConfigParms& store) { return std::to_string((store.getAppServerConfigParms("s")->*get)()); };
    };
    // isExcluded is turned into "0" or "1" so it fits the text column.
    const Read excluded = [](ZEVConfigParms& store) { return std::to_string(store.isExcluded("s")); };
    const Read heapLevel = [](ZEVConfigParms& store) {
        return std::string(store.getAppServerConfigParms("s")->getCollectHeapLevel());
    };
    using S = ZEVAppServerConfigParms;
    const struct {
        const char* root;
        const char* element;
        Read read;
        std::string value;
        const char* used;  // what message 142 says is used; null for no message
    } cases[] = {
        {"DefaultExclude=\"Yes\"", "Exclude=\"N\"", excluded, "0", "'No'"},
        {"DefaultExclude=\"Yes\"", "Exclude=\"Y\"", excluded, "0", "'No'"},
        {"DefaultExclude=\"Yes\"", "Exclude=\"\"", excluded, "0", "'No'"},
        {"DefaultExclude=\"Yes\"", "Exclude=\"false\"", excluded, "0", "'No'"},
        {"DefaultExclude=\"Yes\"", "Exclude=\"no\"", excluded, "0", nullptr},
        {"DefaultExclude=\"Yes\"", "", excluded, "1", nullptr},
        {"DefaultExclude=\"N\"", "Exclude=\"YES\"", excluded, "1", "'No'"},
        {"DefaultCollectWorkloadMeasureAllCalls=\"Y\"", "CollectWorkloadMeasureAllCalls=\"Yes\"",
         number(&S::getCollectWorkloadAllCalls), "0", "'N'"},
        {"DefaultCollectWorkloadMeasureAllCalls=\"Y\"", "CollectWorkloadMeasureAllCalls=\"1\"",
         number(&S::getCollectWorkloadAllCalls), "0", "'N'"},
        {"DefaultCollectWorkloadMeasureAllCalls=\"Y\"", "", number(&S::getCollectWorkloadAllCalls), "1", nullptr},
        {"DefaultGCCollect=\"Yes\"", "GCCollect=\"Perhaps\"", number(&S::getGCCollectAction), "0", "'N'"},
        {"DefaultGCCollect=\"Yes\"", "GCCollect=\"1\"", number(&S::getGCCollectAction), "0", "'N'"},
        {"DefaultGCDiscard=\"Yes\"", "DefaultGCDiscard=\"0\"", number(&S::getGCCollectDiscard), "0", "'N'"},
        {"DefaultCollectHeapLevel=\"High\"", "CollectHeapLevel=\"Off\"", heapLevel, "Off", "no level"},
        {"DefaultLockAnalysisLevel=\"Enabled\"", "LockAnalysisLevel=\"Off\"",
         number(&S::getMonitorAccessCollectionLevel), "1", "'Enabled'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " / " + c.element);
        clearMessages();
        unsigned rc = 99;
        auto store = readXml(std::string("<r ") + c.root + "><MonitorAppServer Name=\"s\" " + c.element + "/></r>", &rc);
        EXPECT_EQ(0u, rc);
        EXPECT_EQ(c.value, c.read(*store));
        std::vector<LoggedMessage> logged = messages();
        if (!c.used) {
            EXPECT_TRUE(logged.empty()) << logged.front().description;
            continue;
        }
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ("ZEV0142W", logged[0].identifier);
        // The message must end its reading with "; X is used instead".
        EXPECT_NE(std::string::npos, logged[0].description.find(std::string("; ") + c.used + " is used instead"))
            << logged[0].description;
    }
}

// Message 142 says where the value stands: the root, or which MonitorAppServer element by its
// place and its Name (wherever the Name stands in it), and in which file.
TEST_F(StoreTest, AValueWarningSaysWhichElementOfWhichFileTheValueStandsIn) {
    // Element 1 carries no bad value, so four messages come from the root and elements 2 to 4. The
    // places count every MonitorAppServer element.
    const std::string path = writeFile("where.xml",
                                       "<r DiscoverInterval=\"abc\">"
                                       "<MonitorAppServer Name=\"server1\"/>"
                                       "<MonitorAppServer Exclude=\"N\" Name=\"server2\"/>"
                                       "<MonitorAppServer HeapCapturePercent=\"101\"/>"
                                       "<MonitorAppServer name=\"server4\" TimeBetweenPings=\"-1\"/></r>");
    unsigned rc = 99;
    auto store = readPath(path, &rc);
    EXPECT_EQ(0u, rc);
    // Every message closes with the file, following the element part.
    const std::string file = ", agent parameter file " + path + ")";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DiscoverInterval", "(root element" + file},
        {"Exclude", "(MonitorAppServer element 2 of server2" + file},
        {"HeapCapturePercent", "(MonitorAppServer element 3 without Name" + file},
        {"TimeBetweenPings", "(MonitorAppServer element 4 of server4" + file},
    };
    std::vector<LoggedMessage> logged = messages();
    // Messages come in file order, which the index pairing relies on.
    ASSERT_EQ(expected.size(), logged.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ("ZEV0142W", logged[i].identifier);
        EXPECT_NE(std::string::npos, logged[i].description.find("parameter " + expected[i].first + " "))
            << logged[i].description;
        EXPECT_NE(std::string::npos, logged[i].description.find(" is used instead " + expected[i].second + "."))
            << logged[i].description;
    }
}

// A collector port no collector could reach ends the start: message 143 names the parameter as
// written, the value, and where it stands (the file and the element, as message 142 does; the
// file early in the text, which the log cuts at 256 characters); readFromFile answers 113; 0 is
// the listener's default port.
TEST_F(StoreTest, ACollectorPortNoCollectorCouldReachRefusesTheStart) {
    const struct {
        const char* attribute;
        const char* refused;  // the parameter and value named, or null when taken
        int port;
    } cases[] = {
        {"CollectorSessionPort=\"notaport\"", "'notaport' of parameter CollectorSessionPort", 65535},
        {"CollectorSessionPort=\"99999\"", "'99999' of parameter CollectorSessionPort", 65535},
        {"CollectorSessionPort=\"63734x\"", "'63734x' of parameter CollectorSessionPort", 65535},
        {"JVMProfilingPort=\"-1\"", "'-1' of parameter JVMProfilingPort", 65535},
        {"CollectorSessionPort=\"0\"", nullptr, 0},
        {"CollectorSessionPort=\"65535\"", nullptr, 65535},
        {"JVMProfilingPort=\" 1 \"", nullptr, 1},
    };
    // Each case writes its own file so the path in the message belongs to this case.
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        clearMessages();
        unsigned rc = 99;
        const std::string path =
            writeFile("port" + std::to_string(++file) + ".xml", std::string("<r AgentId=\"a\" ") + c.attribute + "/>");
        auto store = readPath(path, &rc);
        EXPECT_EQ(c.port, store->getAgentConfigParms()->getCollectorSessionPort());
        std::vector<LoggedMessage> logged = messages();
        if (!c.refused) {
            EXPECT_EQ(0u, rc);
            EXPECT_TRUE(logged.empty());
            continue;
        }
        EXPECT_EQ(113u, rc);
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ("ZEV0143E", logged[0].identifier);
        EXPECT_NE(std::string::npos, logged[0].description.find(c.refused)) << logged[0].description;
        EXPECT_NE(std::string::npos, logged[0].description.find("a whole number from 0 to 65535"))
            << logged[0].description;
        // The message must name this file and the root element.
        EXPECT_NE(std::string::npos, logged[0].description.find(" in the agent parameter file " + path + " (root element) "))
            << logged[0].description;
    }
    // Inside a MonitorAppServer element, the agent-wide port still refuses the start, and the
    // message names that element.
    clearMessages();
    unsigned rc = 99;
    const std::string path =
        writeFile("port-in-element.xml", "<r><MonitorAppServer Name=\"server1\" CollectorSessionPort=\"70000\"/></r>");
    auto store = readPath(path, &rc);
    EXPECT_EQ(113u, rc);
    std::vector<LoggedMessage> logged = messages();
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ("ZEV0143E", logged[0].identifier);
    EXPECT_NE(std::string::npos,
              logged[0].description.find(" in the agent parameter file " + path + " (MonitorAppServer element 1 of server1) "))
        << logged[0].description;
}

// An empty collector port, which stored files hold, is read as 0, the listener's default port,
// as "0" is: the agent starts, and message 142 names the port the listener opens, the default
// 65535. It replaces an earlier port.
TEST_F(StoreTest, AnEmptyCollectorPortIsTheDefaultPortWithAWarning) {
    // The second set shows an empty value replacing an earlier 7000. The third shows a value of
    // only blanks reads as empty.
    for (const char* attributes : {"CollectorSessionPort=\"\"", "JVMProfilingPort=\"7000\" CollectorSessionPort=\"\"",
                                   "JVMProfilingPort=\" \""}) {
        SCOPED_TRACE(attributes);
        clearMessages();
        unsigned rc = 99;
        auto store = readXml(std::string("<r AgentId=\"a\" ") + attributes + "/>", &rc);
        EXPECT_EQ(0u, rc);
        EXPECT_EQ(0, store->getAgentConfigParms()->getCollectorSessionPort());
        std::vector<LoggedMessage> logged = messages();
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ("ZEV0142W", logged[0].identifier);
        // ' ?' accepts the empty value and the single blank alike.
        EXPECT_TRUE(std::regex_search(logged[0].description,
                                      std::regex("The value ' ?' of parameter (CollectorSessionPort|JVMProfilingPort) "
                                                 "is not a whole number from 0 to 65535; the default 65535 is used instead \\(")))
            << logged[0].description;
    }
}

// Files the parser rejects: 113, every default kept, still ready. Message 30 names the file
// with the parser's reason, line and column, message 27 names the file; the printout of the
// defaults that will never run is left to the flow trace.
TEST_F(StoreTest, UnparsableFilesGive113WithMessages30And27) {
    // A temporary file with known content stands for another file on disk that the entity cases
    // try to pull in.
    char secretPath[] = "/tmp/zevsecretXXXXXX";
    int fd = mkstemp(secretPath);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(6, write(fd, "stolen", 6));
    close(fd);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"not XML", "AgentId=prod\n"},
        {"truncated", "<r AgentId=\"prod\"><MonitorAppServer Name=\"s1\"/>"},
        {"duplicate attribute", "<r AgentId=\"a\" AgentId=\"b\"/>"},
        {"external entity", std::string("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://") + secretPath +
                                "\">]><r><MonitorAppServer Name=\"&x;\"/></r>"},
        {"external entity in attribute", std::string("<!DOCTYPE r [<!ENTITY x SYSTEM \"") + secretPath +
                                             "\">]><r AgentId=\"&x;\"/>"},
    };
    for (const auto& [label, xml] : cases) {
        SCOPED_TRACE(label);
        clearMessages();
        TAV6_Capture capture;
        // rc starts at 0, so 113 shows the store wrote it.
        unsigned rc = 0;
        // Each case overwrites broken.xml, so every message names the same path.
        const std::string path = writeFile("broken.xml", xml);
        auto store = readPath(path, &rc);
        EXPECT_EQ(113u, rc);
        std::vector<LoggedMessage> logged = messages();
        ASSERT_EQ(2u, logged.size());
        EXPECT_EQ("ZEV0030E", logged[0].identifier);
        EXPECT_NE(std::string::npos, logged[0].description.find(": " + path + ": ")) << logged[0].description;
        EXPECT_TRUE(std::regex_search(logged[0].description, std::regex("\\(line [0-9]+, column [0-9]+\\)")))
            << logged[0].description;
        // The parser function's own name must not appear in message 30.
        EXPECT_EQ(std::string::npos, logged[0].description.find("wubParseMessage"));
        EXPECT_EQ("ZEV0027E", logged[1].identifier);
        EXPECT_NE(std::string::npos, logged[1].description.find("(" + path + ")")) << logged[1].description;
        EXPECT_EQ(std::string::npos, logged[1].description.find("errno="));
        // AgentId stays empty, so neither "prod" nor the temporary file's content was applied.
        EXPECT_STREQ("", store->getAgentConfigParms()->getAgentId());
        EXPECT_TRUE(setNames(*store).empty());
        // With the trace flags off, the defaults printout must not reach the capture.
        EXPECT_EQ(0u, capture.count("ZEVAgent configuration parameters:"));
    }
    unlink(secretPath);

    // With the same flags the lookup test sets, a broken file does print the parameters.
    TAV6_SetFlags("ZEVCCONF", 0x81);
    TAV6_Capture capture;
    readPath(writeFile("broken.xml", "<r>"));
    EXPECT_EQ(1u, capture.count("ZEVAgent configuration parameters:"));
    TAV6_SetFlags("ZEVCCONF", 0x80);
}

// A parameter file that is not a regular file (a folder, a pipe, a device) has no end to read
// to: refused at once with 113 instead of waiting for a writer or filling memory. Message 30
// says why; nothing was parsed, so message 27 does not call it unparsable.
TEST_F(StoreTest, AFileThatIsNotARegularFileGives113) {
    const std::string fifo = folder() + "/fifo.xml";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string sub = folder() + "/zev.xml.d";
    ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
    // A FIFO, a device that never ends and a directory are each refused before any read.
    for (const std::string& path : {fifo, std::string("/dev/zero"), sub}) {
        SCOPED_TRACE(path);
        clearMessages();
        ZEVConfigParms store;
        EXPECT_EQ(113u, store.readFromFile(path.c_str()));
        std::vector<LoggedMessage> logged = messages();
        // Exactly one message: ZEV0030E, with no ZEV0027E.
        ASSERT_EQ(1u, logged.size()) << logged.back().identifier << " " << logged.back().description;
        EXPECT_EQ("ZEV0030E", logged[0].identifier);
        EXPECT_NE(std::string::npos, logged[0].description.find("not a regular file"));
        EXPECT_NE(std::string::npos, logged[0].description.find(path)) << logged[0].description;
        EXPECT_STREQ("", store.getAgentConfigParms()->getAgentId());
    }
    unlink(fifo.c_str());
    rmdir(sub.c_str());
}

// The helper returns one line per thing that went wrong, so a single EXPECT_EQ against "" reports
// every fault at once.
class UnreadableFileTest : public ConfigTest {
protected:
    // What a store that read `path` got wrong, for a file that is there but cannot be read:
    // 113, message 30 naming the file with the system's reason and no message 27 (which calls
    // a file unparsable: this one was never read), every default kept. Empty when all is as it
    // should be.
    std::string refusedAsUnreadable(const std::string& path, const std::string& reason) {
        clearMessages();
        ZEVConfigParms store;
        unsigned rc = store.readFromFile(path.c_str());
        std::string wrong;
        // Each check appends to wrong rather than stopping, so all faults are listed.
        if (rc != 113u) wrong += "answered " + std::to_string(rc) + "; ";
        std::vector<LoggedMessage> logged = messages();
        for (const LoggedMessage& m : logged)
            if (m.identifier != "ZEV0030E") wrong += "also " + m.identifier + " " + m.description + "; ";
        // The message content is only checked when there is exactly one message.
        if (logged.size() != 1u) {
            wrong += std::to_string(logged.size()) + " messages; ";
        } else if (logged[0].description.find(": " + path + ": ") == std::string::npos ||
                   logged[0].description.find(reason) == std::string::npos) {
            wrong += "message 30: " + logged[0].description + "; ";
        }
        // The test files set CollectorSessionPort to 7000, so still reading 65535 shows nothing in
        // the file was applied.
        if (store.getAgentConfigParms()->getCollectorSessionPort() != 65535) wrong += "a value was applied; ";
        return wrong;
    }
};

// A file that is there but cannot be read is the operator's file all the same: refused as one
// that cannot be parsed, never taken as absent. Reading as root, every file opens, so the
// permission case reads as an unprivileged user: a child of this test that gives up root
// (re-run alone, so it holds no other thread's lock); any other user just loses the right to
// read. A loop of links and a file whose reading fails are refused for root too.
TEST_F(UnreadableFileTest, AFileThatIsThereButCannotBeReadGives113) {
    const std::string content = "<r CollectorSessionPort=\"7000\"/>";
    const std::string loop = folder() + "/loop.xml";
    // A link named loop.xml that points at itself, so opening it fails with too many levels of
    // links.
    ASSERT_EQ(0, symlink("loop.xml", loop.c_str()));
    EXPECT_EQ("", refusedAsUnreadable(loop, "Too many levels of symbolic links"));
    // A regular file by its type whose first read fails: this process's memory at address 0.
    EXPECT_EQ("", refusedAsUnreadable("/proc/self/mem", "Input/output error"));

    const std::string secret = writeFile("secret.xml", content);
    // The file is made private before any case; the non-root branch then removes read permission
    // entirely.
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    // A non-root user just loses read permission and checks the refusal in this process.
    if (geteuid() != 0) {
        ASSERT_EQ(0, chmod(secret.c_str(), 0));
        EXPECT_EQ("", refusedAsUnreadable(secret, "Permission denied"));
        return;
    }
    // The threadsafe style re-runs the test in the child, as the comment above the test asks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Order matters: the folder is handed to nobody first, then the groups and gid are dropped
    // while root still may, and setuid comes last. Any failure exits with 2, which fails the
    // expected exit code 0.
    EXPECT_EXIT(
        {
            // The child ends before its TearDown: the folder it made, nobody's for the time of
            // the read, goes with it (the file in it stays root's and unreadable).
            const gid_t nobody = 65534;
            if (chown(folder().c_str(), nobody, nobody) != 0 || setgroups(1, &nobody) != 0 ||
                setgid(nobody) != 0 || setuid(nobody) != 0) {
                std::fprintf(stderr, "could not give up root\n");
                // _Exit skips destructors and TearDown, so the child tidies its folder itself.
                std::_Exit(2);
            }
            std::string wrong = refusedAsUnreadable(secret, "Permission denied");
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
            std::fprintf(stderr, "%s\n", wrong.empty() ? "refused" : wrong.c_str());
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "refused");
}

// A file is parsed with all its bytes, whatever its size against the 512-byte reads.
TEST_F(StoreTest, FilesOf512And513BytesAreReadWhole) {
    // Sizes just below, at and just above one 512-byte read, two whole reads, and many reads with
    // a partial last one.
    for (std::size_t size : {std::size_t{511}, std::size_t{512}, std::size_t{513}, std::size_t{1024},
                             std::size_t{5000}}) {
        SCOPED_TRACE(size);
        const std::string head = "<r AgentId=\"";
        const std::string tail = "Z\"/>";
        // The head is 12 characters and the tail 4: for 513 bytes the id holds 497 x's.
        std::string id(size - head.size() - tail.size(), 'x');
        std::string xml = head + id + tail;
        ASSERT_EQ(size, xml.size());
        unsigned rc = 1;
        auto store = readXml(xml, &rc);
        EXPECT_EQ(0u, rc);
        // The trailing Z sits at the very end of the file, so reading it back shows the last bytes
        // were parsed.
        EXPECT_EQ(id + "Z", store->getAgentConfigParms()->getAgentId());
    }
    ZEV_XML xml;
    // A parse given a null FILE pointer answers 0.
    EXPECT_EQ(0u, xml.parse(static_cast<FILE*>(nullptr)));
}

// The access layer's failures: message 30 naming the parser call, a neutral answer.
TEST_F(StoreTest, AccessLayerFailuresLog30AndAnswerNeutralResults) {
    std::string text = "<r a=\"1\"><c/></r>";
    ZEV_XML xml;
    // Parses from a buffer with an explicit length.
    ASSERT_EQ(0u, xml.parse(&text[0], static_cast<long>(text.size())));
    // Messages are cleared after the parse, so only the five access calls below are counted.
    clearMessages();

    EXPECT_EQ(0, xml.getArrayLength(nullptr, const_cast<char*>("missing")));
    WubCFieldContainer* found = nullptr;
    EXPECT_NE(0u, xml.getElement(nullptr, const_cast<char*>("c"), 1, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(nullptr, xml.getString(nullptr, "@b"));
    EXPECT_EQ(0, xml.getNumeric(nullptr, "missing"));
    WUBFIELDINFO info = WubFieldInfoTemplate;
    std::strcpy(info.name, "kept");
    EXPECT_EQ(0u, xml.getElementInfo(nullptr, 5, &info));
    // A failed getElementInfo leaves the caller's info untouched.
    EXPECT_STREQ("kept", info.name);

    // The calls named by message 30, in the order made above.
    const char* calls[] = {"wubGetArrayLength", "wubGetField", "wubGetString", "wubGetULong", "wubGetFieldInfo"};
    std::vector<LoggedMessage> logged = messages();
    ASSERT_EQ(5u, logged.size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ("ZEV0030E", logged[i].identifier);
        EXPECT_NE(std::string::npos, logged[i].description.find(calls[i])) << logged[i].description;
    }
    // The root counts 2, for its attribute a and its child c, and a found attribute reads normally
    // after the failures.
    EXPECT_EQ(2, xml.getElementCount(nullptr));
    EXPECT_EQ(1, xml.getNumeric(nullptr, "@a"));

    // A failed parse leaves nothing to close.
    ZEV_XML failed;
    std::string bad = "<r>";
    EXPECT_EQ(113u, failed.parse(&bad[0], static_cast<long>(bad.size())));
}

TEST_F(StoreTest, IsNumericTakesDigitsOnly) {
    // Empty text counts as numeric; any sign, blank, point or suffix does not.
    EXPECT_EQ(1, ZEVConfigParms::isNumeric(""));
    EXPECT_EQ(1, ZEVConfigParms::isNumeric("0123"));
    for (const char* text : {" 1", "1 ", "+1", "-1", "1.5", "30s", "x"})
        EXPECT_EQ(0, ZEVConfigParms::isNumeric(text)) << text;
}

}  // namespace
