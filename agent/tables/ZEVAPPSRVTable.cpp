/*
 * Defines the ZEVAPPSRV table: one row per application server the query anchor matches, with
 * columns taken from the server object, the PMI collector and nested queries over
 * workload-analysis samples. Each nested column resets counters in the table's request object,
 * runs a query whose callback fills them, and writes one of them. sess_creat, sess_utrak and s4
 * only read what an earlier nested column left there.
 */
#include "ZEVAPPSRVTable.h"

#include "agent/anchors/YLTAppSrvOverviewAnchor.h"
#include "agent/anchors/ZEVHTTPAnchor.h"
#include "agent/anchors/ZEVInflightSummaryAnchor.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/records/ZEVSample.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"

#include <string>

ZEV_TRACE_UNIT("ZEVAPPSRV");

namespace {
// Identity record of the table; SortOnKey makes its rows sort on their key.
constexpr ZEVTableDescription::Identity zevappsrvIdentity{
    "@(#) AXO: ZEV.ZEVAPPSRV, version: 0417 on 04/19/04 10:39:08", 1, 1020, 20,
    ZEVTableDescription::SortOnKey};
// No filters and no extra keywords; both arrays are empty.
constexpr std::array<const char*, 0> zevappsrvFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevappsrvExtraKeywords{};
// The instrumentation levels lead, the web-container pool follows the request rates.
constexpr std::array<const char*, 54> zevappsrvKeywordOrder{{
    "sessm_il",   "otp_il",     "jvm_il",     "wc_thrd_il", "to_thrd_il", "pid",
    "mem_free",   "mem_total",  "mem_size",   "num_screat", "num_sinval", "num_sfinal",
    "avg_seslif", "sess_i_2_f", "avg_actses", "avg_livses", "rte_screat", "rte_sinval",
    "rte_sfinal", "num_create", "num_destry", "max_size",   "num_actthr", "num_totthr",
    "pct_timmax", "rte_create", "rte_destry", "status",     "num_cntr",   "rte_instnt",
    "rte_trans",  "rte_commit", "rte_rb",     "num_ccreat", "num_cdestr", "num_alloc",
    "rte_error",  "rte_req",    "num_wc_crt", "num_wc_dst", "max_wc_siz", "num_wc_ath",
    "num_wc_tth", "pct_wc_tmm", "rte_wc_crt", "rte_wc_dst", "as_cpu",     "num_to_crt",
    "num_to_dst", "num_to_ath", "num_to_tth", "pct_to_tmm", "rte_to_crt", "rte_to_dst"}};

// Keys of the workload-analysis samples the nested queries read.
const int HttpSessionsKey = 773;
// Key 778 may carry -1 for no value; its sum is kept apart from 773's and shown by s4.
const int HttpSessionsSecondKey = 778;
// Keys of the overview sample that the session-count callback copies into the request object.
const int OverviewCreatedKey = 839;
const int OverviewTrackedKey = 840;
const int OverviewSessionsKey = 841;
// Sample types the nested-query callbacks accept; any other sample is skipped.
const int HttpSessionType = 33;
const int OverviewType = 39;
const int InflightSummaryType = 64;

// The request object of a nested query's callback, when the sample is of the wanted type.
zev_zevappsrv_agent* nestedAgent(ZEVAgent::_sampleCallbackParms* parms, const void* item,
                                 int sampleType) {
    // Null parameters, a null request object, a null item or a sample of another type each give
    // null. The callback then returns without touching the counters.
    const ZEVSample* sample = static_cast<const ZEVSample*>(item);
    if (!parms || !parms->tableAgent || !sample ||
        static_cast<int>(sample->getSampleType()) != sampleType)
        return nullptr;
    return static_cast<zev_zevappsrv_agent*>(parms->tableAgent);
}

// The request object of the row being built, where the nested columns keep their counters between
// the query and the column that reads them.
zev_zevappsrv_agent& agentOf(ZEVTableRowContext& context) {
    return context.agent<zev_zevappsrv_agent>();
}
}  // namespace

ZEV_TABLE_DEFINE_ORDERED(zevappsrv, ZEVAPPSRV, ZEVAPPSRV_COLUMNS, zevappsrvIdentity,
                         zevappsrvFilters, zevappsrvExtraKeywords, zevappsrvKeywordOrder)

// An empty name (no SERVER_NAM predicate) matches every server.
ZEVResourceAnchor* zev_zevappsrv_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVAppServerAnchor(values.text(1));
}

unsigned zev_zevappsrv_agent::sampleCallbackToGetSessionAttrInfo(
    ZEVAgent::_sampleCallbackParms* parms, const void* item, const ZEVApplicationServerBase*) {
    zev_zevappsrv_agent* agent = nestedAgent(parms, item, HttpSessionType);
    if (!agent) return 0;
    const ZEVSample* sample = static_cast<const ZEVSample*>(item);
    // Each HTTP sample the query yields adds its key 773 through low32, so the column reads the
    // sum over them.
    agent->httpSessionTotal += ZEVTableColumn::low32(sample->getNumericData(HttpSessionsKey));
    const long long second = sample->getNumericData(HttpSessionsSecondKey);
    // -1 is "no value" here, not a count to subtract.
    if (second != -1) agent->httpSessionSecondTotal += ZEVTableColumn::low32(second);
    return 0;
}

unsigned zev_zevappsrv_agent::sampleCallbackToGetSessionCount(ZEVAgent::_sampleCallbackParms* parms,
                                                              const void* item,
                                                              const ZEVApplicationServerBase*) {
    zev_zevappsrv_agent* agent = nestedAgent(parms, item, OverviewType);
    if (!agent) return 0;
    const ZEVSample* sample = static_cast<const ZEVSample*>(item);
    // Assigned, not summed: with several overview samples, the last one visited sets all three
    // values.
    agent->overviewSessions = ZEVTableColumn::low32(sample->getNumericData(OverviewSessionsKey));
    agent->overviewSessionsCreated = ZEVTableColumn::low32(sample->getNumericData(OverviewCreatedKey));
    agent->overviewSessionsTracked = ZEVTableColumn::low32(sample->getNumericData(OverviewTrackedKey));
    return 0;
}

