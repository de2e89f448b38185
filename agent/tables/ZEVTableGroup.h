// A group of attribute tables: one list, written once per group, that registration, the
// release of the tables' managers and the golden listing of the tests all walk. Each table
// is one X(<table id in lower case>) line of its group's list:
//
//     #define ZEV_SERVER_TABLES(X) X(zevappsrv) X(zevcontnr) ...     (in the group's header)
//     ZEV_TABLE_GROUP(ZEVServerTables, "server_tables", ZEV_SERVER_TABLES) (in its source)
//
// The second line defines ZEVServerTables::group(), which ZEVServerTables declares. Every
// table declared with ZEVTableTemplate.h has its entry zev_<t>_entry.
//
// Ownership: entries and groups are constants. registerTables only stores function
// pointers with ZEVTableLoader; releaseManagers deletes the managers the inits made (after
// the framework has forgotten them, as tests do between cases). No lock of its own.
#pragma once

#include <cstddef>

struct ZEVTableDescription;

struct ZEVTableEntry {
    const char* table;               // "ZEVAPPSRV"
    unsigned long (*init)();         // zev_<t>_init
    void (*releaseManager)();        // deletes the manager zev_<t>_init made, if any
    const ZEVTableDescription* description;
};

class ZEVTableGroup {
public:
    template <std::size_t N>
    constexpr ZEVTableGroup(const char* name, const ZEVTableEntry* const (&entries)[N])
        : name_(name), entries_(entries), count_(N) {}

    // The group's name, also the name of its golden listing ("<name>.txt").
    const char* name() const { return name_; }
    const ZEVTableEntry* const* begin() const { return entries_; }
    const ZEVTableEntry* const* end() const { return entries_ + count_; }
    std::size_t size() const { return count_; }

    // Registers every table's init with ZEVTableLoader under its table name.
    void registerTables() const;
    // Deletes every table's manager.
    void releaseManagers() const;

private:
    const char* name_;
    const ZEVTableEntry* const* entries_;
    std::size_t count_;
};

#define ZEV_TABLE_GROUP_DECLARE_ENTRY(t) extern const ZEVTableEntry zev_##t##_entry;
#define ZEV_TABLE_GROUP_ENTRY(t) &zev_##t##_entry,
#define ZEV_TABLE_GROUP(Owner, groupName, LIST)                                                    \
    LIST(ZEV_TABLE_GROUP_DECLARE_ENTRY)                                                            \
    namespace {                                                                                    \
    const ZEVTableEntry* const Owner##Entries[] = {LIST(ZEV_TABLE_GROUP_ENTRY)};                   \
    const ZEVTableGroup Owner##Group(groupName, Owner##Entries);                                   \
    }                                                                                              \
    const ZEVTableGroup& Owner::group() { return Owner##Group; }
