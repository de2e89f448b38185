#pragma once
#include "platform/framework/IntfOper.h"

// One predicate of a request's filter, as vuaxo::GetFilterInfo hands it out. The record
// belongs to the request and stays valid while the request lives.
struct GIR6_FILTERINFO {
    const char* column;  // column name as the requester spelled it (normally upper case)
    _IntfOper oper;      // comparison operator
    int valueType;       // GIR6_TYPE_CHAR, GIR6_TYPE_VARCHAR or GIR6_TYPE_INTEGER
    int valueLength;     // bytes at value
    const char* value;   // character bytes (not terminated) or a 32-bit host-order integer
};

const int GIR6_TYPE_CHAR = 452;
const int GIR6_TYPE_VARCHAR = 460;
const int GIR6_TYPE_INTEGER = 496;