unsigned zev_zevappsrv_agent::sampleCallbackToGetInflightCount(ZEVAgent::_sampleCallbackParms* parms,
                                                               const void* item,
                                                               const ZEVApplicationServerBase*) {
    zev_zevappsrv_agent* agent = nestedAgent(parms, item, InflightSummaryType);
    // One per in-flight summary sample. Each running request files its own, so this counts running
    // requests.
    if (agent) ++agent->inflightCount;
    return 0;
}

namespace zevappsrv {

void type(ZEVTableRowContext& context) {
    // 0 without a server object.
    context.setInteger(context.server ? context.server->getServerType() : 0);
}

void stdate_tim(ZEVTableRowContext& context) {
    // -1 without a server object.
    context.setJavaTimeStamp(context.server ? context.server->getStartTime() : -1);
}

long long cpuTenthsOfPercent(long long cpuMilliseconds, long long intervalSeconds, long long processors) {
    // Each guard gives -1: an interval under one second, no CPU time (-1), or no processor count.
    if (intervalSeconds < 1 || cpuMilliseconds == -1 || processors < 1) return -1;
    // Milliseconds over seconds times processors gives tenths of a percent. Example: 3000 ms in 60
    // s on 2 processors gives 3000 / 120 = 25, that is 2.5 percent. Integer division drops the
    // remainder.
    return cpuMilliseconds / (intervalSeconds * processors);
}

// as_cpu is the interval's CPU time in milliseconds and int_time its seconds, both already
// in the row.
void as_cpup(ZEVTableRowContext& context) {
    // The processor count comes from the static ZEVAppServerSample::getNumProcessors, not from the
    // row.
    const zev_zevappsrv_data_t& row = context.rowAs<zev_zevappsrv_data_t>();
    context.setInteger(
        cpuTenthsOfPercent(row.as_cpu, row.int_time, ZEVAppServerSample::getNumProcessors()));
}

void prof_aval(ZEVTableRowContext& context) {
    // 1 only when a server object exists and reports a profiler connection.
    context.setInteger(context.server && context.server->isConnectedWithProfiler() ? 1 : 0);
}

void prof_type(ZEVTableRowContext& context) {
    // Joins the workload, GC, heap and lock-analysis parameter texts in that order; without a
    // server the text is empty.
    std::string letters;
    if (const ZEVApplicationServerBase* server = context.server) {
        for (const char* parms : {server->getWorkloadParms(), server->getGCParms(),
                                  server->getHeapParms(), server->getLockAnalysisParms()})
            letters += parms;
    }
    context.setText(letters.c_str());
}

void was_vers(ZEVTableRowContext& context) {
    // The agent's collector task only when it is a PMI data collector.
    ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
    // No collector or no version gives an empty text, never null.
    const char* version = collector ? collector->getWASVersion() : nullptr;
    context.setText(version ? version : "");
}

void http_sess(ZEVTableRowContext& context) {
    zev_zevappsrv_agent& agent = agentOf(context);
    // -1 marks not found, so all three values stay -1 when the query yields no overview sample.
    agent.overviewSessions = agent.overviewSessionsCreated = agent.overviewSessionsTracked = -1;
    context.nestedQuery(&zev_zevappsrv_agent::sampleCallbackToGetSessionCount,
                        YLTAppSrvOverviewAnchor(0, "", ""));
    context.setInteger(agent.overviewSessions);
}

void http_sessa(ZEVTableRowContext& context) {
    zev_zevappsrv_agent& agent = agentOf(context);
    // Both sums restart at 0 for each row; s4 reads the second one later.
    agent.httpSessionTotal = agent.httpSessionSecondTotal = 0;
    context.nestedQuery(&zev_zevappsrv_agent::sampleCallbackToGetSessionAttrInfo,
                        ZEVHTTPAnchor("", ""));
    context.setInteger(agent.httpSessionTotal);
}

void s1(ZEVTableRowContext& context) {
    zev_zevappsrv_agent& agent = agentOf(context);
    agent.inflightCount = 0;
    // An anchor with type 0 and empty texts; the callback counts every in-flight summary sample
    // the query yields.
    context.nestedQuery(&zev_zevappsrv_agent::sampleCallbackToGetInflightCount,
                        ZEVInflightSummaryAnchor(0, "", "", "", 0, 0));
    context.setInteger(agent.inflightCount);
}

void sess_creat(ZEVTableRowContext& context) {
    // Holds this row's value only when http_sess ran before it for the row; otherwise it reads
    // whatever an earlier call left.
    context.setInteger(agentOf(context).overviewSessionsCreated);
}

void sess_utrak(ZEVTableRowContext& context) {
    // Has the same dependency on http_sess as sess_creat.
    context.setInteger(agentOf(context).overviewSessionsTracked);
}

// Holds this row's value only when http_sessa ran before it for the row.
void s4(ZEVTableRowContext& context) { context.setInteger(agentOf(context).httpSessionSecondTotal); }

void s2(ZEVTableRowContext& context) {
    // 0 without a server object; s3 does the same for the heap capture percent.
    context.setInteger(context.server ? context.server->getSaveSetWorkloadCapturePercent() : 0);
}

void s3(ZEVTableRowContext& context) {
    context.setInteger(context.server ? context.server->getSaveSetHeapCapturePercent() : 0);
}

}  // namespace zevappsrv
