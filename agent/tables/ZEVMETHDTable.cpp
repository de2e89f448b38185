#include "ZEVMETHDTable.h"

#include "agent/anchors/ZEVMethodAnchor.h"

ZEV_TRACE_UNIT("ZEV09AGT");

namespace {
// Always the latest samples, and a fresh one may be taken first: a history request and
// PARMA's NEW_SAMP change neither.
constexpr auto zevmethdIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVMETHD, version: 0138 on 09/19/01 08:53:26", 11,
                                  1136, 25, ZEVTableDescription::SortOnKey}
        .withSamples(ZEVTableDescription::AlwaysCurrent)
        .withNewSample(ZEVTableDescription::AlwaysZero)
        .withAbsentInteger(0);
constexpr std::array<const char*, 4> zevmethdFilters{{"PID", "THREAD_ID", "CLAS_NAME", "METH_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevmethdExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevmethd, ZEVMETHD, ZEVMETHD_COLUMNS, zevmethdIdentity, zevmethdFilters,
                 zevmethdExtraKeywords)

// Process and thread id 0 and empty names match any; no signature is asked for, so a
// method is found whatever its signature. The names are compared whole, not cut to the
// columns' width.
ZEVResourceAnchor* zev_zevmethd_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVMethodAnchor(static_cast<unsigned>(values.integer(2)),
                               static_cast<unsigned>(values.integer(3)), values.text(4),
                               values.text(5), nullptr);
}
