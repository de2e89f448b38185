#include "ZEVTGSUMTable.h"

#include "agent/anchors/ZEVCTGSummaryAnchor.h"
#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVWorkloadTables.h"

#include <string>

ZEV_TRACE_UNIT("ZEV64AGT");

namespace {
constexpr auto zevtgsumIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVTGSUM", 66, 808, 20,
                                  ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
constexpr std::array<const char*, 4> zevtgsumFilters{{"PID", "CTG_HOST", "CTG_PORT", "CICS_SERVR"}};
// The rates and averages sort by the rate and percent of their keys; "tot_req" and
// "avg_time" name keys no sample holds, so they are accepted and sort nothing.
constexpr std::array<ZEVAgent::_KeywordTable, 17> zevtgsumKeywords{{{"pid", 4, 0},
                                                                    {"int_time", 21, 0},
                                                                    {"tot_time", 1174, 0},
                                                                    {"num_eci", 1176, 0},
                                                                    {"tot_ectime", 1178, 0},
                                                                    {"num_epi", 1180, 0},
                                                                    {"tot_eptime", 1182, 0},
                                                                    {"num_esi", 1184, 0},
                                                                    {"tot_estime", 1186, 0},
                                                                    {"tot_req", 1173, 0},
                                                                    {"avg_time", 1175, 0},
                                                                    {"eci_rate", 1176, 1},
                                                                    {"avg_ectime", 1178, 2},
                                                                    {"epi_rate", 1180, 1},
                                                                    {"avg_eptime", 1182, 2},
                                                                    {"esi_rate", 1184, 1},
                                                                    {"avg_estime", 1186, 2}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevtgsum, ZEVTGSUM, ZEVTGSUM_COLUMNS, zevtgsumIdentity, zevtgsumFilters,
                          zevtgsumKeywords)

void zevtgsum::tot_req(ZEVTableRowContext& context) {
    context.setInteger(zevworkload::sumOfValues(*context.sample, {1176, 1180, 1184}));
}

void zevtgsum::tot_time(ZEVTableRowContext& context) {
    context.setInteger(zevworkload::sumOfValues(*context.sample, {1178, 1182, 1186}));
}

// Both operands are the row's 32-bit columns, divided in 64 bits so no quotient traps.
void zevtgsum::avg_ctg(ZEVTableRowContext& context) {
    const auto& row = context.rowAs<zev_zevtgsum_data_t>();
    const long long requests = row.tot_req;
    context.setInteger(requests > 0 ? static_cast<long long>(row.tot_time) / requests : 0);
}

void zevtgsum::full_name(ZEVTableRowContext& context) {
    const ZEVSample& sample = *context.sample;
    const std::string name = std::string(sample.getStringData(1170).data()) + "," +
                             sample.getStringData(1171).data() + "," +
                             sample.getStringData(1172).data();
    context.setText(name.c_str());
}

// Process id 0 and empty names match every gateway; the anchor does not compare the
// process id, so a PID narrows the rows through the framework's filter.
ZEVResourceAnchor* zev_zevtgsum_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVCTGSummaryAnchor(static_cast<unsigned>(values.integer(2)), values.text(3),
                                   values.text(4), values.text(5));
}
