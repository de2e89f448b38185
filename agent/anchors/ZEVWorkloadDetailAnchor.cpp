/*
 * Key table and constructor of the workload-delay anchor: the workload part gets process id,
 * workload names and type, while the delay type and the two delay names are kept here, and the
 * sample type becomes 32.
 */
#include "agent/anchors/ZEVWorkloadDetailAnchor.h"

// A table of its own that repeats the workload keys with the delay keys placed among them, rather
// than reusing the workload anchor's table.
const ZEVAnchorKey ZEVWorkloadDetailAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadDetailAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadDetailAnchor, delayType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadDetailAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadDetailAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadDetailAnchor, delayName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadDetailAnchor, delayName2, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadDetailAnchor, processId, 0, ZEV_KEY_S),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadDetailAnchor, resourceName, ZEV_KEY_S),
};

const ZEVAnchorKeyTable ZEVWorkloadDetailAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                             ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVWorkloadDetailAnchor::ZEVWorkloadDetailAnchor(unsigned pid, const char* name1, const char* name2,
                                                 const char* delay1, const char* delay2, int workload,
                                                 int delay)
    : ZEVWorkloadAnchor(pid, name1, name2, workload),
      delayType(delay),
      delayName1(ZEVAnchorText(delay1)),
      delayName2(ZEVAnchorText(delay2)) {
    // Replaces the 38 set by the workload constructor.
    sampleType = ZEVAnchorSampleType(32);
}
