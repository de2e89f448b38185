#include "ZEVEventTables.h"

#include "ZEVASERRTable.h"
#include "ZEVPREVTable.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/core/ZEVTableLoader.h"
#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/runtime/ZEVAgentEnvironment.h"

ZEV_TABLE_GROUP(ZEVEventTables, "event_tables", ZEV_EVENT_TABLES)

namespace {
// A push must not log a numbered message: that posts a product event, which would re-enter
// the collector's push inside its own. The tables' pushes only trace.
ZEVReturnCode pushLogEvent(const ZEVLogEventSample& event, const ZEVApplicationServer* server, void*) {
    return ZEVReturnCode(zev_zevaserr_agent::emitEvent(&event, server));
}

ZEVReturnCode pushProductEvent(const ZEVProductEventSample& event, void*) {
    return ZEVReturnCode(zev_zevprev_agent::emitEvent(&event, nullptr));
}

// ZEVPREV's init as the loader calls it: the environment (and its collector) exists by now.
unsigned long initProductEvents() {
    const unsigned long rc = zev_zevprev_init();
    ZEVEventTables::installPushes();
    return rc;
}
}  // namespace

void ZEVEventTables::registerTables() {
    group().registerTables();
    ZEVTableLoader::registerTableInit(zev_zevprev_entry.table, &initProductEvents);
    installPushes();
}

void ZEVEventTables::installPushes() {
    ZEVLogFileAgentLink::setPushHook(&pushLogEvent, nullptr);
    if (ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment())
        environment->getProductEventCollector()->setPushHook(&pushProductEvent, nullptr);
}

void ZEVEventTables::removePushes() {
    ZEVLogFileAgentLink::setPushHook(nullptr, nullptr);
    if (ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment())
        environment->getProductEventCollector()->setPushHook(nullptr, nullptr);
}
