#include "ZEVServerTables.h"

#include "ZEVAPPTable.h"
#include "ZEVCONTNRTable.h"
#include "ZEVDBCONPTable.h"
#include "ZEVEBOPTable.h"
#include "ZEVEJBTable.h"
#include "ZEVTRANSTable.h"
#include "agent/core/ZEVTableLoader.h"

namespace {
struct ServerTable {
    const char* name;
    ZEVTableLoader::InitFunction init;
};
// The loader orders them; this list only names them.
const ServerTable ServerTableInits[] = {
    {"ZEVCONTNR", &zev_zevcontnr_init}, {"ZEVEJB", &zev_zevejb_init},     {"ZEVDBCONP", &zev_zevdbconp_init},
    {"ZEVAPP", &zev_zevapp_init},       {"ZEVTRANS", &zev_zevtrans_init}, {"ZEVEBOP", &zev_zevebop_init},
};
} // namespace

void ZEVServerTables::registerTables() {
    for (const ServerTable& table : ServerTableInits)
        ZEVTableLoader::registerTableInit(table.name, table.init);
}
