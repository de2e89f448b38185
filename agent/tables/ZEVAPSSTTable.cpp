#include "ZEVAPSSTTable.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVTime.h"

ZEV_TRACE_UNIT("ZEVAPSST");

const char* const zevapsst::AdminServerName = "Admin Server";

bool zevapsst::hasLiveProcess(int status) {
    return status == ZEVApplicationServerBase::Running || status == ZEVApplicationServerBase::Terminating ||
           status == ZEVApplicationServerBase::StopRequested;
}

void setRow(zev_zevapsst_data_t* row, const zevapsst::ServerStatus* server, const ZEVApplicationServerBase*) {
    const bool live = zevapsst::hasLiveProcess(server->status);
    zevrow::putText(row->server_nam, server->name.data());
    row->status = server->status;
    row->pid = live ? ZEVTableColumn::low32(server->processId) : -1;
    zevrow::putJavaTimeStamp(row->stdate_tim, live ? server->startTime : -1);
    row->type = server->type;
    zevrow::putText(row->srvgrp_nam, server->cluster.data());
}

namespace {
using Pass = ZEVTablePassOf<zev_zevapsst_agent, zevapsst::ServerStatus>;

// Holds the agent lock shared for the walk and gives it back on every way out, a raise
// passing through included.
class AgentLockHold {
public:
    explicit AgentLockHold(ZEVAgent& agent) : agent_(agent), held_(agent.lock(ZEVShared) == 0) {}
    ~AgentLockHold() {
        if (held_) agent_.release(ZEVShared);
    }
    AgentLockHold(const AgentLockHold&) = delete;
    AgentLockHold& operator=(const AgentLockHold&) = delete;
    bool held() const { return held_; }

private:
    ZEVAgent& agent_;
    bool held_;
};

zevapsst::ServerStatus statusOf(const ZEVApplicationServerBase& server) {
    return {server.getResourceName(), static_cast<int>(server.getStatus()),
            static_cast<long long>(server.getProcessId()), server.getStartTime(),
            static_cast<int>(server.getServerType()), server.getClusterName()};
}

// The server of exactly this resource name, first defined first, found under the hold the
// pass already has (a second shared request could queue behind a waiting writer).
ZEVApplicationServerBase* findHeld(ZEVAgent& agent, const char* name) {
    RWSlistCollectablesIterator* it = agent.getAppServerIterator();
    ZEVApplicationServerBase* found = nullptr;
    while (RWCollectable* next = (*it)()) {
        auto* server = static_cast<ZEVApplicationServerBase*>(next);
        if (std::strcmp(server->getResourceName(), name) == 0) {
            found = server;
            break;
        }
    }
    delete it;
    return found;
}

void zevapsstPass(Pass& pass) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    zev_zevapsst_data_t& row = pass.workRow();
    char now[17] = {0};
    ZEVTime().getVUTime(now, sizeof now);
    zevrow::putText(row.sdate_time, now);
    zevrow::putText(row.originnode, agent ? agent->getNodeName() : "");
    zevrow::putText(row.node_name, agent ? agent->getCurrentSystemName().data() : "");
    if (!agent) return;

    AgentLockHold hold(*agent);
    // Without the lock the list cannot be walked: its rows are lost, not absent.
    if (!hold.held()) {
        pass->request().RowsLost(vuaxo::RowsEndedEarly);
        return;
    }
    // Only a sole equality on SERVER_NAM gives a value: one server is looked up. Any other
    // predicate walks every server and the framework's filter decides.
    const char* named = pass->filters().text(1);
    if (*named) {
        if (ZEVApplicationServerBase* server = findHeld(*agent, named)) {
            zevapsst::ServerStatus status = statusOf(*server);
            status.name = named;
            pass.add(&status, server);
        }
        return;
    }
    RWSlistCollectablesIterator* it = agent->getAppServerIterator();
    struct IteratorDelete {
        RWSlistCollectablesIterator* it;
        ~IteratorDelete() { delete it; }
    } owned{it};
    while (RWCollectable* next = (*it)()) {
        const auto* server = static_cast<const ZEVApplicationServerBase*>(next);
        const zevapsst::ServerStatus status = statusOf(*server);
        pass.add(&status, server);
    }
    // The agent's collector task only when it is a PMI data collector.
    ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
    const char* version = collector ? collector->getWASVersion() : nullptr;
    if (version && (version[0] == '3' || version[0] == '4')) {
        const zevapsst::ServerStatus admin{zevapsst::AdminServerName, collector->getAdminServerStatus(),
                                           static_cast<long long>(collector->getAdminServerProcessId()),
                                           collector->getAdminServerStartTime(), 2, ""};
        pass.add(&admin, nullptr);
    }
}

constexpr ZEVTableDescription::Identity zevapsstIdentity{
    "@(#) AXO: ZEV.ZEVAPSST, version: 0391 on 01/14/04 09:27:51", 0, 684, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 0> zevapsstFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevapsstExtraKeywords{};
constexpr ZEVTableOwnSource<zev_zevapsst_agent, zevapsst::ServerStatus> zevapsstSource{
    ZEVTableRowSource::OncePerRequest, ZEVTableRowSource::ParmaNotTaken, &zevapsstPass, &setRow};
}  // namespace

ZEV_TABLE_DEFINE_PASS(zevapsst, ZEVAPSST, ZEVAPSST_COLUMNS, zevapsstIdentity, zevapsstFilters,
                      zevapsstExtraKeywords, zevapsstSource)
