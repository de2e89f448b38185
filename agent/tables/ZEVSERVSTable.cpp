#include "ZEVSERVSTable.h"

#include "agent/anchors/ZEVServletSessionsAnchor.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVUtilities.h"

#include <climits>
#include <cstdio>

ZEV_TRACE_UNIT("ZEVSERVS");

namespace {
// Under trace flag 0x04 each sample is dumped as it arrives: its keys and values as the
// record encoder writes them, the bytes a peer would receive, never the object's memory.
void dumpSample(vuaxo&, const ZEVSample& sample, const ZEVApplicationServerBase*) {
    ZEV_ENTRY("zev_zevservs_agent::dumpSample", ZEV_PUBLIC);
    if (!ZEV_TRACE_ON(0x04)) return;
    ZEVBuffer record;
    sample.stream(record);
    const int length = record.length() > INT_MAX ? INT_MAX : static_cast<int>(record.length());
    SnapHex(reinterpret_cast<const unsigned char*>(record.data()), length,
            "ServletSessions sample follows: ");
}

constexpr auto zevservsIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVSERVS, version: 0412 on 03/19/04 17:12:26", 72,
                                  908, 20, ZEVTableDescription::SortOnKey}
        .withSampleHook(&dumpSample);
constexpr std::array<const char*, 2> zevservsFilters{{"WAPPL_NAME", "SUMMARY"}};
// lact_time shows its key as text; a sort on it orders by the milliseconds.
constexpr int LastActivationKey = 1275;
constexpr std::array<ZEVAgent::_KeywordTable, 1> zevservsExtraKeywords{
    {{"lact_time", LastActivationKey, 0}}};
constexpr std::array<const char*, 26> zevservsKeywordOrder{{
    "servses_il", "num_screat", "rte_screat", "num_sinval", "rte_sinval", "avg_slifet",
    "avg_actses", "avg_livses", "num_norm",   "rte_norm",   "num_cdisc",  "rte_cdisc",
    "read_time",  "read_size",  "write_time", "write_size", "num_affbrk", "rte_affbrk",
    "tot_sess",   "avg_sess",   "min_sess",   "max_sess",   "lact_time",  "num_nosesr",
    "rte_nosesr", "summary"}};
}  // namespace

ZEV_TABLE_DEFINE_ORDERED(zevservs, ZEVSERVS, ZEVSERVS_COLUMNS, zevservsIdentity, zevservsFilters,
                         zevservsExtraKeywords, zevservsKeywordOrder)

// An empty web-application name and a summary of -1 (no SUMMARY predicate) match every
// application's sessions.
ZEVResourceAnchor* zev_zevservs_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVServletSessionsAnchor(values.text(2), static_cast<int>(values.integer(3)));
}

// Whole seconds in 64 bits, so no value overflows; hours take as many digits as they need
// and the column keeps the first 16 characters.
std::string zevservs::lastActivationText(long long milliseconds) {
    const long long seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.000", seconds / 3600,
                  seconds % 3600 / 60, seconds % 60);
    return text;
}

void zevservs::lact_time(ZEVTableRowContext& context) {
    context.setText(lastActivationText(context.sample->getNumericData(LastActivationKey)).c_str());
}
