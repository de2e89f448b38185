/*
 * Defines the pushed ZEVPREV table over the product-event samples. For each request, zevprevPass
 * gathers the events through Pass::addEach, and setRow turns each event into a row.
 */
#include "ZEVPREVTable.h"

ZEV_TRACE_UNIT("ZEVPREV");

void setRow(zev_zevprev_data_t* row, const ZEVProductEventSample* event,
            const ZEVApplicationServerBase*) {
    ZEV_ENTRY("zev_zevprev_agent::setRow", ZEV_PUBLIC);
    ZEVAgent* agent = ZEVAgent::getAgent();
    // Without an agent both names stay empty; every copy below is bounded by its column's size.
    zevrow::putText(row->originnode, agent ? agent->getNodeName() : "");
    zevrow::putText(row->node_name, agent ? agent->getCurrentSystemName().data() : "");
    event->copyTimeStamp(row->sdate_time, sizeof row->sdate_time);
    event->copyFile(row->file, sizeof row->file);
    event->copyFunction(row->function, sizeof row->function);
    event->copyMsgId(row->msg_id, sizeof row->msg_id);
    event->copyMsgDesc(row->msg_desc, sizeof row->msg_desc);
    row->line = event->getLine();
    row->severity = event->getSeverity();
}

namespace {
using Pass = ZEVTablePassOf<zev_zevprev_agent, ZEVProductEventSample>;

// Serves both as the table's sample type and as the type named when fetching the events fails.
constexpr int ProductEventType = 16;

// The data collectors' waiting messages become product events first (each pushed as it is
// filed), then the retained events make the rows; the ORIGINNODE value does not narrow them.
void zevprevPass(Pass& pass) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    // Without an agent no waiting messages are fetched, yet the static fetch below still runs.
    if (agent) agent->getWorkloadAnalysisMessages();
    const char* originnode = pass->filters().text(0);
    unsigned rc = ZEVAgent::getProductEventSamples(&Pass::addEach, &pass.untyped(), originnode);
    // A nonzero rc is reported against this request as an error getting type-16 samples, with the
    // ORIGINNODE value.
    if (rc != 0)
        ZEVAgent::errorGettingSamples(pass->request(), rc, originnode,
                                      static_cast<ZEVSample::_SampleType>(ProductEventType));
}

constexpr ZEVTableDescription::Identity zevprevIdentity{
    "@(#) AXO: ZEV.ZEVPREV, version: 0372 on 12/09/03 16:40:12", ProductEventType, 584, 25,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 0> zevprevFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevprevExtraKeywords{};
// Rows are built once per request, PARMA is not taken, and setRow fills each row that zevprevPass
// adds.
constexpr ZEVTableOwnSource<zev_zevprev_agent, ZEVProductEventSample> zevprevSource{
    ZEVTableRowSource::OncePerRequest, ZEVTableRowSource::ParmaNotTaken, &zevprevPass, &setRow};
}  // namespace

ZEV_TABLE_DEFINE_PUSHED(zevprev, ZEVPREV, ZEVPREV_COLUMNS, zevprevIdentity, zevprevFilters,
                        zevprevExtraKeywords, zevprevSource)
