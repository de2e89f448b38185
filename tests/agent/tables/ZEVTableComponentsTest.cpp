// The names every table traces and recovers under, over a real agent: for each of the 51
// tables, trace selected by its component alone (as ZEV_TRACE selects it) shows its "Table
// entered" line under that component and TakeSample's name; a fault inside its TakeSample
// leaves the recovery dump naming the same two; and its binding classes print under theirs.
#include "AppServerTestKit.h"

#include "agent/tables/ZEVAppTraceTables.h"
#include "agent/tables/ZEVEventTables.h"
#include "agent/tables/ZEVGCTables.h"
#include "agent/tables/ZEVHeapTables.h"
#include "agent/tables/ZEVInflightTables.h"
#include "agent/tables/ZEVLockTables.h"
#include "agent/tables/ZEVProfilerTables.h"
#include "agent/tables/ZEVServerTables.h"
#include "agent/tables/ZEVServiceTables.h"
#include "agent/tables/ZEVTableGroup.h"
#include "agent/tables/ZEVWorkloadTables.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs one agent-backed test for every table in the ten table groups, checking where that table's
// trace and recovery output is reported. TakeSample's entry line and the recovery dump must name
// the component of the table's agent unit and TakeSample's name, and PrintSelf must print under
// the binding component. AllTables holds the expected names per table, and a separate test checks
// that it lists exactly the registered tables, each once. The fixture starts the agent and inits
// every table before each case and releases the managers after it. tracedUnder sets trace flags
// for one component, captures one run and restores the default.
struct Names {
    const char* table;
    const char* component;   // of the agent unit: trace and recovery environment
    const char* takeSample;  // TakeSample's trace name and recovery function
    const char* binding;     // of the binding classes; null: the component
};

// Lets gtest print a parameter by its table id alone.
std::ostream& operator<<(std::ostream& out, const Names& names) { return out << names.table; }

