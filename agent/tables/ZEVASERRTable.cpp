/*
 * Defines the ZEVASERR table, whose rows hold records from a server's log file. setRow builds one
 * row from a log event and the server whose log holds it. zevaserrPass answers a pull by handing
 * each retained record of the pass's subnode to Pass::addEach. zevaserrSource gives both the pass
 * and setRow to the pushed-table definition, so pushed and pulled rows share one row builder.
 */
#include "ZEVASERRTable.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVUtilities.h"

ZEV_TRACE_UNIT("ZEVASERR");

void setRow(zev_zevaserr_data_t* row, const ZEVLogEventSample* event,
            const ZEVApplicationServerBase* server) {
    ZEV_ENTRY("zev_zevaserr_agent::setRow", ZEV_PUBLIC);
    ZEVAgent* agent = ZEVAgent::getAgent();
    // A null server leaves originnode and server_nam empty rather than failing the row.
    zevrow::putText(row->originnode, server ? server->getSubnodeName() : "");
    zevrow::putText(row->server_nam, server ? server->getResourceName() : "");
    // node_name is the agent's current system name, or empty when there is no agent.
    zevrow::putText(row->node_name, agent ? agent->getCurrentSystemName().data() : "");
    // Each copy gets its column's size, so the event texts are cut to the column width.
    event->copyTimeStamp(row->sdate_time, sizeof row->sdate_time);
    event->copyThreadId(row->threadid, sizeof row->threadid);
    event->copyComponent(row->component, sizeof row->component);
    event->copyMessage(row->err_msg, sizeof row->err_msg);
    event->copyMsgId(row->msg_id, sizeof row->msg_id);
    row->severity = event->getSeverity();
    // At trace level 0x01 the whole row is dumped in hex, padding included.
    if (ZEV_TRACE_ON(0x01))
        SnapHex(reinterpret_cast<const unsigned char*>(row), static_cast<int>(sizeof *row), "Row follows:");
}

namespace {
using Pass = ZEVTablePassOf<zev_zevaserr_agent, ZEVLogEventSample>;

// The retained records of the pass's subnode; the request's filter values do not narrow
// them (each row still meets the framework's filter).
void zevaserrPass(Pass& pass) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    // With no agent the pass ends with no rows and reports no error.
    if (!agent) return;
    unsigned rc = agent->getLogFileSamples(&Pass::addEach, &pass.untyped(), pass->subnode());
    // A nonzero return from getLogFileSamples goes to errorGettingSamples.
    if (rc != 0) pass->errorGettingSamples(rc);
}

// 972 is where the last column, pad_2 (2 bytes at 970), ends.
constexpr ZEVTableDescription::Identity zevaserrIdentity{
    "@(#) AXO: ZEV.ZEVASERR, version: 0398 on 01/22/04 10:14:37", 15, 972, 25,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 0> zevaserrFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevaserrExtraKeywords{};
// EverySubnode: each subnode of the request reads its own log, through pass->subnode().
constexpr ZEVTableOwnSource<zev_zevaserr_agent, ZEVLogEventSample> zevaserrSource{
    ZEVTableRowSource::EverySubnode, ZEVTableRowSource::ParmaNotTaken, &zevaserrPass, &setRow};
}  // namespace

// The PUSHED definition pairs with the ZEV_TABLE_PUSHED(ZEVLogEventSample) argument in the
// header's class declaration.
ZEV_TABLE_DEFINE_PUSHED(zevaserr, ZEVASERR, ZEVASERR_COLUMNS, zevaserrIdentity, zevaserrFilters,
                        zevaserrExtraKeywords, zevaserrSource)
