/*
 * Constructor stores all five settings unchecked; the defaulted destructor frees nothing beyond
 * what the members themselves release.
 */
#include "agent/core/ZEVExtendedFilter.h"

ZEVAgent::ExtendedFilter::ExtendedFilter(unsigned number, _SortOrder order, ZEVAgent::_GetNewSample fresh, unsigned key,
                                         _SortValueType type)
    : numberToReturn(number), sortOrder(order), newSample(fresh), sortKey(key), valueType(type) {}

ZEVAgent::ExtendedFilter::~ExtendedFilter() = default;