// A table whose unit has no component of its own keeps its table id.
const Names AllTables[] = {
    {"ZEVAPPSRV", "ZEVAPPSRV", "zev_zevappsrv_agent :: TakeSample", nullptr},
    {"ZEVCONTNR", "ZEVCONTNR", "zev_zevcontnr_agent :: TakeSample", nullptr},
    {"ZEVEJB", "ZEVEJB", "zev_zevejb_agent :: TakeSample", nullptr},
    {"ZEVEJBMTD", "ZEVEJBMTD", "zev_zevejbmtd_agent :: TakeSample", nullptr},
    {"ZEVDBCONP", "ZEVDBCONP", "zev_zevdbconp_agent :: TakeSample", nullptr},
    {"ZEVAPP", "ZEVAPP", "zev_zevapp_agent :: TakeSample", nullptr},
    {"ZEVSERVLT", "ZEVSERVLT", "zev_zevservlt_agent :: TakeSample", nullptr},
    {"ZEVTRANS", "ZEVTRANS", "zev_zevtrans_agent :: TakeSample", nullptr},
    {"ZEVEBOP", "ZEVEBOP", "zev_zevebop_agent :: TakeSample", nullptr},
    {"ZEVTHREAD", "ZEV08AGT", "zev_zevthread_agent :: TakeSample", nullptr},
    {"ZEVMETHD", "ZEV09AGT", "zev_zevmethd_agent :: TakeSample", nullptr},
    {"ZEVCONTN", "ZEV10AGT", "zev_zevcontn_agent :: TakeSample", nullptr},
    {"ZEVMETHS", "ZEV28AGT", "zev_zevmeths_agent :: TakeSample", nullptr},
    {"ZEVMCCMS", "ZEV53AGT", "TakeSample", nullptr},
    {"ZEVMCMW", "DOV130", "TakeSample", nullptr},
    {"ZEVMCDCM", "DOV130", "TakeSample", nullptr},
    {"ZEVMCDWL", "DOV130", "TakeSample", nullptr},
    {"ZEVHEAP", "DOV130", "zev_zevheap_agent :: TakeSample", nullptr},
    {"ZEVGC", "ZEV12AGT", "zev_zevgc_agent :: TakeSample", nullptr},
    {"ZEVGCAFB", "ZEVGCAFB", "zev_zevgcafb_agent :: TakeSample", nullptr},
    {"ZEVGCCYC", "ZEVGCCYC", "zev_zevgccyc_agent :: TakeSample", nullptr},
    {"ZEVHUSUM", "ZEV46AGT", "zev_zevhusum_agent :: TakeSample", nullptr},
    {"ZEVWHUSE", "ZEV47AGT", "zev_zevwhuse_agent :: TakeSample", nullptr},
    {"ZEVHUDTL", "ZEV48AGT", "zev_zevhudtl_agent :: TakeSample", nullptr},
    {"ZEVOBJRF", "ZEV49AGT", "zev_zevobjrf_agent :: TakeSample", nullptr},
    {"ZEVWHUBM", "ZEVWHUBM", "zev_zevwhubm_agent :: TakeSample", nullptr},
    {"ZEVHUPML", "ZEVHUPML", "zev_zevhupml_agent :: TakeSample", nullptr},
    {"ZEVWLDS2", "ZEVWLDS2", "zev_zevwlds2_agent :: TakeSample", nullptr},
    {"ZEVWLEX2", "ZEVWLEX2", "zev_zevwlex2_agent :: TakeSample", nullptr},
    {"ZEVIFWSM", "ZEV57AGT", "zev_zevifwsm_agent :: TakeSample", nullptr},
    {"ZEVWKLDD", "ZEVWKLDD", "zev_zevwkldd_agent :: TakeSample", nullptr},
    {"ZEVDATAS", "ZEVDATAS", "zev_zevdatas_agent :: TakeSample", nullptr},
    {"ZEVMQSAC", "ZEVMQSAC", "zev_zevmqsac_agent :: TakeSample", nullptr},
    {"ZEVIFWDT", "ZEV56AGT", "zev_zevifwdt_agent :: TakeSample", nullptr},
    {"ZEVTGSUM", "ZEV64AGT", "zev_zevtgsum_agent :: TakeSample", nullptr},
    {"ZEVIFML", "DOV130", "zev_zevifml_agent :: TakeSample", nullptr},
    {"ZEVASERR", "ZEVASERR", "zev_zevaserr_agent :: TakeSample", nullptr},
    {"ZEVPREV", "ZEVPREV", "zev_zevprev_agent :: TakeSample", nullptr},
    {"ZEVAPSST", "ZEVAPSST", "zev_zevapsst_agent :: TakeSample", nullptr},
    {"ZEVAPPTF", "DOV130", "ZEVAPPTF_AGENT_NAME::TakeSample", nullptr},
    {"ZEVAPPTR", "ZEVAPPTR", "zev_zevapptr_agent :: TakeSample", nullptr},
    {"ZEVHTTPS", "ZEVHTTPS", "zev_zevhttps_agent :: TakeSample", nullptr},
    {"ZEVSERVS", "ZEVSERVS", "zev_zevservs_agent :: TakeSample", nullptr},
    {"ZEVCACHE", "ZEV50AGT", "ZEVCACHE_AGENT_NAME :: TakeSample", "DOV130"},
    {"ZEVCACHT", "ZEV51AGT", "ZEVCACHT_AGENT_NAME :: TakeSample", "DOV130"},
    {"ZEVJ2C", "ZEVJ2C", "zev_zevj2c_agent :: TakeSample", nullptr},
    {"ZEVTHRDP", "ZEVTHRDP", "zev_zevthrdp_agent :: TakeSample", nullptr},
    {"ZEVWLMSR", "ZEVWLMSR", "zev_zevwlmsr_agent :: TakeSample", nullptr},
    {"ZEVORBR", "ZEVORBR", "zev_zevorbr_agent :: TakeSample", nullptr},
    {"ZEVORBIN", "ZEVORBIN", "zev_zevorbin_agent :: TakeSample", nullptr},
    {"ZEVWLMCL", "ZEVWLMCL", "zev_zevwlmcl_agent :: TakeSample", nullptr},
};

// Built once on first call; SetUp, TearDown and the list check all walk these ten groups.
const std::vector<const ZEVTableGroup*>& groups() {
    static const std::vector<const ZEVTableGroup*> all = {
        &ZEVServerTables::group(), &ZEVProfilerTables::group(),  &ZEVLockTables::group(),
        &ZEVGCTables::group(),     &ZEVHeapTables::group(),      &ZEVWorkloadTables::group(),
        &ZEVInflightTables::group(), &ZEVEventTables::group(),   &ZEVAppTraceTables::group(),
        &ZEVServiceTables::group()};
    return all;
}

