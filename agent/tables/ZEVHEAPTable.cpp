#include "ZEVHEAPTable.h"

#include "agent/anchors/ZEVHeapAnchor.h"

ZEV_TRACE_UNIT("DOV130");

namespace {
constexpr auto zevheapIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVHEAP", 13,
                                  840, 25, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
constexpr std::array<const char*, 2> zevheapFilters{{"PID", "CLAS_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevheapExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevheap, ZEVHEAP, ZEVHEAP_COLUMNS, zevheapIdentity, zevheapFilters,
                 zevheapExtraKeywords)

// A process id of 0 and an empty class name (no equality on PID or CLAS_NAME) match every one.
ZEVResourceAnchor* zev_zevheap_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVHeapAnchor(static_cast<unsigned>(values.integer(2)), values.text(3));
}
