#include "ZEVHUPMLTable.h"

#include "agent/anchors/ZEVClassHeapUsageDetailResourceAnchor.h"
#include "agent/anchors/ZEVClassHeapUsageSummaryResourceAnchor.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVReturnCode.h"

ZEV_TRACE_UNIT("ZEVHUPML");

namespace {
constexpr int SummaryType = 56;
constexpr int DetailType = 58;
// The heap collection level at which the collector reports allocation sites.
constexpr int SiteLevel = 4;

using Pass = ZEVTablePassOf<zev_zevhupml_agent, ZEVSample>;

// The live objects grew over the analysis (key 1192 above key 1193).
bool grows(const ZEVSample& sample) { return sample.getNumericData(1192) > sample.getNumericData(1193); }

unsigned detailCallback(ZEVSampleCallbackParms* parms, const void* item,
                        const ZEVApplicationServerBase* server) {
    const ZEVSample* sample = static_cast<const ZEVSample*>(item);
    if (static_cast<int>(sample->getSampleType()) != DetailType) return 0;
    if (grows(*sample) && sample->getNumericData(1196) > 0) Pass::of(parms).add(sample, server);
    return 0;
}

unsigned summaryCallback(ZEVSampleCallbackParms* parms, const void* item,
                         const ZEVApplicationServerBase* server) {
    const ZEVSample* sample = static_cast<const ZEVSample*>(item);
    const int type = static_cast<int>(sample->getSampleType());
    if (type == DetailType) return detailCallback(parms, item, server);
    if (type != SummaryType || !grows(*sample)) return 0;
    Pass pass = Pass::of(parms);
    std::vector<std::unique_ptr<ZEVSample>>* summaries = pass.agent().summaries;
    if (ZEVTableColumn::low32(sample->getNumericData(674)) == SiteLevel && summaries) {
        std::unique_ptr<ZEVSample> clone(static_cast<ZEVSample*>(sample->clone()));
        // No room to keep the summary (an allocation answered null): its details cannot be
        // read, and the request is told it lost their rows.
        if (!clone) {
            pass->request().RowsLost(vuaxo::RowsNotTaken);
            return 0;
        }
        summaries->push_back(std::move(clone));
        return 0;
    }
    pass.add(sample, server);
    return 0;
}

// The agent points at the pass's summaries only while the pass runs.
class HeldSummaries {
public:
    HeldSummaries(zev_zevhupml_agent& agent, std::vector<std::unique_ptr<ZEVSample>>& summaries)
        : agent_(agent) {
        agent_.summaries = &summaries;
    }
    ~HeldSummaries() { agent_.summaries = nullptr; }
    HeldSummaries(const HeldSummaries&) = delete;
    HeldSummaries& operator=(const HeldSummaries&) = delete;

private:
    zev_zevhupml_agent& agent_;
};

// The growing summaries, then the growing details of each level-4 summary, read on the
// pass's subnode (for a history request its ORIGINNODE value), stored samples only.
void zevhupmlPass(Pass& pass) {
    zev_zevhupml_agent& agent = pass.agent();
    agent.detailRows = 0;
    std::vector<std::unique_ptr<ZEVSample>> summaries;
    HeldSummaries held(agent, summaries);
    const ZEVTableFilterValues& values = pass->filters();
    const ZEVClassHeapUsageSummaryResourceAnchor query(values.text(2),
                                                       static_cast<unsigned>(values.integer(3)));
    const unsigned rc = pass->getSamples(&summaryCallback, query, pass->sampleKind(), pass->newSample());
    // Reported as missing class heap detail, which is what the table shows.
    if (rc != 0) {
        pass->errorGettingSamples(rc, DetailType);
        return;
    }
    for (const std::unique_ptr<ZEVSample>& summary : summaries) {
        const RWCString className = summary->getStringData(10);
        const ZEVClassHeapUsageDetailResourceAnchor details(
            className.data(), static_cast<unsigned>(summary->getNumericData(4)), 0, nullptr, nullptr,
            nullptr, nullptr, 0);
        const unsigned detailRc =
            pass->getSamples(&detailCallback, details, pass->sampleKind(), pass->newSample());
        // Operators get the reason for missing rows; the other summaries' rows still come.
        if (detailRc != 0)
            ZEVAgent::errorGettingSamples(pass->request(), ZEVReturnCode(detailRc), pass->subnode(),
                                          static_cast<ZEVSample::_SampleType>(DetailType));
    }
}

// Stored samples only: an on-demand sample would start a heap collection per request.
constexpr auto zevhupmlIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVHUPML, version: 0001 on 01/01/04 00:00:00",
                                  SummaryType, 1356, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysOne)
        .withAbsentInteger(0)
        .withDumpName("zevhudtl");
constexpr std::array<const char*, 2> zevhupmlFilters{{"CLAS_NAME", "PID"}};
// grow_time sorts by the raw milliseconds of key 1194; work_type and line_num give every
// summary the same sort value.
constexpr std::array<ZEVAgent::_KeywordTable, 8> zevhupmlKeywords{{{"pid", 4, 0},
                                                                  {"work_type", 700, 0},
                                                                  {"num_lv_obj", 1190, 0},
                                                                  {"line_num", 1009, 0},
                                                                  {"grow_rate", 1196, 0},
                                                                  {"grow_time", 1194, 0},
                                                                  {"grow_pct", 1197, 0},
                                                                  {"tot_heap", 1008, 0}}};
// Rows from the columns' sources, for both sample kinds.
constexpr ZEVTableOwnSource<zev_zevhupml_agent, ZEVSample> zevhupmlSource{
    ZEVTableRowSource::SubnodesOrHistory, ZEVTableRowSource::ParmaWhole, &zevhupmlPass, nullptr};
}  // namespace

namespace zevhupml {
// Detail rows are numbered within the pass as they are built, before the framework's
// filter; summary rows show 0.
void sourceNumber(ZEVTableRowContext& context) {
    if (static_cast<int>(context.sample->getSampleType()) != DetailType) {
        context.setInteger(0);
        return;
    }
    context.setInteger(++context.agent<zev_zevhupml_agent>().detailRows);
}
}  // namespace zevhupml

ZEV_TABLE_DEFINE_PASS_KEYWORDS(zevhupml, ZEVHUPML, ZEVHUPML_COLUMNS, zevhupmlIdentity,
                               zevhupmlFilters, zevhupmlKeywords, zevhupmlSource)
