#include "ZEVServerTables.h"

#include "ZEVEBOPTable.h"
#include "ZEVTRANSTable.h"
#include "agent/core/ZEVTableLoader.h"

namespace {
struct ServerTable {
    const char* name;
    ZEVTableLoader::InitFunction init;
};
// The loader orders them; this list only names them.
const ServerTable ServerTableInits[] = {
    {"ZEVTRANS", &zev_zevtrans_init},
    {"ZEVEBOP", &zev_zevebop_init},
};
} // namespace

void ZEVServerTables::registerTables() {
    for (const ServerTable& table : ServerTableInits)
        ZEVTableLoader::registerTableInit(table.name, table.init);
}
