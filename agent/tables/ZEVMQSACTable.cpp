#include "ZEVMQSACTable.h"

#include "agent/anchors/ZEVMQAccessAnchor.h"
#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVWorkloadTables.h"

#include <string>

ZEV_TRACE_UNIT("ZEVMQSAC");

namespace {
// The collector's names reach the trace line as arguments, never as its format.
void traceObjectType(vuaxo&, const ZEVSample& sample, const ZEVApplicationServerBase*) {
    ZEV_ENTRY_TRACE_ONLY("zev_zevmqsac_agent::sampleCallback", ZEV_PUBLIC);
    const int type = static_cast<int>(sample.getNumericData(808));
    ZEV_TRACE_IF(0x04, "JMS Object type: %.04d[0x%.08x] Manager: %s Name: %s", type,
                 static_cast<unsigned>(type), sample.getStringData(800).data(),
                 sample.getStringData(801).data());
}

constexpr auto zevmqsacIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVMQSAC", 35, 788, 20,
                                  ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0)
        .withSampleHook(&traceObjectType);
constexpr std::array<const char*, 3> zevmqsacFilters{{"PID", "QMGR_NAME", "QUEUE_NAME"}};
// Only the value columns sort; rates, averages and the sums have no row.
constexpr std::array<ZEVAgent::_KeywordTable, 9> zevmqsacKeywords{{{"pid", 4, 0},
                                                                   {"int_time", 21, 0},
                                                                   {"num_get", 802, 0},
                                                                   {"tot_gtime", 805, 0},
                                                                   {"num_put", 803, 0},
                                                                   {"tot_ptime", 806, 0},
                                                                   {"num_browse", 804, 0},
                                                                   {"tot_btime", 807, 0},
                                                                   {"type", 808, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevmqsac, ZEVMQSAC, ZEVMQSAC_COLUMNS, zevmqsacIdentity, zevmqsacFilters,
                          zevmqsacKeywords)

void zevmqsac::tot_time(ZEVTableRowContext& context) {
    context.setInteger(zevworkload::sumOfValues(*context.sample, {805, 806, 807}));
}

void zevmqsac::full_name(ZEVTableRowContext& context) {
    const std::string name = std::string(context.sample->getStringData(800).data()) + "/" +
                             context.sample->getStringData(801).data();
    context.setText(name.c_str());
}

// Process id 0 and empty names match every destination; the anchor matches by the names
// only, so a PID narrows the rows through the framework's filter.
ZEVResourceAnchor* zev_zevmqsac_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVMQAccessAnchor(static_cast<unsigned>(values.integer(2)), values.text(3),
                                 values.text(4));
}
