/*
 * Instantiates the server tables group, "server_tables", from its table list.
 */
#include "ZEVServerTables.h"

ZEV_TABLE_GROUP(ZEVServerTables, "server_tables", ZEV_SERVER_TABLES)
