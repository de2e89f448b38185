#include "ZEVOBJRFTable.h"

#include "agent/anchors/ZEVHeapObjectReferenceResourceAnchor.h"
#include "agent/config/ZEVAgentConfigParms.h"

ZEV_TRACE_UNIT("ZEV49AGT");

namespace {
// PARMA's NEW_SAMP decides (0 without PARMA): a request may search the references on demand.
constexpr auto zevobjrfIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVOBJRF, version: 0341 on 10/08/03 14:25:34", 61,
                                  1992, 20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
constexpr std::array<const char*, 16> zevobjrfFilters{
    {"OCLAS_NAME", "PID", "OWORK_TYPE", "OWORK_NM1", "OWORK_NM2", "OALOC_CLAS", "OALOC_METH",
     "RWORK_TYPE", "REF_TYPE", "RCLAS_NAME", "RWORK_NM1", "RWORK_NM2", "RALOC_CLAS", "RALOC_METH",
     "LINE_NUM", "RLINE_NUM"}};
constexpr std::array<ZEVAgent::_KeywordTable, 7> zevobjrfKeywords{{{"pid", 4, 0},
                                                                  {"owork_type", 700, 0},
                                                                  {"num_obj", 1003, 0},
                                                                  {"ref_type", 1011, 0},
                                                                  {"rwork_type", 1012, 0},
                                                                  {"line_num", 1009, 0},
                                                                  {"rline_num", 1017, 0}}};

// The agent-wide setting as it stands now, so a change reaches the next request; the
// parameter file's default without a configuration.
constexpr int DefaultMaxReferenceSearchTime = 5;
int maxReferenceSearchTime() {
    ZEVAgent* agent = ZEVAgent::getAgent();
    const ZEVAgentConfigParms* parms = agent ? agent->getConfigParms() : nullptr;
    return parms ? parms->getMaxReferenceSearchTime() : DefaultMaxReferenceSearchTime;
}
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevobjrf, ZEVOBJRF, ZEVOBJRF_COLUMNS, zevobjrfIdentity, zevobjrfFilters,
                          zevobjrfKeywords)

// Empty texts and numbers 0 match any; the texts are the whole filter values. The search
// time takes no part in matching: the anchor hands it to an on-demand search.
ZEVResourceAnchor* zev_zevobjrf_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    auto number = [&values](int i) { return static_cast<int>(values.integer(i)); };
    return new ZEVHeapObjectReferenceResourceAnchor(
        values.text(2), static_cast<unsigned>(values.integer(3)), number(4), values.text(5),
        values.text(6), values.text(7), values.text(8), number(10), number(16), values.text(11),
        number(9), values.text(12), values.text(13), values.text(14), values.text(15), number(17),
        maxReferenceSearchTime());
}