std::string lower(std::string text) {
    // Characters go through unsigned char so std::tolower never gets a negative value.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Lines of one run, with only `component` traced beyond the error lines, as
// ZEV_TRACE="*=0x80,<component>=<flags>" sets them.
template <class Run>
std::vector<TAV6_CapturedLine> tracedUnder(const std::string& component, const char* flags, Run run) {
    // For component ZEV08AGT and flags 0x08 this sets *=0x80,ZEV08AGT=0x08: every component at
    // 0x80, the one under test at the flags given.
    TAV6_Configure(("*=0x80," + component + "=" + flags).c_str());
    std::vector<TAV6_CapturedLine> lines;
    {
        // The capture lives only around the run, and its lines are copied out before it ends.
        TAV6_Capture capture;
        run();
        lines = capture.lines();
    }
    // Puts the trace settings back before returning, so one case's flags never reach the next.
    TAV6_Configure(nullptr);
    return lines;
}

class TableComponents : public AppServerAgent, public ::testing::WithParamInterface<Names> {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        // Starts the agent, then inits every table in every group; a nonzero init stops the case
        // and names the table.
        startAgent("");
        for (const ZEVTableGroup* group : groups())
            for (const ZEVTableEntry* table : *group) ASSERT_EQ(table->init(), 0u) << table->table;
    }
    void TearDown() override {
        // Resets the framework and releases every group's managers before the agent base tears
        // down, the reverse of SetUp.
        FrameworkTest::Reset();
        for (const ZEVTableGroup* group : groups()) group->releaseManagers();
        AppServerAgent::TearDown();
    }
};

TEST_P(TableComponents, TraceAndRecoveryGoUnderTheComponentOfTheTablesUnit) {
    const Names& names = GetParam();
    auto request = FrameworkTest::Open(names.table, RequestDetail());
    ASSERT_TRUE(request);
    const std::string entered = std::string(" Table entered");
    // FaultFilterRead arms a fault for the TakeSample that follows, so one run yields both the
    // entry line at flag 0x08 and the recovery dump.
    const std::vector<TAV6_CapturedLine> lines = tracedUnder(names.component, "0x08", [&] {
        request->FaultFilterRead();
        request->TakeSample();
    });
    // Finds the first line that ends in " Table entered" and has text before it.
    auto enteredLine = std::find_if(lines.begin(), lines.end(), [&](const TAV6_CapturedLine& line) {
        return line.text.size() > entered.size() &&
               line.text.compare(line.text.size() - entered.size(), entered.size(), entered) == 0;
    });
    ASSERT_TRUE(enteredLine != lines.end()) << "no \"Table entered\" line under " << names.component;
    EXPECT_EQ(enteredLine->component, names.component);
    EXPECT_EQ(enteredLine->function, names.takeSample);
    // The fault is displayed with the thread's recovery stack, TakeSample's environment in it.
    const std::string environment = std::string(names.component) + " " + names.takeSample;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const TAV6_CapturedLine& line) {
        return line.function == "ZEVRecoverableThread::diagDump" && line.text == environment;
    })) << "no recovery element \"" << environment << "\"";

    // ZEVCACHE and ZEVCACHT print under DOV130; every other table prints under its own component.
    const std::string binding = names.binding ? names.binding : names.component;
    // For ZEVCACHE this gives zev_zevcache_base::PrintSelf.
    const std::string printSelf = "zev_" + lower(names.table) + "_base::PrintSelf";
    std::set<std::string> printedUnder;
    for (const TAV6_CapturedLine& line : tracedUnder(binding, "0x10", [&] { request->get()->PrintSelf(); }))
        if (line.function == printSelf) printedUnder.insert(line.component);
    // The set must hold the binding alone: at least one PrintSelf line, and none under another
    // component.
    EXPECT_EQ(printedUnder, std::set<std::string>{binding});
}

// Each case is named after its table id.
INSTANTIATE_TEST_SUITE_P(EveryTable, TableComponents, ::testing::ValuesIn(AllTables),
                         [](const ::testing::TestParamInfo<Names>& info) { return std::string(info.param.table); });

// The list above is the whole of the registered tables, each once.
TEST(TableComponentList, NamesEveryTableOnce) {
    std::set<std::string> registered;
    for (const ZEVTableGroup* group : groups())
        for (const ZEVTableEntry* table : *group) EXPECT_TRUE(registered.insert(table->table).second) << table->table;
    std::set<std::string> listed;
    for (const Names& names : AllTables) EXPECT_TRUE(listed.insert(names.table).second) << names.table;
    // Together with the duplicate checks, equal sets mean AllTables names each registered table
    // once and nothing else.
    EXPECT_EQ(listed, registered);
}

}  // namespace
