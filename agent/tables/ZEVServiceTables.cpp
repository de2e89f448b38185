#include "ZEVServiceTables.h"

#include "ZEVCACHETable.h"
#include "ZEVCACHTTable.h"
#include "ZEVJ2CTable.h"
#include "ZEVORBINTable.h"
#include "ZEVORBRTable.h"
#include "ZEVSERVSTable.h"
#include "ZEVTHRDPTable.h"
#include "ZEVWLMCLTable.h"
#include "ZEVWLMSRTable.h"
#include "agent/core/ZEVTableLoader.h"

namespace {
struct ServiceTable {
    const char* name;
    ZEVTableLoader::InitFunction init;
};
// The loader orders them; this list only names them.
const ServiceTable ServiceTableInits[] = {
    {"ZEVSERVS", &zev_zevservs_init}, {"ZEVCACHE", &zev_zevcache_init},
    {"ZEVCACHT", &zev_zevcacht_init}, {"ZEVJ2C", &zev_zevj2c_init},
    {"ZEVTHRDP", &zev_zevthrdp_init}, {"ZEVWLMSR", &zev_zevwlmsr_init},
    {"ZEVORBR", &zev_zevorbr_init},   {"ZEVORBIN", &zev_zevorbin_init},
    {"ZEVWLMCL", &zev_zevwlmcl_init},
};
}  // namespace

void ZEVServiceTables::registerTables() {
    for (const ServiceTable& table : ServiceTableInits)
        ZEVTableLoader::registerTableInit(table.name, table.init);
}
