#include "ZEVServerTables.h"

#include "ZEVAPPSRVTable.h"
#include "ZEVAPPTable.h"
#include "ZEVCONTNRTable.h"
#include "ZEVDBCONPTable.h"
#include "ZEVEBOPTable.h"
#include "ZEVEJBMTDTable.h"
#include "ZEVEJBTable.h"
#include "ZEVSERVLTTable.h"
#include "ZEVTRANSTable.h"
#include "agent/core/ZEVTableLoader.h"

namespace {
struct ServerTable {
    const char* name;
    ZEVTableLoader::InitFunction init;
};
// The loader orders them; this list only names them.
const ServerTable ServerTableInits[] = {
    {"ZEVAPPSRV", &zev_zevappsrv_init}, {"ZEVCONTNR", &zev_zevcontnr_init}, {"ZEVEJB", &zev_zevejb_init},
    {"ZEVEJBMTD", &zev_zevejbmtd_init}, {"ZEVDBCONP", &zev_zevdbconp_init}, {"ZEVAPP", &zev_zevapp_init},
    {"ZEVSERVLT", &zev_zevservlt_init}, {"ZEVTRANS", &zev_zevtrans_init},   {"ZEVEBOP", &zev_zevebop_init},
};
} // namespace

void ZEVServerTables::registerTables() {
    for (const ServerTable& table : ServerTableInits)
        ZEVTableLoader::registerTableInit(table.name, table.init);
}
