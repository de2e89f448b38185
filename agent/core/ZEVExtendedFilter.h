// The extended filter of one table request: the TOP wish a user writes into the PARMA
// pseudo-column ("TOP;COLUMN;mem_free;ROWS;10"), read by ZEVAgent::createExtendedFilterFromParmA.
//
// It asks for an order by one numeric sample value (sort key and value type), its direction,
// a row limit and whether the road may take a fresh sample. Sorting and the row limit take
// effect only when the sort key is not 0: only then does a table agent collect its samples
// into ZEVAgent::SortedSample objects and replay them; the fresh-sample switch always counts.
//
// Ownership: the table agent that asked for the filter owns it for one request and deletes
// it afterwards; sorted samples and callback records borrow it. It is a plain value (copy
// and assignment copy all five fields) and needs no lock.
#pragma once

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVMemoryManager.h"

class ZEVAgent::ExtendedFilter : public ZEVMemoryManager {
public:
    enum _SortOrder { Ascending = 0, Descending = 1 };
    // Which reading of the sort key orders the samples.
    enum _SortValueType { SortByValue = 0, SortByRate = 1, SortByPercent = 2 };

    // Row limit (0 = none), order, fresh-sample switch, sort key (0 = no sorting), value type.
    ExtendedFilter(unsigned numberToReturn, _SortOrder order, ZEVAgent::_GetNewSample newSample, unsigned sortKey,
                   _SortValueType valueType);
    ExtendedFilter(const ExtendedFilter& other) = default;
    ExtendedFilter& operator=(const ExtendedFilter& other) = default;
    ~ExtendedFilter() override;

    unsigned getNumberToReturn() const { return numberToReturn; }
    _SortOrder getOrder() const { return sortOrder; }
    ZEVAgent::_GetNewSample getNewSample() const { return newSample; }
    unsigned getSortKey() const { return sortKey; }
    _SortValueType getValueType() const { return valueType; }

private:
    unsigned numberToReturn;
    _SortOrder sortOrder;
    ZEVAgent::_GetNewSample newSample;
    unsigned sortKey;
    _SortValueType valueType;
};
