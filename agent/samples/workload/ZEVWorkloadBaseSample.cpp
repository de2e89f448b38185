/*
 * Stores the two workload-name keys in members of its own and routes every other string key to
 * ZEVTransportableData. Derived classes therefore read and write names through the same
 * saveStringData and getStringData calls.
 */
#include "agent/samples/workload/ZEVWorkloadBaseSample.h"

namespace {
const int WorkloadName1Key = 701;
const int WorkloadName2Key = 702;
const int CpuTimeKey = 1156;
}  // namespace

ZEVWorkloadBaseSample::ZEVWorkloadBaseSample(unsigned keyCount, const unsigned* keyList)
    : ZEVSample(keyCount, keyList) {}

ZEVWorkloadBaseSample::~ZEVWorkloadBaseSample() = default;

void ZEVWorkloadBaseSample::saveStringData(int key, const char* text) {
    // A null text is stored as an empty name.
    if (key == WorkloadName1Key)
        workloadName1 = text != nullptr ? text : "";
    else if (key == WorkloadName2Key)
        workloadName2 = text != nullptr ? text : "";
    else
        ZEVTransportableData::saveStringData(key, text);
}

RWCString ZEVWorkloadBaseSample::getStringData(int key) const {
    if (key == WorkloadName1Key)
        return workloadName1;
    if (key == WorkloadName2Key)
        return workloadName2;
    return ZEVTransportableData::getStringData(key);
}

long long ZEVWorkloadBaseSample::numericDataWithCpuTotal(int key) const {
    const long long value = ZEVSample::getNumericData(key);
    // Example: the first sample of a request has no interval amount (-1), so it reads the
    // request's total CPU time instead.
    if (key == CpuTimeKey && value == -1)
        return getTotalCount(CpuTimeKey);
    return value;
}
