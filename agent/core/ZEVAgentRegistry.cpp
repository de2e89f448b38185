// The registry of application servers: the ordered list the agent owns, its indexes and the
// agent lock that guards them.
#include "agent/core/ZEVAgent.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/config/ZEVConfigParms.h"
#include "agent/core/ZEVAgentCollectorAdmission.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCAREG");

int ZEVAgent::lock(_LockRequestType type, _WaitRequestType wait) { return agentLock.get(type, wait); }

void ZEVAgent::release(_LockRequestType type) { agentLock.release(type); }

RWSlistCollectablesIterator* ZEVAgent::getAppServerIterator() {
    return new RWSlistCollectablesIterator(appServers);
}

unsigned ZEVAgent::defineNewAppServer(ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::defineNewAppServer", ZEV_PUBLIC);
    if (!server) ZEV_RETURN(0u);
    lock(ZEVExclusive);
    appServers.insert(server);
    // The first defined server of a name or subnode keeps the index entry.
    serversByName.emplace(server->getResourceName(), server);
    if (server->getSubnodeName()[0]) serversBySubnode.emplace(server->getSubnodeName(), server);
    release(ZEVExclusive);
    getLog()->LogMessage(__FILE__, "ZEVAgent::defineNewAppServer", __LINE__, 7, server->getResourceName(),
                         server->getStatusText());
    ZEV_RETURN(0u);
}

ZEVApplicationServerBase* ZEVAgent::findAppServer(const char* name) const {
    ZEV_ENTRY("ZEVAgent::findAppServer", ZEV_PUBLIC);
    if (!name) ZEV_RETURN(static_cast<ZEVApplicationServerBase*>(nullptr));
    ZEVAgent* self = const_cast<ZEVAgent*>(this);
    self->lock(ZEVShared);
    auto found = serversByName.find(name);
    ZEVApplicationServerBase* server = found != serversByName.end() ? found->second : nullptr;
    self->release(ZEVShared);
    ZEV_RETURN(server);
}

ZEVApplicationServerBase* ZEVAgent::findAppServerMatchingSubnode(const char* subnodeName) const {
    ZEV_ENTRY("ZEVAgent::findAppServerMatchingSubnode", ZEV_PUBLIC);
    if (!subnodeName || !subnodeName[0]) ZEV_RETURN(static_cast<ZEVApplicationServerBase*>(nullptr));
    ZEVAgent* self = const_cast<ZEVAgent*>(this);
    self->lock(ZEVShared);
    auto found = serversBySubnode.find(subnodeName);
    ZEVApplicationServerBase* server = found != serversBySubnode.end() ? found->second : nullptr;
    self->release(ZEVShared);
    ZEV_RETURN(server);
}

void ZEVAgent::testUndefinedAppServerDefinitions() {
    ZEV_ENTRY("ZEVAgent::testUndefinedAppServerDefinitions", ZEV_PUBLIC);
    if (!configParms) return;
    RWSlistCollectablesIterator* sets = configParms->getAppServersIterator();
    while (RWCollectable* item = (*sets)()) {
        const char* name = static_cast<ZEVAppServerConfigParms*>(item)->getName();
        if (!findAppServer(name))
            getLog()->LogMessage(__FILE__, "ZEVAgent::testUndefinedAppServerDefinitions", __LINE__, 33, name);
    }
    delete sets;
}

ZEVEPMServer* ZEVAgent::findEPMServer(const char* name) const { return findAppServer(name); }

void ZEVAgent::forEachEPMServer(const std::function<void(ZEVEPMServer&)>& visit) {
    RWSlistCollectablesIterator next(appServers);
    while (RWCollectable* item = next()) visit(*static_cast<ZEVApplicationServerBase*>(item));
}

// A server that discovery finds: the variant of the installed version, then in the list.
ZEVEPMServer* ZEVAgent::defineEPMServer(const ZEVEPMServer::StatusRow& row) {
    ZEVApplicationServer* made = ZEVApplicationServer::buildNew(
        row.name, static_cast<ZEVApplicationServerBase::_AppServerStatus>(row.status),
        static_cast<ZEVApplicationServerBase::_AppServerType>(row.type), row.processId, row.stdoutFile,
        row.stderrFile, row.startTime);
    if (!made) return nullptr;
    made->setVerboseGCLogFile(row.verboseFile);
    defineNewAppServer(made);
    if (row.cluster && row.cluster[0]) made->setClusterName(row.cluster);
    return made;
}

void ZEVAgent::endCollectorSessions() {
    ZEV_ENTRY("ZEVAgent::endCollectorSessions", ZEV_PUBLIC);
    if (lock(ZEVShared) != 0) return;
    RWSlistCollectablesIterator next(appServers);
    while (RWCollectable* item = next()) static_cast<ZEVApplicationServerBase*>(item)->endCollectorSession();
    release(ZEVShared);
}

void ZEVAgent::destroyAppServers() {
    ZEV_ENTRY("ZEVAgent::destroyAppServers", ZEV_PUBLIC);
    // A collector's hand-over holds a server it found without the agent lock: the sessions
    // end first, so that a hand-over waiting on a blocked exchange is let go and refused,
    // and no hand-over runs, or starts, while the servers go.
    endCollectorSessions();
    const auto handOversClosed = ZEVAgentCollectorAdmission::closeHandOvers();
    lock(ZEVExclusive);
    serversByName.clear();
    serversBySubnode.clear();
    while (!appServers.isEmpty()) {
        ZEVApplicationServerBase* server = static_cast<ZEVApplicationServerBase*>(appServers.get());
        // Threads and connection first, while every virtual still reaches the variant.
        server->shutdown();
        delete server;
    }
    release(ZEVExclusive);
}
