// The workload tables (where each workload's time went, its data-source use): one group
// (ZEVTableGroup.h), registered by main and tests before the framework loads its tables.
// Registration only stores function pointers; it takes no lock of its own.
#pragma once

#include "agent/tables/ZEVTableGroup.h"

#include <initializer_list>

class ZEVSample;

#define ZEV_WORKLOAD_TABLES(X)                                                                     \
    X(zevdatas)                                                                                    \
    X(zevmqsac)                                                                                    \
    X(zevtgsum)                                                                                    \
    X(zevwkldd)                                                                                    \
    X(zevwlds2)                                                                                    \
    X(zevwlex2)

namespace zevworkload {
// The sum (64-bit) of the sample's values of `keys`: a key without a value (-1) counts 0,
// and the sum is -1 only when no key has a value.
long long sumOfValues(const ZEVSample& sample, std::initializer_list<int> keys);
}  // namespace zevworkload

class ZEVWorkloadTables {
public:
    static const ZEVTableGroup& group();
    static void registerTables() { group().registerTables(); }
};
