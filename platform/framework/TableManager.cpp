/*
 * Keeps a table's ids, with a null name becoming empty, and its row mode. The destructor
 * unregisters the manager from the framework state, and lock and unlock wrap the recursive table
 * lock, always answering 0.
 */
#include "platform/framework/TableManager.h"

#include "platform/framework/FrameworkState.h"

TableManager::TableManager(const char* application, const char* table, Rows rows)
    : application_(application ? application : ""), table_(table ? table : ""), rows_(rows) {}

TableManager::~TableManager() { FrameworkState::instance().forgetManager(this); }

void TableManager::Shutdown(unsigned long) {}

unsigned long TableManager::RegisterWithManager(TableManager* manager) {
    return FrameworkState::instance().registerManager(manager);
}

int TableManager::lock() {
    lock_.Get();
    return 0;
}

int TableManager::unlock() {
    lock_.Release();
    return 0;
}
