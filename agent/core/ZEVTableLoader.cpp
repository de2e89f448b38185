/*
 * Keeps one init slot for each table name and calls the filled slots in name order. Registration
 * finds a name's index in TableNames with a case-insensitive linear search and stores the function
 * in that index's atomic slot. loadTables walks every slot once, calling each non-null init and
 * counting it, and reset empties every slot again.
 */
#include "agent/core/ZEVTableLoader.h"

#include "agent/runtime/ZEVTrace.h"

#include <atomic>
#include <strings.h>

ZEV_TRACE_UNIT("ZEVCLOAD");

// Exactly TableCount names in loading order; each name's index is also its slot index in inits.
const char* const ZEVTableLoader::TableNames[ZEVTableLoader::TableCount] = {
    "ZEVAPPSRV", "ZEVCONTNR", "ZEVEJB",    "ZEVEJBMTD", "ZEVDBCONP", "ZEVAPP",    "ZEVSERVLT",
    "ZEVTRANS",  "ZEVEBOP",   "ZEVTHREAD", "ZEVMETHD",  "ZEVCONTN",  "ZEVHEAP",   "ZEVGC",
    "ZEVASERR",  "ZEVPREV",   "ZEVAPSST",  "ZEVWKLDD",  "ZEVWLDS2",  "ZEVWLEX2",  "ZEVHTTPS",
    "ZEVDATAS",  "ZEVMQSAC",  "ZEVMETHS",  "ZEVAPPTF",  "ZEVAPPTR",  "ZEVGCAFB",  "ZEVGCCYC",
    "ZEVHUSUM",  "ZEVWHUSE",  "ZEVHUDTL",  "ZEVOBJRF",  "ZEVWHUBM",  "ZEVTGSUM",  "ZEVIFWDT",
    "ZEVIFWSM",  "ZEVHUPML",  "ZEVMCCMS",  "ZEVMCMW",   "ZEVMCDCM",  "ZEVMCDWL",  "ZEVIFML",
    "ZEVCACHE",  "ZEVCACHT",  "ZEVJ2C",    "ZEVORBR",   "ZEVORBIN",  "ZEVSERVS",  "ZEVTHRDP",
    "ZEVWLMSR",  "ZEVWLMCL"};

namespace {
// Static storage starts every slot null, so loadTables skips any table that nobody registered.
std::atomic<ZEVTableLoader::InitFunction> inits[ZEVTableLoader::TableCount];
}

int ZEVTableLoader::tablePosition(const char* tableName) {
    if (!tableName) return -1;
    for (std::size_t i = 0; i < TableCount; ++i)
        if (strcasecmp(TableNames[i], tableName) == 0) return static_cast<int>(i);
    return -1;
}

int ZEVTableLoader::registerTableInit(const char* tableName, InitFunction init) {
    ZEV_ENTRY("ZEVTableLoader::registerTableInit", ZEV_PUBLIC);
    int position = tablePosition(tableName);
    if (position < 0) {
        ZEV_TRACE_ERROR("%s is not a table of the agent; its init is not registered",
                        tableName ? tableName : "(null)");
        ZEV_RETURN(0);
    }
    // A second registration under the same name replaces the first.
    inits[position].store(init);
    ZEV_RETURN(1);
}

int ZEVTableLoader::loadTables() {
    ZEV_ENTRY("ZEVTableLoader::loadTables", ZEV_PUBLIC);
    int called = 0;
    for (std::size_t i = 0; i < TableCount; ++i) {
        InitFunction init = inits[i].load();
        if (!init) {
            ZEV_TRACE_DETAIL("Table %s is not built into this agent", TableNames[i]);
            continue;
        }
        init();
        ++called;
    }
    ZEV_RETURN(called);
}

void ZEVTableLoader::reset() {
    for (auto& init : inits) init.store(nullptr);
}
