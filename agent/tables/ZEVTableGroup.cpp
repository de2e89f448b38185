/*
 * Walks the group's constant entries from first to last, either registering each table's init with
 * ZEVTableLoader or releasing each table's manager.
 */
#include "agent/tables/ZEVTableGroup.h"

#include "agent/core/ZEVTableLoader.h"

void ZEVTableGroup::registerTables() const {
    for (const ZEVTableEntry* entry : *this) ZEVTableLoader::registerTableInit(entry->table, entry->init);
}

void ZEVTableGroup::releaseManagers() const {
    for (const ZEVTableEntry* entry : *this) entry->releaseManager();
}
