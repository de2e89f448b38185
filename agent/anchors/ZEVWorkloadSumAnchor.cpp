/*
 * Builds the workload-summary anchor on the workload anchor's keys and KeyCount, then replaces
 * sample type 38 with 31.
 */
#include "agent/anchors/ZEVWorkloadSumAnchor.h"

const ZEVAnchorKeyTable ZEVWorkloadSumAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys, KeyCount};

ZEVWorkloadSumAnchor::ZEVWorkloadSumAnchor(unsigned pid, const char* name1, const char* name2, int type)
    : ZEVWorkloadAnchor(pid, name1, name2, type) {
    sampleType = ZEVAnchorSampleType(31);
}
